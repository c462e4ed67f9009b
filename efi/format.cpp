#include "efi/format.h"

#include "efi/unicode.h"
#include "lib/char_class.h"

#include <algorithm>
#include <array>
#include <string.h>
#include <string_view>

namespace {

// Counts every byte of the output, and stores those that fit.
class output {
public:
	output(char *buffer, uint32_t size) : buffer_(buffer), size_(size) {}

	void put(char byte)
	{
		if (position_ < size_) buffer_[position_] = byte;
		++position_;
	}

	void put(std::string_view bytes)
	{
		for (const char byte : bytes)
			put(byte);
	}

	void repeat(char byte, uint32_t count)
	{
		while (count--)
			put(byte);
	}

	// A character is stored whole, with room left for the NUL, or the text ends before it.
	void put_utf8(char32_t character)
	{
		const unsigned length = utf8_length(character);
		if (length == 1) return put(static_cast<char>(character));
		if (position_ + length >= size_) {
			put('\0');
			position_ += length - 1;
			return;
		}

		unsigned shift = utf8_payload_bits * (length - 1);
		const uint8_t leading_ones = 0xff << (8 - length);
		put(static_cast<char>(leading_ones | character >> shift));
		while (shift) {
			shift -= utf8_payload_bits;
			put(static_cast<char>(utf8_continuation | (character >> shift & utf8_payload_mask)));
		}
	}

	int finish()
	{
		if (size_) buffer_[std::min(position_, size_ - 1)] = '\0';
		return static_cast<int>(position_);
	}

private:
	char *buffer_;
	uint32_t size_;
	uint32_t position_ = 0;
};

enum class modifier {
	none,
	hh,
	h,
	l,
	ll,
};

// What stands between a '%' and its conversion character.
struct field {
	bool left = false;
	bool zero_fill = false;
	bool plus = false;
	bool space = false;
	bool alternate = false;
	uint32_t width = 0;
	int precision = -1; // negative when there is none
	modifier length = modifier::none;

	uint32_t precision_or(uint32_t fallback) const { return precision < 0 ? fallback : precision; }
	uint32_t fill_beside(uint32_t used) const { return width > used ? width - used : 0; }

