/*
 * Boots the stub on emulated displays and judges its choice of mode by the words it prints and by
 * the 64-byte display record it leaves for the kernel. Each case makes a new firmware, adds
 * displays, sets the video=efifb: request and the failing call, and only then boots, since the
 * boot acts on all of these. Two helpers reduce the console and the record to short strings, so
 * that a case fits in one row. The number of SetMode calls and the time spent waiting show what
 * the stub did along the way.
 */
#include "tests/emulated/firmware.h"

#include <gmock/gmock.h>

using namespace testing;

namespace {

constexpr uint32_t rgb = 0;
constexpr uint32_t bgr = 1;
constexpr uint32_t bit_mask = 2;
constexpr uint32_t blit_only = 3;

// The tests name these modes by index, 0 to 9, so an insertion would shift both the requests and
// the printed list. The 1 after the modes is the index of the current one.
const display many_modes{
	{
		{1024, 768, bgr},
		{1024, 768, rgb}, // the current one
		{1920, 1080, bit_mask, le_words({0xf800, 0x07e0, 0x001f, 0})},
		{1920, 1080, bit_mask, le_words({0xff0000, 0xff00, 0xff, 0})},
		{4096, 2160, blit_only},
		{1920, 1080, bgr},
		{1920, 1080, rgb},
		{640, 480, 7},
		{1024, 1280, rgb}, // as wide as the current one, and tall but not large
		{2048, 600, rgb},  // wide but not large
	},
	1,
};

// What the stub said between its greeting and its choice of a tree.
std::string graphics_words(const firmware &uefi)
{
	// The 10 is the length of "Kernel...\n", so the text begins on the line after it, and a stub
	// that says nothing in between gives an empty string.
	const size_t start = uefi.console.find("Kernel...\n") + 10;
	return uefi.console.substr(start, uefi.console.find("EFI stub: Generating") - start);
}

// "WIDTHxHEIGHT-DEPTH red at SHIFT", from the kernel's table.
std::string described_mode(const firmware &uefi)
{
	const bytes record = uefi.table_contents(display_guid, region::runtime_data);
	// Width, height and depth take 16 bits each, so a 32-bit read at 18 also picks up the height
	// at 20, and the mask drops it.
	const auto field = [&](size_t at, uint32_t mask) {
		return std::to_string(le32_at(record, at) & mask);
	};
	return field(18, 0xffff) + "x" + field(20, 0xffff) + "-" + field(22, 0xffff) + " red at " +
	       field(39, 0xff);
}

} // namespace

TEST(graphics, a_usable_console_wins_and_else_the_first_usable_output)
{
	const display unusable_console{{{1, 1, blit_only}}, 0, true};
	const display first{{{2, 2, rgb}}};
	const display second{{{3, 3, rgb}}};
	const display console{{{4, 4, rgb}}, 0, true};

	const std::pair<std::vector<display>, uint16_t> cases[] = {
		{{unusable_console, first, second}, 2},
		{{first, console, second}, 4},
	};
	for (const auto &[displays, side] : cases) {
		firmware uefi;
		for (const display &screen : displays)
			uefi.add_display(screen);
		uefi.boot();

		// The whole record: the pool hands out dirty memory, and what no field names must be zero.
		const auto zeros = [](size_t count) { return bytes(count, '\0'); };
		// A line is 8 pixels longer in memory than on the screen: a side of 2 gives a stride of 4
		// * 10 = 40 bytes and a size of 80.
		const uint16_t stride = 4 * (side + 8);
		EXPECT_EQ(uefi.table_contents(display_guid, region::runtime_data),
		          zeros(15) + '\x70' + zeros(2) + le16(side) + le16(side) + le16(32) +
		              le32(0x10000000) + le32(stride * side) + zeros(4) + le16(stride) +
		              bytes({8, 0, 8, 8, 8, 16, 8, 24}) + zeros(4) + le16(1) + zeros(2) + le32(1) +
		              zeros(6));
	}
}

