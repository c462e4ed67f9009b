// The protocols through which images and files are loaded.
#pragma once

#include "efi/uefi/system_table.h"

constexpr EFI_GUID EFI_LOADED_IMAGE_PROTOCOL_GUID = guid("5b1b31a1-9562-11d2-8e3f-00a0c969723b");

struct EFI_LOADED_IMAGE_PROTOCOL {
	uint32_t Revision;
	EFI_HANDLE ParentHandle;
	EFI_SYSTEM_TABLE *SystemTable;
	EFI_HANDLE DeviceHandle;
	EFI_DEVICE_PATH_PROTOCOL *FilePath;
	void *Reserved;
	uint32_t LoadOptionsSize;
	const void *LoadOptions;
};
ASSERT_ARM_LAYOUT(offsetof(EFI_LOADED_IMAGE_PROTOCOL, DeviceHandle) == 12);
ASSERT_ARM_LAYOUT(offsetof(EFI_LOADED_IMAGE_PROTOCOL, LoadOptions) == 28);

constexpr EFI_GUID EFI_FILE_INFO_ID = guid("09576e92-6d3f-11d2-8e39-00a0c969723b");

using EFI_TIME = std::array<uint32_t, 4>;

// The file's name follows.
struct EFI_FILE_INFO {
	uint64_t Size;
	uint64_t FileSize;
	uint64_t PhysicalSize;
	EFI_TIME CreateTime;
	EFI_TIME LastAccessTime;
	EFI_TIME ModificationTime;
	uint64_t Attribute;
};
static_assert(sizeof(EFI_FILE_INFO) == 80);

constexpr uint64_t EFI_FILE_MODE_READ = 1;

struct EFI_FILE_PROTOCOL {
	uint64_t Revision;
	EFI_STATUS (*Open)(EFI_FILE_PROTOCOL *, EFI_FILE_PROTOCOL **, CHAR16 *, uint64_t, uint64_t);
	EFI_STATUS (*Close)(EFI_FILE_PROTOCOL *);
	void *unused_1[1];
	EFI_STATUS (*Read)(EFI_FILE_PROTOCOL *, UINTN *, void *);
	void *unused_2[3];
	EFI_STATUS (*GetInfo)(EFI_FILE_PROTOCOL *, const EFI_GUID *, UINTN *, void *);
};
ASSERT_ARM_LAYOUT(offsetof(EFI_FILE_PROTOCOL, Read) == 20);
ASSERT_ARM_LAYOUT(offsetof(EFI_FILE_PROTOCOL, GetInfo) == 36);

constexpr EFI_GUID EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID =
	guid("964e5b22-6459-11d2-8e39-00a0c969723b");

struct EFI_SIMPLE_FILE_SYSTEM_PROTOCOL {
	uint64_t Revision;
	EFI_STATUS (*OpenVolume)(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *, EFI_FILE_PROTOCOL **);
};
static_assert(offsetof(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL, OpenVolume) == 8);

constexpr EFI_GUID EFI_LOAD_FILE2_PROTOCOL_GUID = guid("4006c0c1-fcb3-403e-996d-4a6c8724e06d");

struct EFI_LOAD_FILE2_PROTOCOL {
	using EFI_LOAD_FILE2 = EFI_STATUS(EFI_LOAD_FILE2_PROTOCOL *, const EFI_DEVICE_PATH_PROTOCOL *,
	                                  BOOLEAN, UINTN *, void *);
	EFI_LOAD_FILE2 *LoadFile;
};
