#include "efi/display_info.h"

#include "efi/firmware.h"

#include <bit>

// Not constant, because the linker script gives it a place in the initialised data.
EFI_GUID ORVEX_DISPLAY_INFO_TABLE_GUID = guid("e03fc20a-85dc-406e-b90e-4ab502371d95");

namespace {

constexpr uint8_t display_type_uefi = 0x70;
constexpr uint32_t caps_always = 1 << 0;
constexpr uint32_t caps_base_above_4_gib = 1 << 1;

// The width runs from the lowest set bit to the highest.
void mask_position_and_width(uint32_t mask, uint8_t &position, uint8_t &width)
{
	position = mask ? std::countr_zero(mask) : 0;
	width = std::bit_width(mask) - position;
}

EFI_PIXEL_BITMASK masks_of(EFI_GRAPHICS_PIXEL_FORMAT format, const EFI_PIXEL_BITMASK &given)
{
	if (format == PixelBitMask) return given;
	if (format == PixelRedGreenBlueReserved8BitPerColor)
		return {0x000000ff, 0x0000ff00, 0x00ff0000, 0xff000000};
	return {0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000};
}

} // namespace

void drop_display_info(display_info *record)
{
	if (!record) return;
	install_table(ORVEX_DISPLAY_INFO_TABLE_GUID, nullptr);
	free_pool(record);
}

display_table create_display_info()
{
	auto record = allocate_pool<display_info>(EfiRuntimeServicesData);
	if (!record) return {};

	*record->get() = {};
	if (install_table(ORVEX_DISPLAY_INFO_TABLE_GUID, record->get())) return {};
	return display_table(record->release());
}

void describe_frame_buffer(display_info &record, const EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE &mode)
{
	const EFI_GRAPHICS_OUTPUT_MODE_INFORMATION &info = *mode.Info;

	record.display_type = display_type_uefi;
	record.fb_width = info.HorizontalResolution;
	record.fb_height = info.VerticalResolution;
	record.fb_base_low = mode.FrameBufferBase;
	record.fb_base_high = mode.FrameBufferBase >> 32;
	record.caps = caps_always | (record.fb_base_high ? caps_base_above_4_gib : 0);
	record.page_count = 1;

	const EFI_PIXEL_BITMASK masks = masks_of(info.PixelFormat, info.PixelInformation);
	mask_position_and_width(masks.RedMask, record.red_shift, record.red_bits);
	mask_position_and_width(masks.GreenMask, record.green_shift, record.green_bits);
	mask_position_and_width(masks.BlueMask, record.blue_shift, record.blue_bits);
	mask_position_and_width(masks.ReservedMask, record.pad_shift, record.pad_bits);

	record.fb_depth = record.red_bits + record.green_bits + record.blue_bits + record.pad_bits;
	record.fb_stride = info.PixelsPerScanLine * record.fb_depth / 8;
	record.fb_size = uint32_t{record.fb_stride} * record.fb_height;
}

uint8_t bits_per_pixel_of(EFI_GRAPHICS_PIXEL_FORMAT format, EFI_PIXEL_BITMASK masks)
{
	if (format != PixelBitMask) return 32;

	uint8_t position = 0;
	uint8_t width = 0;
	mask_position_and_width(masks.RedMask | masks.GreenMask | masks.BlueMask | masks.ReservedMask,
	                        position, width);
	return width;
}
