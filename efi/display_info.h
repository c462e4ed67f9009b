// The table that describes the frame buffer to the kernel.
#pragma once

#include "efi/owned.h"
#include "efi/uefi/graphics_output.h"

struct [[gnu::packed]] display_info {
	uint8_t reserved_1[15];
	uint8_t display_type;
	uint8_t reserved_2[2];
	uint16_t fb_width;
	uint16_t fb_height;
	uint16_t fb_depth; // bits in a pixel
	uint32_t fb_base_low;
	uint32_t fb_size;
	uint8_t reserved_3[4];
	uint16_t fb_stride; // bytes in a line
	uint8_t red_bits;
	uint8_t red_shift;
	uint8_t green_bits;
	uint8_t green_shift;
	uint8_t blue_bits;
	uint8_t blue_shift;
	uint8_t pad_bits;
	uint8_t pad_shift;
	uint8_t reserved_4[4];
	uint16_t page_count;
	uint8_t reserved_5[2];
	uint32_t caps;
	uint32_t fb_base_high;
	uint8_t reserved_6[2];
};
static_assert(sizeof(display_info) == 64 && offsetof(display_info, fb_width) == 18 &&
              offsetof(display_info, fb_stride) == 36 && offsetof(display_info, caps) == 54);

// Withdraws the table and frees the record. Null does nothing.
void drop_display_info(display_info *record);

using display_table = owned<display_info, drop_display_info>;

// A record of zeros, already installed, or null.
display_table create_display_info();

// Fills a record of zeros from the mode that is in force.
void describe_frame_buffer(display_info &record, const EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE &mode);

// For choosing between modes. Unlike fb_depth it counts the gaps between the masks.
uint8_t bits_per_pixel_of(EFI_GRAPHICS_PIXEL_FORMAT format, EFI_PIXEL_BITMASK masks);
