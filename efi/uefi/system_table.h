// The system table and what hangs from it: services, console and configuration tables.
#pragma once

#include "efi/uefi/base.h"

struct EFI_TABLE_HEADER {
	uint64_t Signature;
	uint32_t Revision;
	uint32_t HeaderSize;
	uint32_t CRC32;
	uint32_t Reserved;
};

enum EFI_ALLOCATE_TYPE : uint32_t {
	AllocateMaxAddress = 1,
	AllocateAddress = 2,
};

enum EFI_TIMER_DELAY : uint32_t {
	TimerRelative = 2,
};

enum EFI_LOCATE_SEARCH_TYPE : uint32_t {
	ByProtocol = 2,
};

constexpr uint32_t EVT_TIMER = 0x80000000;

struct EFI_BOOT_SERVICES {
	EFI_TABLE_HEADER Hdr;
	void *unused_1[2];
	EFI_STATUS (*AllocatePages)(EFI_ALLOCATE_TYPE, EFI_MEMORY_TYPE, UINTN, EFI_PHYSICAL_ADDRESS *);
	EFI_STATUS (*FreePages)(EFI_PHYSICAL_ADDRESS, UINTN);
	EFI_STATUS (*GetMemoryMap)(UINTN *, EFI_MEMORY_DESCRIPTOR *, UINTN *, UINTN *, uint32_t *);
	EFI_STATUS (*AllocatePool)(EFI_MEMORY_TYPE, UINTN, void **);
	EFI_STATUS (*FreePool)(void *);
	EFI_STATUS (*CreateEvent)(uint32_t, UINTN, void (*)(EFI_EVENT, void *), void *, EFI_EVENT *);
	EFI_STATUS (*SetTimer)(EFI_EVENT, EFI_TIMER_DELAY, uint64_t);
	EFI_STATUS (*WaitForEvent)(UINTN, const EFI_EVENT *, UINTN *);
	void *unused_2[1];
	EFI_STATUS (*CloseEvent)(EFI_EVENT);
	void *unused_3[4];
	EFI_STATUS (*HandleProtocol)(EFI_HANDLE, const EFI_GUID *, void **);
	void *unused_4[2];
	EFI_STATUS (*LocateHandle)(EFI_LOCATE_SEARCH_TYPE, const EFI_GUID *, void *, UINTN *, void **);
	EFI_STATUS (*LocateDevicePath)(const EFI_GUID *, const EFI_DEVICE_PATH_PROTOCOL **, void **);
	EFI_STATUS (*InstallConfigurationTable)(const EFI_GUID *, void *);
	void *unused_5[4];
	EFI_STATUS (*ExitBootServices)(EFI_HANDLE, UINTN);
	void *unused_6[1];
	EFI_STATUS (*Stall)(UINTN);
	void *unused_7[2];
	EFI_STATUS (*DisconnectController)(EFI_HANDLE, EFI_HANDLE, EFI_HANDLE);
	void *unused_8[5];
	EFI_STATUS (*LocateProtocol)(const EFI_GUID *, void *, void **);
};
ASSERT_ARM_LAYOUT(offsetof(EFI_BOOT_SERVICES, AllocatePages) == 32);
ASSERT_ARM_LAYOUT(offsetof(EFI_BOOT_SERVICES, CloseEvent) == 68);
ASSERT_ARM_LAYOUT(offsetof(EFI_BOOT_SERVICES, HandleProtocol) == 88);
ASSERT_ARM_LAYOUT(offsetof(EFI_BOOT_SERVICES, LocateHandle) == 100);
ASSERT_ARM_LAYOUT(offsetof(EFI_BOOT_SERVICES, ExitBootServices) == 128);
ASSERT_ARM_LAYOUT(offsetof(EFI_BOOT_SERVICES, Stall) == 136);
ASSERT_ARM_LAYOUT(offsetof(EFI_BOOT_SERVICES, DisconnectController) == 148);
ASSERT_ARM_LAYOUT(offsetof(EFI_BOOT_SERVICES, LocateProtocol) == 172);

constexpr EFI_GUID EFI_GLOBAL_VARIABLE = guid("8be4df61-93ca-11d2-aa0d-00e098032b8c");
constexpr uint32_t EFI_VARIABLE_NON_VOLATILE = 1 << 0;

