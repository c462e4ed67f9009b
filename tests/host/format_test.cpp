#include "efi/format.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <random>

using namespace std::string_literals;

namespace {

template <typename... Arguments>
std::string formatted(const std::string &format, Arguments... arguments)
{
	std::vector<char> buffer(128);
	const int length = format_string(buffer.data(), buffer.size(), format.c_str(), arguments...);
	return {buffer.data(), static_cast<size_t>(length)};
}

// The whole buffer afterwards, with '.' where nothing was stored.
template <typename... Arguments>
std::string stored_in(size_t size, int length, const char *format, Arguments... arguments)
{
	std::vector<char> buffer(size, '.');
	EXPECT_EQ(format_string(buffer.data(), size, format, arguments...), length);
	return {buffer.begin(), buffer.end()};
}

void expect_all(std::initializer_list<std::pair<std::string, std::string>> cases)
{
	for (const auto &[actual, expected] : cases)
		EXPECT_EQ(actual, expected);
}

} // namespace

TEST(format, integers_agree_with_the_c_library)
{
	std::mt19937_64 random(1);
	const auto one_of = [&](std::initializer_list<const char *> choices) -> std::string {
		return choices.begin()[random() % choices.size()];
	};
	const uint64_t extremes[] = {0, 0x100, 0x18000, 1ULL << 31, 1ULL << 63, UINT64_MAX};

	for (int round = 0; round < 50000; ++round) {
		const uint64_t value = round % 4 ? random() >> random() % 64 : extremes[random() % 6];
		const std::string length = one_of({"", "hh", "h", "ll"});
		const std::string format =
			"%" + one_of({"", "-", "0", "+", " ", "#"}) + one_of({"", "-", "0", "+", " ", "#"}) +
			one_of({"", "1", "6", "25"}) + one_of({"", "", ".", ".3", ".24"}) + length +
			one_of({"d", "i", "u", "o", "x", "X"});
		// There we differ: a hexadecimal 0 has its prefix too.
		if (format.find('#') != std::string::npos && (format.back() | 0x20) == 'x' &&
		    value % 256 == 0)
			continue;

		const auto agrees = [&](auto argument) {
			std::array<char, 128> expected{};
			std::snprintf(expected.data(), expected.size(), format.c_str(), argument);
			return formatted(format, argument) == expected.data();
		};
		ASSERT_TRUE(length == "ll" ? agrees(value) : agrees(static_cast<uint32_t>(value)))
			<< format << " of " << value;
	}
}

TEST(format, zero_keeps_its_prefix_and_pointers_have_eight_digits)
{
	const auto *pointer = reinterpret_cast<const void *>(0xab);
	expect_all({
		{formatted("%#x %#X|%#.0x|", 0, 0, 0), "0x0 0X0||"},
		{formatted("%p %#p %.4p %010p %hhp", pointer, pointer, pointer, pointer, pointer),
	     "000000ab 0x000000ab 00ab 00000000ab 000000ab"},
		{formatted("%lx %ld", 0xffffffff, -1), "ffffffff -1"},
	});
}

TEST(format, text_and_characters)
{
	const char *const null = nullptr;
	expect_all({
		{formatted("%*.*s|", -6, 2, "hello"), "he    |"},
		{formatted("%.*s %.*s", -1, "hello", -1, null), "hello (null)"},
		{formatted("%.5s|%.6s|%8ls|%-8.3s|", null, null, null, null), "|(null)|  (null)|        |"},
		{formatted("%03c%-2c|%c", 'A', 0x142, 0), "  AB |\0"s},
		{formatted("%lc|%lc|%4lc|%lls", 0, 0xd800, 0x100e9, "narrow"), "|\ufffd|  é|narrow"},
	});
}

TEST(format, utf16_becomes_utf8_in_whole_characters)
{
	const std::string whole = "aé€\U0001f600";
	int precision = 0;
	for (const size_t size : {0, 1, 1, 3, 3, 3, 6, 6, 6, 6, 10})
		EXPECT_EQ(formatted("%.*ls", precision++, u"aé€\U0001f600"), whole.substr(0, size));

	expect_all({
		{formatted("%ls", u"\xd800"
	                      u"A\xdc00"
	                      u"B\xdbff"),
	     "\ufffdA\ufffdB\ufffd"},
		{formatted("%.3ls|%.4ls",
	               u"\xd800"
	               u"A",
	               u"\xd800"
	               u"A"),
	     "|\ufffdA"},
		{formatted("%5.4ls|", u"\xd800€"), "  \ufffd|"},
	});
}

TEST(format, an_unknown_conversion_ends_the_output)
{
	for (const char *rest : {"%5%z", "%", "%qz", "%lbz", "%hlxz", "%llldz", "%nz"})
		EXPECT_EQ(formatted("1%%"s + rest, 7), "1%");
}

TEST(format, stores_what_fits_and_returns_the_whole_length)
{
	expect_all({
		{stored_in(0, 6, "abcdef"), ""},
		{stored_in(1, 6, "abcdef"), "\0"s},
		{stored_in(6, 6, "abc%s", "def"), "abcde\0"s},
		{stored_in(8, 6, "abcdef"), "abcdef\0."s},
		{stored_in(4, 5, "%ls", u"a€b"), "a\0.\0"s},
		{stored_in(5, 5, "%ls", u"a€b"), "a€\0"s},
		{stored_in(5, 5, "x%ls", u"\U0001f600"), "x\0..\0"s},
	});
}
