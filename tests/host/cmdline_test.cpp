#include "efi/file_names.h"
#include "tests/host/host_firmware.h"

#include <gmock/gmock.h>

using namespace std::string_literals;

TEST(cmdline, is_the_options_up_to_a_nul_or_a_line_feed)
{
	const struct {
		std::u16string options;
		std::string cmdline;
		int32_t size;
	} cases[] = {
		{u"", "", 1},
		{u"a b\r\nc", "a b\r", 5},
		{u"a b\0c"s, "a b", 4},
		{u"é\U0001f600", "é\U0001f600", 7},
		{u"\xdc00\xd800z\xd800", "\ufffd\ufffdz", 8},
		{u"a\xd800\n", "a", 5},
		{std::u16string(1023, 'x'), std::string(1023, 'x'), 1024},
	};
	for (const auto &[options, cmdline, size] : cases) {
		const host_firmware firmware;
		int32_t actual_size = 0;
		EXPECT_EQ(cmdline_from(options, &actual_size), cmdline);
		EXPECT_EQ(actual_size, size);
		EXPECT_EQ(firmware.console(), u"");
	}
}

TEST(cmdline, ignores_an_odd_byte_and_the_size_of_null_options)
{
	const host_firmware firmware;
	int32_t size = 0;
	EXPECT_STREQ(
		load_options_to_cmdline({.LoadOptionsSize = 7, .LoadOptions = u"abcd"}, &size).get(),
		"abc");
	EXPECT_STREQ(load_options_to_cmdline({.LoadOptionsSize = 8}, &size).get(), "");
}

TEST(cmdline, that_is_too_long_is_cut_at_the_last_blank_outside_quotes)
{
	const std::u16string word(1023, 'x');
	const struct {
		std::u16string options;
		std::string cmdline;
		std::u16string reported;
	} cases[] = {
		{word + u"y", "", u"0"},
		{word + u" y", std::string(1023, 'x'), u"1023"},
		{u"a é\t" + word, "a é", u"4"},
		{u"a b=\"c d " + word, "a", u"1"},
		{u"a \"b c\" d\u00a0" + word, "a \"b c\"", u"7"},
		{u"a " + word.substr(3) + u"é", "a", u"1"},
	};
	for (const auto &[options, cmdline, reported] : cases) {
		const host_firmware firmware;
		int32_t size = 0;
		EXPECT_EQ(cmdline_from(options, &size), cmdline);
		EXPECT_EQ(firmware.console(), u"EFI stub: ERROR: Command line is too long: truncated to " +
		                                  reported + u" bytes\r\n");
	}
}

TEST(file_names, follow_the_prefix_wherever_it_stands)
{
	const std::u16string longest(255, 'x');
	const std::pair<std::u16string, std::vector<std::u16string>> cases[] = {
		{u"DTB=a dtb=", {}},
		{u"dtb=\\//boot/a xdtb=b\n\"dtb=c\"\0dtb=d\t\r"s, {u"boot\\a", u"b", u"c\"", u"d\t\r"}},
		{u"dtb= dtb=//", {u"", u""}},
		{u"dtb=" + longest + u"dtb=e", {longest, u"e"}},
	};
	for (const auto &[options, expected] : cases) {
		const auto units = exactly(options);
		std::u16string_view rest(units.data(), units.size());
		std::vector<std::u16string> names;
		for (file_name name; take_file_name(rest, u"dtb=", name);)
			names.emplace_back(name.data());
		EXPECT_EQ(names, expected);
	}
}
