#include "tests/host/host_firmware.h"

#include <gmock/gmock.h>

using pieces = std::vector<std::u16string>;

TEST(console, utf8_becomes_utf16_and_anything_else_latin1)
{
	const std::string line(125, 'x');
	const std::u16string wide_line(125, 'x');
	const std::pair<std::string, pieces> cases[] = {
		{"", {}},
		{"a\nb\n", {u"a\r\nb\r\n"}},
		{"é€\U0001f600\U0010ffff", {u"é€\U0001f600\U0010ffff"}},
		{"\xc0\x80\xe0\x80\x80", {u"\xc0\x80\xe0\x80\x80"}},                 // overlong
		{"\xed\xa0\x80\xf4\x90\x80\x80", {u"\xed\xa0\x80\xf4\x90\x80\x80"}}, // not characters
		{"\xff\xe2\xc3\xa9\xe2\x82", {u"\xff\xe2é\xe2\x82"}},                // broken off
		{line + "y", {wide_line + u"y"}},
		{line + "yz", {wide_line + u"y", u"z"}},
		{line + "\nz", {wide_line + u"\r\n", u"z"}},
		{line + "\U0001f600z", {wide_line + u"\U0001f600", u"z"}},
	};
	for (const auto &[text, expected] : cases) {
		const host_firmware firmware;
		console_out_utf8(exactly(text + '\0').data());
		EXPECT_EQ(firmware.pieces, expected);
	}
}

TEST(console, the_log_filters_by_level_and_says_when_it_cuts)
{
	const struct {
		int32_t threshold;
		std::string format;
		std::u16string shown;
		int result;
	} cases[] = {
		{7, "\0016n=%d\n", u"EFI stub: n=5\r\n", 4},
		{7, "\0017n", u"", 0},
		{10, "\0017n", u"EFI stub: n", 1},
		{4, "\0014n", u"", 0},
		{4, "\0013n", u"EFI stub: n", 1},
		{0, "plain", u"plain", 5},
		{0, "\001cn", u"n", 1},
		{-1, "plain", u"", 0},
		{10, "\0018n", u"\0018n", 3},
		{7, "\001", u"\001", 1},
		{7, "%255d", std::u16string(254, ' ') + u"5", 255},
		{7, "\0013%256d", u"EFI stub: " + std::u16string(255, ' ') + u"[Message truncated]\r\n",
	     -1},
	};
	for (const auto &[threshold, format, shown, result] : cases) {
		const host_firmware firmware;
		log_threshold = threshold;
		EXPECT_EQ(log_printf(format.c_str(), 5), result) << format;
		EXPECT_EQ(firmware.console(), shown);
	}
}
