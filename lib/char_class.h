// Bytes classified as Latin-1 characters.
#pragma once

#include <array>
#include <cstdint>

enum char_class : uint8_t {
	class_upper = 0x01,
	class_lower = 0x02,
	class_digit = 0x04,
	class_control = 0x08,
	class_punctuation = 0x10,
	class_blank = 0x20,
	class_hex_letter = 0x40,
	class_space = 0x80,
};

extern const std::array<uint8_t, 256> char_class_table;

// Tab to carriage return, the space, and the no-break space 0xA0.
inline bool is_blank(char c)
{
	return char_class_table[static_cast<uint8_t>(c)] & class_blank;
}

inline bool is_hex_digit(char c)
{
	return char_class_table[static_cast<uint8_t>(c)] & (class_digit | class_hex_letter);
}

constexpr bool is_digit(char c)
{
	return c >= '0' && c <= '9';
}

// Right for the ASCII letters and digits, which differ from their lower case in one bit at most.
constexpr char to_lower(char c)
{
	return static_cast<char>(c | 0x20);
}
