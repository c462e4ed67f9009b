// Randomness from the firmware.
#pragma once

#include "efi/uefi/base.h"

// Installs a table of fresh random bytes, followed by the seed that an earlier loader left in the
// same table. A failure leaves the earlier table as it was.
EFI_STATUS publish_rng_seed();

// Fills the buffer by the firmware's default algorithm.
EFI_STATUS rng_get_bytes(uint32_t size, void *buffer);
