#pragma once

#include "efi/uefi/base.h"

constexpr EFI_GUID EFI_PCI_IO_PROTOCOL_GUID = guid("4cf5b200-68b8-4ca5-9eec-b23e3f50029a");

enum EFI_PCI_IO_PROTOCOL_WIDTH : uint32_t {
	EfiPciIoWidthUint16 = 1,
};

struct EFI_PCI_IO_PROTOCOL {
	using CONFIG = EFI_STATUS(EFI_PCI_IO_PROTOCOL *, EFI_PCI_IO_PROTOCOL_WIDTH, uint32_t offset,
	                          UINTN count, void *buffer);
	void *unused_1[6];
	struct {
		CONFIG *Read;
		CONFIG *Write;
	} Pci;
	void *unused_2[6];
	EFI_STATUS (*GetLocation)(EFI_PCI_IO_PROTOCOL *, UINTN *, UINTN *, UINTN *, UINTN *);
};
ASSERT_ARM_LAYOUT(offsetof(EFI_PCI_IO_PROTOCOL, Pci) == 24);
ASSERT_ARM_LAYOUT(offsetof(EFI_PCI_IO_PROTOCOL, GetLocation) == 56);
