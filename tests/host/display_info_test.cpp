#include "efi/display_info.h"
#include "tests/support/bytes.h"

#include <gtest/gtest.h>

TEST(display_info, describes_the_mode_at_the_kernels_offsets)
{
	struct {
		EFI_GRAPHICS_OUTPUT_MODE_INFORMATION mode;
		uint64_t base;
		uint16_t width;
		uint16_t depth;
		uint16_t stride;
		std::vector<char> colours; // bits and shift, of red, green, blue and the padding
		uint32_t caps;
	} cases[] = {
		{{0, 800, 600, PixelRedGreenBlueReserved8BitPerColor, {}, 832},
	     0x80000000,
	     800,
	     32,
	     3328,
	     {8, 0, 8, 8, 8, 16, 8, 24},
	     1},
		{{0, 70000, 600, PixelBlueGreenRedReserved8BitPerColor, {}, 20000},
	     1ULL << 32,
	     4464,
	     32,
	     14464,
	     {8, 16, 8, 8, 8, 0, 8, 24},
	     3},
		{{0, 800, 600, PixelBitMask, {0xf800, 0x07e0, 0x001f, 0}, 800},
	     0,
	     800,
	     16,
	     1600,
	     {5, 11, 6, 5, 5, 0, 0, 0},
	     1},
		{{0, 800, 600, PixelBitMask, {0x05, 0x300, 0x80000000, 0}, 801},
	     0,
	     800,
	     6,
	     600,
	     {3, 0, 2, 8, 1, 31, 0, 0},
	     1},
	};
	for (auto &row : cases) {
		display_info record{};
		describe_frame_buffer(record, {.Info = &row.mode, .FrameBufferBase = row.base});

		const auto zeros = [](size_t count) { return bytes(count, '\0'); };
		EXPECT_EQ(bytes(reinterpret_cast<const char *>(&record), sizeof record),
		          zeros(15) + '\x70' + zeros(2) + le16(row.width) + le16(600) + le16(row.depth) +
		              le32(row.base) + le32(row.stride * 600) + zeros(4) + le16(row.stride) +
		              bytes(row.colours.begin(), row.colours.end()) + zeros(4) + le16(1) +
		              zeros(2) + le32(row.caps) + le32(row.base >> 32) + zeros(2));
	}
}

TEST(display_info, a_modes_depth_spans_the_gaps_between_its_masks)
{
	EXPECT_EQ(bits_per_pixel_of(PixelBitMask, {0x06, 0x300, 0x8000, 0}), 15);
	EXPECT_EQ(bits_per_pixel_of(PixelBitMask, {}), 0);
}