	// The blanks that belong before and after a body of this size.
	void open(output &out, uint32_t used) const { out.repeat(' ', left ? 0 : fill_beside(used)); }
	void close(output &out, uint32_t used) const { out.repeat(' ', left ? fill_beside(used) : 0); }
};

// Reading a field.

int read_format_number(const char *&cursor, va_list &arguments)
{
	if (*cursor == '*') {
		++cursor;
		return va_arg(arguments, int);
	}
	uint32_t value = 0;
	while (is_digit(*cursor))
		value = value * 10 + (*cursor++ - '0');
	return static_cast<int>(value);
}

bool take_flag(char flag, field &spec)
{
	switch (flag) {
	case '-': return spec.left = true;
	case '0': return spec.zero_fill = true;
	case '+': return spec.plus = true;
	case ' ': return spec.space = true;
	case '#': return spec.alternate = true;
	default: return false;
	}
}

modifier read_modifier(const char *&cursor)
{
	const char letter = *cursor;
	if (letter != 'h' && letter != 'l') return modifier::none;
	if (*++cursor != letter) return letter == 'h' ? modifier::h : modifier::l;
	++cursor;
	return letter == 'h' ? modifier::hh : modifier::ll;
}

field read_field(const char *&cursor, va_list &arguments)
{
	field spec;
	while (take_flag(*cursor, spec))
		++cursor;

	const int width = read_format_number(cursor, arguments);
	spec.width = width < 0 ? -static_cast<uint32_t>(width) : width;
	if (width < 0) spec.left = true;

	if (*cursor == '.') spec.precision = read_format_number(++cursor, arguments);
	if (spec.left || spec.precision >= 0) spec.zero_fill = false;

	spec.length = read_modifier(cursor);
	return spec;
}

// Numbers. Digits are written backwards from an end, and without dividing: the processor may have
// no instruction for it.

char *emit_4_digits(char *end, uint32_t value)
{
	for (int place = 1; place <= 4; ++place) {
		const uint32_t tenth = (value * 3277) >> 15; // exact below 10,000
		end[-place] = static_cast<char>('0' + value - 10 * tenth);
		value = tenth;
	}
	return end;
}

uint32_t emit_low_4_digits(char *end, uint32_t value)
{
	const uint32_t rest = (uint64_t{value} * 879609303) >> 43; // exact below 1,128,869,999
	emit_4_digits(end, value - 10000 * rest);
	return rest;
}

// The factors are the digits of 2^16, 2^32 and 2^48 in base 10,000, so each sum fits in 32 bits.
char *emit_decimal(char *end, uint64_t value)
{
	const uint32_t l0 = value & 0xffff;
	const uint32_t l1 = value >> 16 & 0xffff;
	const uint32_t l2 = value >> 32 & 0xffff;
	const uint32_t l3 = value >> 48;

	uint32_t carry = emit_low_4_digits(end, l0 + 5536 * l1 + 7296 * l2 + 656 * l3);
	carry = emit_low_4_digits(end - 4, 6 * l1 + 9496 * l2 + 7671 * l3 + carry);
	carry = emit_low_4_digits(end - 8, 42 * l2 + 4749 * l3 + carry);
	carry = emit_low_4_digits(end - 12, 281 * l3 + carry);
	char *start = emit_4_digits(end - 16, carry) - 4;

	while (start != end && *start == '0')
		++start;
	return start;
}

char *emit_bit_groups(char *end, uint64_t value, unsigned bits, bool lower_case)
{
	for (; value; value >>= bits) {
		const char digit = "0123456789ABCDEF"[value & ((1U << bits) - 1)];
		*--end = lower_case ? to_lower(digit) : digit;
	}
	return end;
}

// The value 0 has no digits: the precision supplies its zero.
char *emit_digits(char *end, uint64_t value, char conversion)
{
	switch (conversion) {
	case 'u': return emit_decimal(end, value);
	case 'o': return emit_bit_groups(end, value, 3, false);
	default: return emit_bit_groups(end, value, 4, conversion != 'X');
	}
}

// The conversion is u, o, x, X or p.
void put_number(output &out, const field &spec, char conversion, uint64_t magnitude,
                std::string_view prefix = {})
{
	std::array<char, 22> area; // 64 bits in octal
	char *const end = area.data() + area.size();
	const std::string_view digits(emit_digits(end, magnitude, conversion), end);

	uint32_t content =
		std::max<uint32_t>(digits.size(), spec.precision_or(conversion == 'p' ? 8 : 1));
	if (spec.alternate && conversion == 'o') {
		if (content == digits.size()) ++content;
	} else if (spec.alternate && conversion != 'u' && content > 0) {
		prefix = conversion == 'X' ? "0X" : "0x";
	}
	if (spec.zero_fill) content += spec.fill_beside(prefix.size() + content);

	spec.open(out, prefix.size() + content);
	out.put(prefix);
	out.repeat('0', content - digits.size());
	out.put(digits);
	spec.close(out, prefix.size() + content);
}

void put_signed(output &out, const field &spec, int64_t value)
{
	const auto bits = static_cast<uint64_t>(value);
	if (value < 0) return put_number(out, spec, 'u', -bits, "-");
	if (spec.plus) return put_number(out, spec, 'u', bits, "+");
	put_number(out, spec, 'u', bits, spec.space ? " " : "");
}

uint64_t take_unsigned(modifier length, va_list &arguments)
{
	if (length == modifier::ll) return va_arg(arguments, uint64_t);

	const uint32_t slot = va_arg(arguments, uint32_t);
	if (length == modifier::hh) return static_cast<uint8_t>(slot);
	return length == modifier::h ? static_cast<uint16_t>(slot) : slot;
}

int64_t take_signed(modifier length, va_list &arguments)
{
	const uint64_t bits = take_unsigned(length, arguments);
	switch (length) {
	case modifier::hh: return static_cast<int8_t>(bits);
	case modifier::h: return static_cast<int16_t>(bits);
	case modifier::ll: return static_cast<int64_t>(bits);
	default: return static_cast<int32_t>(bits);
	}
}

// Text.

void put_bytes(output &out, const field &spec, std::string_view bytes)
{
	spec.open(out, bytes.size());
	out.put(bytes);
	spec.close(out, bytes.size());
}

// Writes the characters whose UTF-8 fits in room bytes. It reads no unit that could not be used, so
// a text that has been measured needs no NUL.
void convert_utf16(output &out, const char16_t *text, uint32_t room)
{
	while (room > 0 && *text) {
		char32_t character = *text++;
		if (is_high_surrogate(character)) {
			if (room < utf8_length(first_supplementary)) break;
			if (is_low_surrogate(*text)) character = join_surrogates(character, *text++);
		}
		if (is_surrogate(character)) character = replacement_character;
		if (utf8_length(character) > room) break;

		out.put_utf8(character);
		room -= utf8_length(character);
	}
}

void put_utf16(output &out, const field &spec, const char16_t *text, uint32_t limit)
{
	output counter(nullptr, 0);
	convert_utf16(counter, text, limit);
	const uint32_t size = counter.finish();

	spec.open(out, size);
	convert_utf16(out, text, limit);
	spec.close(out, size);
}

void put_string(output &out, const field &spec, const void *text)
{
	const uint32_t limit = spec.precision_or(INT32_MAX);
	if (!text) {
		const std::string_view placeholder = "(null)";
		return put_bytes(out, spec, limit >= placeholder.size() ? placeholder : "");
	}
	if (spec.length == modifier::l)
		return put_utf16(out, spec, static_cast<const char16_t *>(text), limit);

	const auto *bytes = static_cast<const char *>(text);
	put_bytes(out, spec, {bytes, strnlen(bytes, limit)});
}

void put_character(output &out, const field &spec, int character)
{
	if (spec.length == modifier::l) {
		const char16_t text[] = {static_cast<char16_t>(character), 0};
		return put_utf16(out, spec, text, INT32_MAX);
	}
	const auto byte = static_cast<char>(character);
	put_bytes(out, spec, {&byte, 1});
}

// Converts what follows a '%'. False when that is no conversion that we know.
bool convert(output &out, const char *&cursor, va_list &arguments)
{
	const field spec = read_field(cursor, arguments);
	const char conversion = *cursor++;
	switch (conversion) {
	case 'c': put_character(out, spec, va_arg(arguments, int)); break;
	case 's': put_string(out, spec, va_arg(arguments, const void *)); break;
	case 'd':
	case 'i': put_signed(out, spec, take_signed(spec.length, arguments)); break;
	case 'u':
	case 'o':
	case 'x':
	case 'X': put_number(out, spec, conversion, take_unsigned(spec.length, arguments)); break;
	case 'p': put_number(out, spec, conversion, va_arg(arguments, uintptr_t)); break;
	default: return false;
	}
	return true;
}

} // namespace

int format_to_buffer(char *buffer, uint32_t size, const char *format, va_list arguments)
{
	va_list rest; // a va_list parameter cannot portably be passed on by reference
	va_copy(rest, arguments);

	output out(buffer, size);
	while (*format) {
		const char byte = *format++;
		if (byte != '%')
			out.put(byte);
		else if (*format == '%')
			out.put(*format++);
		else if (!convert(out, format, rest))
			break;
	}

	va_end(rest);
	return out.finish();
}

int format_string(char *buffer, uint32_t size, const char *format, ...)
{
	va_list arguments;
	va_start(arguments, format);
	const int length = format_to_buffer(buffer, size, format, arguments);
	va_end(arguments);
	return length;
}
