// Readers of numbers in text. None skips blanks, and none tests for overflow: values wrap.
// Where there is an end, it receives the first byte that was not read, unless it is null.
#pragma once

#include <cstdint>

// Base 0 means hexadecimal after "0x", octal after any other leading 0, and decimal otherwise.
uint64_t parse_unsigned_number(const char *text, const char **end, unsigned base);

// The same after an optional '-'.
int32_t parse_signed_number(const char *text, const char **end, unsigned base);

// A number in base 0, multiplied by its suffix if it has one: K, M, G, T, P or E, in either case.
uint64_t read_size_with_suffix(const char *text, const char **end);

enum class int_option {
	none,         // there was no digit
	last,         // a number
	before_comma, // a number and a comma, which was taken too
	before_dash,  // a number, and the position is on a '-'
};

// Reads a signed number in base 0 into value, unless that is null, and moves the position past it.
int_option read_int_option(const char **position, int32_t *value);

// Reads a list such as "1-3,7" into values from element 1 on, and its length into element 0. The
// length counts the whole of a range that did not fit. With a capacity of 0 it only counts.
// Returns where the reading stopped.
const char *read_int_list(const char *text, int32_t capacity, int32_t *values);