struct EFI_RUNTIME_SERVICES {
	EFI_TABLE_HEADER Hdr;
	void *unused_1[4];
	EFI_STATUS (*SetVirtualAddressMap)(UINTN, UINTN, uint32_t, EFI_MEMORY_DESCRIPTOR *);
	void *unused_2[1];
	EFI_STATUS (*GetVariable)(const CHAR16 *, const EFI_GUID *, uint32_t *, UINTN *, void *);
};
ASSERT_ARM_LAYOUT(offsetof(EFI_RUNTIME_SERVICES, SetVirtualAddressMap) == 40);
ASSERT_ARM_LAYOUT(offsetof(EFI_RUNTIME_SERVICES, GetVariable) == 48);

struct EFI_INPUT_KEY {
	uint16_t ScanCode;
	CHAR16 UnicodeChar;
};

struct EFI_SIMPLE_TEXT_INPUT_PROTOCOL {
	void *unused[1];
	EFI_STATUS (*ReadKeyStroke)(EFI_SIMPLE_TEXT_INPUT_PROTOCOL *, EFI_INPUT_KEY *);
	EFI_EVENT WaitForKey;
};
ASSERT_ARM_LAYOUT(offsetof(EFI_SIMPLE_TEXT_INPUT_PROTOCOL, WaitForKey) == 8);

struct EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL {
	void *unused[1];
	EFI_STATUS (*OutputString)(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *, const CHAR16 *);
};
ASSERT_ARM_LAYOUT(offsetof(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL, OutputString) == 4);

struct EFI_CONFIGURATION_TABLE {
	EFI_GUID VendorGuid;
	void *VendorTable;
};
ASSERT_ARM_LAYOUT(sizeof(EFI_CONFIGURATION_TABLE) == 20);

constexpr uint64_t EFI_SYSTEM_TABLE_SIGNATURE = 0x5453595320494249; // "IBI SYST"

struct EFI_SYSTEM_TABLE {
	EFI_TABLE_HEADER Hdr;
	const CHAR16 *FirmwareVendor;
	uint32_t FirmwareRevision;
	EFI_HANDLE ConsoleInHandle;
	EFI_SIMPLE_TEXT_INPUT_PROTOCOL *ConIn;
	EFI_HANDLE ConsoleOutHandle;
	EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *ConOut;
	EFI_HANDLE StandardErrorHandle;
	EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *StdErr;
	EFI_RUNTIME_SERVICES *RuntimeServices;
	EFI_BOOT_SERVICES *BootServices;
	UINTN NumberOfTableEntries;
	EFI_CONFIGURATION_TABLE *ConfigurationTable;
};
ASSERT_ARM_LAYOUT(sizeof(EFI_SYSTEM_TABLE) == 72 && offsetof(EFI_SYSTEM_TABLE, ConOut) == 44);

constexpr EFI_GUID EFI_DTB_TABLE_GUID = guid("b1b621d5-f19c-41a5-830b-d9152c69aae0");

constexpr EFI_GUID EFI_PROPERTIES_TABLE_GUID = guid("880aaca3-4adc-4a04-9079-b747340825e5");
constexpr uint64_t EFI_PROPERTIES_RUNTIME_MEMORY_PROTECTION_NON_EXECUTABLE_PE_DATA = 1 << 0;

struct EFI_PROPERTIES_TABLE {
	uint32_t Version;
	uint32_t Length;
	uint64_t MemoryProtectionAttribute;
};
static_assert(offsetof(EFI_PROPERTIES_TABLE, MemoryProtectionAttribute) == 8);

constexpr EFI_GUID EFI_RT_PROPERTIES_TABLE_GUID = guid("eb66918a-7eef-402a-842e-931d21c38ae9");
constexpr uint32_t EFI_RT_SUPPORTED_SET_VIRTUAL_ADDRESS_MAP = 1 << 7;

struct EFI_RT_PROPERTIES_TABLE {
	uint16_t Version;
	uint16_t Length;
	uint32_t RuntimeServicesSupported;
};
static_assert(offsetof(EFI_RT_PROPERTIES_TABLE, RuntimeServicesSupported) == 4);
