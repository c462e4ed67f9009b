/*
 * Feeds command lines to the option scanner and compares the global settings it leaves behind. The
 * settings are folded into one short string, so that a case also fails when a flag it doesn't name
 * has changed. The splitting of a single word and the video items have tables of their own, the
 * latter read from video_request after a scan.
 */
#include "lib/words.h"
#include "tests/host/host_firmware.h"

#include <gmock/gmock.h>

namespace {

// What differs from the state at load.
std::string settings_after(const std::string &cmdline)
{
	// Its constructor resets the settings, so no case inherits from the one before. The settings
	// are globals and can still be read after it is gone.
	const host_firmware firmware;
	EXPECT_EQ(scan_boot_options(cmdline.c_str()), EFI_SUCCESS);
	return (log_threshold == 7 ? "" : "<" + std::to_string(log_threshold) + ">") +
	       (opt_nokaslr ? "<nokaslr>" : "") + (opt_noinitrd ? "<noinitrd>" : "") +
	       (opt_novamap ? "<novamap>" : "") + (opt_disable_early_pci_dma ? "<pci>" : "");
}

} // namespace

TEST(options, words_set_their_flags_and_later_ones_win)
{
	// The last case shows where a long line is cut: 1018 spaces and 5 letters make 1023
	// characters, so "quieter" is read as "quiet". The byte 0xa0 separates words, as the blanks
	// do, which is why the "quiet" after it counts.
	const std::pair<std::string, std::string> cases[] = {
		{" \t", ""},
		{"QUIET quieter xquiet efi video", ""},
		{"quiet=0 noinitrd=x nokaslr", "<4><nokaslr><noinitrd>"},
		{"\r\fx\v\xc3\xa0quiet\t\"noinitrd\" ", "<4><noinitrd>"},
		{"noinitrd -- quiet", "<noinitrd>"},
		{"--=1 quiet", "<4>"},
		{"a=\"b quiet\" c\"d noinitrd", ""},
		{"efi=novamap,debug efi", "<10><novamap>"},
		{"efi=novamap efi=debug", "<10>"},
		{"efi=novamapx,Novamap,xdebug", ""},
		{"efi=\",,novamap\"", "<novamap>"},
		{"efi=disable_early_pci_dma efi=novamap", "<novamap><pci>"},
		{"efi=no_disable_early_pci_dma,disable_early_pci_dma", ""},
		{"efi=debug quiet efi=", "<4>"},
		{"quiet efi=debug", "<10>"},
		{std::string(1018, ' ') + "quieter", "<4>"},
	};
	for (const auto &[cmdline, settings] : cases)
		EXPECT_EQ(settings_after(cmdline), settings) << cmdline;
	EXPECT_EQ(scan_boot_options(nullptr), EFI_SUCCESS);
}

TEST(options, a_word_splits_into_name_and_value)
{
	// As "name|value|rest".
	const std::pair<std::string, std::string> cases[] = {
		{"a  b", "a|null|b"},
		{"a=b=c d", "a|b=c|d"},
		{"=a", "=a|null|"},
		{"=a=b", "=a|b|"},
		{"a=\"b c\" d", "a|b c|d"},
		{"\"a=b c\" d", "a|b c|d"},
		{"a=x\"b c\" d", "a|x\"b c\"|d"},
		{"a=\"b c", "a|b c|"},
		{"a=\"", "a||"},
		{"\"", "|null|"},
	};
	for (const auto &[text, expected] : cases) {
		// The splitter gets a writable copy, because name and value come back as strings that end
		// inside the text.
		auto copy = exactly(text + '\0');
		const char *name = nullptr;
		const char *value = nullptr;
		const std::string rest = split_next_arg(copy.data(), &name, &value);
		EXPECT_EQ(std::string(name) + "|" + (value ? value : "null") + "|" + rest, expected);
	}
}

// A mode number takes the place of the width and leaves the other fields as they were, so
// "1024x768,mode=2" ends as 2 and 768. A depth keeps its low eight bits: 300 - 256 = 44. Numbers
// follow the C prefixes, so 010 is 8 and 08 can't be read.
TEST(options, the_last_readable_graphics_item_decides)
{
	// Kind, mode or width, height, pixel format, depth.
	const std::pair<std::string, std::array<int64_t, 5>> cases[] = {
		{"", {}},
		{"mode=0x10", {1, 16}},
		{"mode=010", {1, 8}},
		{"mode=3,mode=", {1, 0}},
		{"mode=08,mode=3x,autox,listing,mode=auto", {}},
		{"1024X768,1024x,x768,1x2-,1x2-RGB,1x2-rgb16,1x2-3x", {}},
		{"0x10", {2, 0, 10, -1, 0}},
		{"1x2-24,1024x768-rgb", {2, 1024, 768, 0, 0}},
		{"1024x768-bgr,x", {2, 1024, 768, 1, 0}},
		{"1024x768-300", {2, 1024, 768, -1, 44}},
		{"1024x768,mode=2", {1, 2, 768, -1, 0}},
		{",,list,auto,,", {3}},
		{"auto,list video=vesafb:auto", {4}},
		{"3x4 video=\"efifb:a b,auto\"", {3, 3, 4, -1, 0}},
	};
	for (const auto &[text, expected] : cases) {
		settings_after("video=efifb:" + text);
		const auto &[kind, width, height, format, depth] = video_request;
		EXPECT_EQ(
			(std::array<int64_t, 5>{static_cast<int64_t>(kind), width, height, format, depth}),
			expected)
			<< text;
	}
}
