// UEFI's basic types. In this folder everything goes by the standard's names, and members that the
// stub does not use are only counted.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Sizes and offsets are those of 32-bit ARM. The host tests have wider pointers.
#ifdef __arm__
#define ASSERT_ARM_LAYOUT(condition) static_assert(condition)
#else
#define ASSERT_ARM_LAYOUT(condition) static_assert(true)
#endif

using BOOLEAN = uint8_t;
using CHAR16 = char16_t;
using UINTN = size_t;
using EFI_HANDLE = void *;
using EFI_EVENT = void *;
using EFI_PHYSICAL_ADDRESS = uint64_t;
using EFI_VIRTUAL_ADDRESS = uint64_t;

// Anything but success counts as a failure, so a status is tested like a bool.
enum EFI_STATUS : uint32_t {
	EFI_SUCCESS = 0,
	EFI_LOAD_ERROR = 0x80000001,
	EFI_INVALID_PARAMETER = 0x80000002,
	EFI_UNSUPPORTED = 0x80000003,
	EFI_BUFFER_TOO_SMALL = 0x80000005,
	EFI_OUT_OF_RESOURCES = 0x80000009,
	EFI_NOT_FOUND = 0x8000000e,
	EFI_TIMEOUT = 0x80000012,
};

struct EFI_GUID {
	uint32_t Data1;
	uint16_t Data2;
	uint16_t Data3;
	std::array<uint8_t, 8> Data4;
};
static_assert(sizeof(EFI_GUID) == 16);

// A GUID from its usual text, in lower case. Any other digit does not compile.
consteval EFI_GUID guid(const char (&text)[37])
{
	const auto hex = [&](int start, int digits) {
		uint32_t value = 0;
		for (int i = start; i < start + digits; ++i) {
			uint32_t digit = 0;
			while ("0123456789abcdef"[digit] != text[i])
				++digit;
			value = value * 16 + digit;
		}
		return value;
	};
	EFI_GUID result{hex(0, 8), uint16_t(hex(9, 4)), uint16_t(hex(14, 4)), {}};
	for (int i = 0; i < 8; ++i)
		result.Data4[i] = hex((i < 2 ? 19 : 20) + 2 * i, 2);
	return result;
}

constexpr uint32_t EFI_PAGE_SIZE = 4096;

enum EFI_MEMORY_TYPE : uint32_t {
	EfiLoaderData = 2,
	EfiRuntimeServicesData = 6,
	EfiConventionalMemory = 7,
	EfiACPIReclaimMemory = 9,
};

constexpr uint64_t EFI_MEMORY_HOT_PLUGGABLE = 1ULL << 20;
constexpr uint64_t EFI_MEMORY_RUNTIME = 1ULL << 63;

struct EFI_MEMORY_DESCRIPTOR {
	EFI_MEMORY_TYPE Type;
	EFI_PHYSICAL_ADDRESS PhysicalStart;
	EFI_VIRTUAL_ADDRESS VirtualStart;
	uint64_t NumberOfPages;
	uint64_t Attribute;
};
static_assert(sizeof(EFI_MEMORY_DESCRIPTOR) == 40 &&
              offsetof(EFI_MEMORY_DESCRIPTOR, PhysicalStart) == 8);

struct EFI_DEVICE_PATH_PROTOCOL {
	uint8_t Type;
	uint8_t SubType;
	uint16_t Length;
};
static_assert(sizeof(EFI_DEVICE_PATH_PROTOCOL) == 4);

constexpr uint8_t MEDIA_DEVICE_PATH = 0x04;
constexpr uint8_t MEDIA_VENDOR_DP = 0x03;
constexpr uint8_t END_DEVICE_PATH_TYPE = 0x7f;
constexpr uint8_t END_ENTIRE_DEVICE_PATH_SUBTYPE = 0xff;

struct VENDOR_DEVICE_PATH {
	EFI_DEVICE_PATH_PROTOCOL Header;
	EFI_GUID Guid;
};
static_assert(sizeof(VENDOR_DEVICE_PATH) == 20);
