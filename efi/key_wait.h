#pragma once

#include "efi/uefi/system_table.h"

// Reads the next key, or answers EFI_TIMEOUT. EFI_UNSUPPORTED when there is no console input.
EFI_STATUS wait_for_key_or_timeout(uint32_t microseconds, EFI_INPUT_KEY *key);
