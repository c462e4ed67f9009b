#include "lib/numbers.h"

#include "lib/char_class.h"

#include <string_view>

namespace {

bool has_hex_prefix(const char *text)
{
	return text[0] == '0' && to_lower(text[1]) == 'x';
}

unsigned base_of(const char *text)
{
	if (has_hex_prefix(text) && is_hex_digit(text[2])) return 16;
	return text[0] == '0' ? 8 : 10;
}

unsigned value_of(char hex_digit)
{
	return is_digit(hex_digit) ? hex_digit - '0' : to_lower(hex_digit) - 'a' + 10;
}

} // namespace

uint64_t parse_unsigned_number(const char *text, const char **end, unsigned base)
{
	if (base == 0) base = base_of(text);
	if (base == 16 && has_hex_prefix(text)) text += 2;

	uint64_t value = 0;
	for (; is_hex_digit(*text) && value_of(*text) < base; ++text)
		value = value * base + value_of(*text);

	if (end) *end = text;
	return value;
}

int32_t parse_signed_number(const char *text, const char **end, unsigned base)
{
	const bool negative = *text == '-';
	const uint64_t magnitude = parse_unsigned_number(text + negative, end, base);
	return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

uint64_t read_size_with_suffix(const char *text, const char **end)
{
	uint64_t size = parse_unsigned_number(text, &text, 0);

	const size_t suffix = std::string_view("kmgtpe").find(to_lower(*text));
	if (suffix != std::string_view::npos) {
		size <<= 10 * (suffix + 1);
		++text;
	}

	if (end) *end = text;
	return size;
}

int_option read_int_option(const char **position, int32_t *value)
{
	const char *text = *position;
	if (!text || !*text) return int_option::none;

	const char *digits = text + (*text == '-');
	const int32_t number = parse_signed_number(text, position, 0);
	if (value) *value = number;

	if (*position == digits) return int_option::none;
	if (**position == '-') return int_option::before_dash;
	if (**position != ',') return int_option::last;
	++*position;
	return int_option::before_comma;
}

const char *read_int_list(const char *text, int32_t capacity, int32_t *values)
{
	int64_t index = 1; // wide, because one range can span 2^32 values
	while (capacity == 0 || index < capacity) {
		int32_t &element = values[capacity == 0 ? 0 : index];
		const int_option found = read_int_option(&text, &element);
		if (found == int_option::none) break;

		if (found != int_option::before_dash) {
			++index;
			if (found == int_option::last) break;
			continue;
		}

		// A range. Its upper end stays in the text, to be read as the next element.
		const int32_t low = element;
		const int64_t length = int64_t{parse_signed_number(++text, nullptr, 0)} - low;
		if (length < 0) break;
		for (int32_t step = 0; step < length && index + step < capacity; ++step)
			values[index + step] = low + step;
		index += length;
	}
	values[0] = static_cast<int32_t>(index - 1);
	return text;
}