TEST(graphics, the_request_chooses_the_mode)
{
	const std::string current = "1024x768-32 red at 0";
	// The current mode is not queried, so mode=1 works although QueryMode would fail, and 1024x768
	// keeps mode 1 instead of taking mode 0 of the same size. With auto, 4096x2160 is passed over
	// as blit-only, 32 bits beat the 16 and 24 of modes 2 and 3, and mode 5 comes before its
	// equal, mode 6.
	const struct {
		std::u16string request;
		std::string mode;
		std::string error;
		const char *failing_call = "";
	} cases[] = {
		{u"", current},
		{u"mode=1", current, "", "QueryMode"},
		{u"mode=2", "1920x1080-16 red at 11"},
		{u"mode=10", current, "Requested mode is invalid"},
		{u"mode=4", current, "Invalid PixelFormat"},
		{u"mode=2", current, "Couldn't get mode information", "QueryMode"},
		{u"mode=2", current, "Failed to set requested mode", "SetMode"},
		{u"1024x768", current},
		{u"1024x768-bgr", "1024x768-32 red at 16"},
		{u"1024x1280", "1024x1280-32 red at 0"},
		{u"1920x1080-24", "1920x1080-24 red at 16"},
		{u"1920x1080-rgb", "1920x1080-32 red at 0"},
		{u"4096x2160", current, "Couldn't find requested mode"},
		{u"auto", "1920x1080-32 red at 16"},
	};
	for (const auto &row : cases) {
		SCOPED_TRACE(PrintToString(row.request));
		firmware uefi;
		uefi.add_display(many_modes);
		uefi.set_options(u"video=efifb:" + row.request);
		uefi.fail(row.failing_call, 1);
		uefi.boot();

		EXPECT_EQ(described_mode(uefi), row.mode);
		EXPECT_EQ(graphics_words(uefi),
		          row.error.empty() ? "" : "EFI stub: ERROR: " + row.error + "\n");
		// The condition counts as 0 or 1: one call when the mode changes or when the call itself
		// is made to fail, otherwise none.
		EXPECT_EQ(uefi.count("SetMode"),
		          row.mode != current || row.failing_call == std::string("SetMode"));
	}
}

TEST(graphics, the_list_waits_for_a_key_or_ten_seconds)
{
	const std::string list = "Available graphics modes are 0-9\n"
							 "  * = current mode\n"
							 "  - = unusable mode\n"
							 "Mode   0   : Resolution 1024x768-bgr\n"
							 "Mode   1 * : Resolution 1024x768-rgb\n"
							 "Mode   2   : Resolution 1920x1080-16\n"
							 "Mode   3   : Resolution 1920x1080-24\n"
							 "Mode   4  -: Resolution 4096x2160-blt\n"
							 "Mode   6   : Resolution 1920x1080-rgb\n"
							 "Mode   7  -: Resolution 640x480-xxx\n"
							 "Mode   8   : Resolution 1024x1280-rgb\n"
							 "Mode   9   : Resolution 2048x600-rgb\n"
							 "\nPress any key to continue (or wait 10 seconds)\n";
	const std::string no_key = "EFI stub: ERROR: Unable to read key, continuing in 10 seconds\n";

	// The last case clears the word at offset 36, which is ConIn in a 32-bit system table. Without
	// a timer or an input device the stub still waits its ten seconds.
	const struct {
		std::function<void(firmware &)> prepare;
		std::string words;
		uint64_t microseconds;
	} cases[] = {
		{[](firmware &f) { f.key_is_pressed = true; }, list, 0},
		{[](firmware &) {}, list, 10'000'000},
		{[](firmware &f) { f.fail("SetTimer", 1); }, list + no_key, 10'000'000},
		{[](firmware &f) { f.cpu.ram.set_word(f.system_table + 36, 0); }, list + no_key,
	     10'000'000},
	};
	for (const auto &[prepare, words, microseconds] : cases) {
		firmware uefi;
		uefi.add_display(many_modes);
		uefi.set_options(u"video=efifb:list");
		// The list queries each mode in turn from 0, so the sixth call is for mode 5, which is
		// therefore absent from the expected text.
		uefi.fail("QueryMode", 6);
		prepare(uefi);
		uefi.boot();

		EXPECT_EQ(graphics_words(uefi), words);
		EXPECT_EQ(uefi.microseconds_waited, microseconds);
		EXPECT_EQ(uefi.count("ReadKeyStroke"), uefi.key_is_pressed);
		EXPECT_EQ(uefi.count("SetMode"), 0);
	}
}
