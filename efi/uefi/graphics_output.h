#pragma once

#include "efi/uefi/base.h"

constexpr EFI_GUID EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID = guid("9042a9de-23dc-4a38-96fb-7aded080516a");
constexpr EFI_GUID EFI_CONSOLE_OUT_DEVICE_GUID = guid("d3b36f2c-d551-11d4-9a46-0090273fc14d");

enum EFI_GRAPHICS_PIXEL_FORMAT : int32_t {
	PixelRedGreenBlueReserved8BitPerColor,
	PixelBlueGreenRedReserved8BitPerColor,
	PixelBitMask,
	PixelBltOnly,
};

struct EFI_PIXEL_BITMASK {
	uint32_t RedMask;
	uint32_t GreenMask;
	uint32_t BlueMask;
	uint32_t ReservedMask;
};

struct EFI_GRAPHICS_OUTPUT_MODE_INFORMATION {
	uint32_t Version;
	uint32_t HorizontalResolution;
	uint32_t VerticalResolution;
	EFI_GRAPHICS_PIXEL_FORMAT PixelFormat;
	EFI_PIXEL_BITMASK PixelInformation;
	uint32_t PixelsPerScanLine;
};
static_assert(sizeof(EFI_GRAPHICS_OUTPUT_MODE_INFORMATION) == 36);

struct EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE {
	uint32_t MaxMode;
	uint32_t Mode;
	EFI_GRAPHICS_OUTPUT_MODE_INFORMATION *Info;
	UINTN SizeOfInfo;
	EFI_PHYSICAL_ADDRESS FrameBufferBase;
	UINTN FrameBufferSize;
};
ASSERT_ARM_LAYOUT(offsetof(EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE, FrameBufferBase) == 16);

struct EFI_GRAPHICS_OUTPUT_PROTOCOL {
	using QUERY_MODE = EFI_STATUS(EFI_GRAPHICS_OUTPUT_PROTOCOL *, uint32_t, UINTN *,
	                              EFI_GRAPHICS_OUTPUT_MODE_INFORMATION **);
	QUERY_MODE *QueryMode;
	EFI_STATUS (*SetMode)(EFI_GRAPHICS_OUTPUT_PROTOCOL *, uint32_t);
	void *unused[1];
	EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE *Mode;
};
ASSERT_ARM_LAYOUT(offsetof(EFI_GRAPHICS_OUTPUT_PROTOCOL, Mode) == 12);
