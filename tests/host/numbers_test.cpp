/*
 * Checks the character table and the number readers through tables of cases. Each reader case
 * gives a text, the value expected and the rest at which reading must stop, so a wrong value and a
 * wrong end show up separately. A text that doesn't start with a number gives 0 and is left whole.
 */
#include "lib/char_class.h"
#include "lib/numbers.h"

#include <cctype>
#include <gmock/gmock.h>

TEST(char_class, is_that_of_the_c_locale_for_ascii_and_latin1_above)
{
	for (int c = 0; c < 128; ++c) {
		// The eight tests are shifted in one after another, so the first lands in bit 7 and the
		// last in bit 0. A space gives 0x80 + 0x20 = 0xa0, and 'A' gives 0x40 + 0x01 = 0x41.
		int expected = 0;
		for (const int member : {int{c == ' '}, int{isxdigit(c) && !isdigit(c)}, isspace(c),
		                         ispunct(c), iscntrl(c), isdigit(c), islower(c), isupper(c)})
			expected = expected << 1 | (member != 0);
		EXPECT_EQ(char_class_table[c], expected) << c;
	}
	// These lie at the ends of runs, and at the two signs, 0xd7 and 0xf7, that stand among the
	// letters.
	const std::pair<int, int> above[] = {{0x9f, 0x00}, {0xa0, 0xa0}, {0xbf, 0x10},
	                                     {0xc0, 0x01}, {0xd7, 0x10}, {0xde, 0x01},
	                                     {0xdf, 0x02}, {0xf7, 0x10}, {0xff, 0x02}};
	for (const auto &[c, expected] : above)
		EXPECT_EQ(char_class_table[c], expected) << c;
}

TEST(numbers, are_read_as_far_as_their_digits_go)
{
	const struct {
		const char *text;
		unsigned base;
		uint64_t value;
		const char *rest;
	} cases[] = {
		{"0x1Fg", 0, 31, "g"},
		{"0x", 0, 0, "x"},
		{"0Xg", 16, 0, "g"},
		{"017", 0, 15, ""},
		{"09", 0, 0, "9"},
		{"12a", 0, 12, "a"},
		{"0x1", 10, 0, "x1"},
		{"-5", 0, 0, "-5"},
		{" 5", 0, 0, " 5"},
		{"fg", 36, 15, "g"},
		{"18446744073709551617", 0, 1, ""},
	};
	for (const auto &[text, base, value, rest] : cases) {
		const char *end = nullptr;
		EXPECT_EQ(parse_unsigned_number(text, &end, base), value) << text;
		EXPECT_STREQ(end, rest);
	}
	EXPECT_EQ(parse_signed_number("-0x10", nullptr, 0), -16);
	EXPECT_EQ(parse_signed_number("-2147483648", nullptr, 0), INT32_MIN);
	// The value is cut to its low 32 bits, which are all ones here.
	EXPECT_EQ(parse_signed_number("0x1ffffffff", nullptr, 0), -1);
}

TEST(numbers, a_size_may_have_a_suffix)
{
	// Too large a size wraps at 64 bits: 17 * 2^60 is 2^64 + 2^60, which leaves 2^60.
	const std::tuple<const char *, uint64_t, const char *> cases[] = {
		{"4k", 4096, ""},       {"1MB", 1 << 20, "B"},  {"3g", 3ULL << 30, ""},
		{"1T", 1ULL << 40, ""}, {"1p", 1ULL << 50, ""}, {"17E", 1ULL << 60, ""},
		{"2Q", 2, "Q"},         {"2", 2, ""},
	};
	for (const auto &[text, size, rest] : cases) {
		const char *end = nullptr;
		EXPECT_EQ(read_size_with_suffix(text, &end), size) << text;
		EXPECT_STREQ(end, rest);
	}
}

TEST(numbers, a_list_expands_its_ranges_within_its_capacity)
{
	// The count comes first and takes one place of the capacity: with 3 places, "1,2,3" stores 2,
	// 1, 2 and stops before the 3. With a capacity of 0 just the count is stored, 9 + 1 = 10 for
	// "1-9,11".
	const struct {
		const char *text;
		int32_t capacity;
		std::vector<int32_t> values;
		const char *rest;
	} cases[] = {
		{"1-3,7", 6, {4, 1, 2, 3, 7, 0}, ""},
		{"-2--1,0x10 x", 5, {3, -2, -1, 16, 0}, " x"},
		{"1,2,3", 3, {2, 1, 2}, "3"},
		{"1,x", 3, {1, 1, 0}, "x"},
		{"1,5-4", 3, {1, 1, 5}, "4"},
		{"1-9", 3, {8, 1, 2}, "9"},
		{"1-9,11", 0, {10}, ""},
		{"", 2, {0, 0}, ""},
		{"-2147483648-2147483647,1", 2, {-1, INT32_MIN}, "2147483647,1"},
	};
	for (const auto &[text, capacity, expected, rest] : cases) {
		std::vector<int32_t> values(expected.size());
		EXPECT_STREQ(read_int_list(text, capacity, values.data()), rest);
		EXPECT_EQ(values, expected) << text;
	}
}
