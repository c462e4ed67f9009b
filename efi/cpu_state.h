// Whether the kernel can run on this processor, and the state in which the firmware left it.
#pragma once

#include "efi/uefi/base.h"

// Installs the table for the kernel. On a failure it has logged the cause and left nothing behind.
EFI_STATUS check_cpu_and_record_entry_state();

// Completes the table. It calls no firmware, since boot services are gone by then.
void record_exit_cpu_state();
