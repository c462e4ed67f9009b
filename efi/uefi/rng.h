#pragma once

#include "efi/uefi/base.h"

constexpr EFI_GUID EFI_RNG_PROTOCOL_GUID = guid("3152bca5-eade-433d-862e-c01cdc291f44");
constexpr EFI_GUID EFI_RNG_ALGORITHM_RAW = guid("e43176d7-b6e8-4827-b784-7ffdc4b68561");

struct EFI_RNG_PROTOCOL {
	void *unused[1];
	EFI_STATUS (*GetRNG)(EFI_RNG_PROTOCOL *, const EFI_GUID *, UINTN, void *);
};
ASSERT_ARM_LAYOUT(offsetof(EFI_RNG_PROTOCOL, GetRNG) == 4);
