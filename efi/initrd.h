// The initial RAM disk, which an earlier loader offers on a device path agreed for the purpose.
#pragma once

#include "efi/pages.h"

// The kernel can reach the disk only below this address.
uint32_t initrd_limit_for(uint32_t kernel_destination);

// Nothing on offer is no failure: it gives an address and a size of 0.
result<loaded_data> load_initrd_by_device_path(uint32_t hard_limit);
