// What the conversions between the stub's UTF-8 and the firmware's UTF-16 share.
#pragma once

#include <cstdint>

constexpr char32_t replacement_character = 0xfffd;
constexpr char32_t first_supplementary = 0x10000; // from here on UTF-16 needs a pair
constexpr char32_t last_code_point = 0x10ffff;
constexpr char16_t first_high_surrogate = 0xd800;
constexpr char16_t first_low_surrogate = 0xdc00;
constexpr unsigned surrogate_bits = 10;

// Every byte of a UTF-8 sequence but the first is 10xxxxxx.
constexpr uint8_t utf8_continuation = 0x80;
constexpr unsigned utf8_payload_bits = 6;
constexpr uint8_t utf8_payload_mask = (1 << utf8_payload_bits) - 1;

constexpr bool is_high_surrogate(char32_t unit)
{
	return unit >> surrogate_bits == first_high_surrogate >> surrogate_bits;
}

constexpr bool is_low_surrogate(char32_t unit)
{
	return unit >> surrogate_bits == first_low_surrogate >> surrogate_bits;
}

constexpr bool is_surrogate(char32_t unit)
{
	return is_high_surrogate(unit) || is_low_surrogate(unit);
}

constexpr char32_t join_surrogates(char16_t high, char16_t low)
{
	return first_supplementary + ((high - first_high_surrogate) << surrogate_bits) +
	       (low - first_low_surrogate);
}

constexpr char16_t high_surrogate_of(char32_t character)
{
	return first_high_surrogate + ((character - first_supplementary) >> surrogate_bits);
}

constexpr char16_t low_surrogate_of(char32_t character)
{
	return first_low_surrogate + character % (1 << surrogate_bits);
}

constexpr unsigned utf8_length(char32_t character)
{
	return 1 + (character > 0x7f) + (character > 0x7ff) + (character > 0xffff);
}
