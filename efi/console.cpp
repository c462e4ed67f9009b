#include "efi/console.h"

#include "efi/firmware.h"
#include "efi/format.h"
#include "efi/unicode.h"

#include <bit>

int32_t log_threshold = log_all_but_debug;

namespace {

// A piece goes out once it holds this many units. Its last character may have added two.
constexpr size_t piece_limit = 126;
constexpr size_t piece_capacity = 130;
constexpr uint32_t message_capacity = 256;

// Takes one well-formed UTF-8 sequence off the text, or else one byte.
char32_t take_character(const char *&text)
{
	const auto lead = static_cast<uint8_t>(*text++);
	const unsigned length = std::countl_one(lead);
	if (length < 2 || length > 4) return lead;

	const char *next = text;
	char32_t character = lead & (0x7f >> length);
	for (unsigned taken = 1; taken < length; ++taken) {
		const auto byte = static_cast<uint8_t>(*next++);
		if ((byte & ~utf8_payload_mask) != utf8_continuation) return lead;
		character = character << utf8_payload_bits | (byte & utf8_payload_mask);
	}
	if (character > last_code_point || is_surrogate(character) || utf8_length(character) != length)
		return lead;

	text = next;
	return character;
}

} // namespace

EFI_STATUS console_out_utf16(const CHAR16 *text)
{
	return uefi_systab->ConOut->OutputString(uefi_systab->ConOut, text);
}

void console_out_utf8(const char *text)
{
	std::array<CHAR16, piece_capacity> piece;
	size_t units = 0;

	while (*text) {
		const char32_t character = take_character(text);
		if (character == '\n') piece[units++] = '\r';
		if (character < first_supplementary) {
			piece[units++] = character;
		} else {
			piece[units++] = high_surrogate_of(character);
			piece[units++] = low_surrogate_of(character);
		}

		if (units >= piece_limit || !*text) {
			piece[units] = 0;
			console_out_utf16(piece.data());
			units = 0;
		}
	}
}

int log_printf(const char *format, ...)
{
	const char marker = format[0] == LOG_MARKER[0] ? format[1] : '\0';
	const bool has_level = marker >= '0' && marker <= '7';
	const bool continues_a_message = marker == 'c';

	if (has_level ? marker - '0' >= log_threshold : log_threshold < 0) return 0;
	if (has_level) console_out_utf8("EFI stub: ");
	if (has_level || continues_a_message) format += 2;

	std::array<char, message_capacity> message;
	va_list arguments;
	va_start(arguments, format);
	const int length = format_to_buffer(message.data(), message.size(), format, arguments);
	va_end(arguments);

	console_out_utf8(message.data());
	if (static_cast<uint32_t>(length) < message.size()) return length;
	console_out_utf8("[Message truncated]\n");
	return -1;
}
