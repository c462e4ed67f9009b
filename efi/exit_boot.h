// Leaving the firmware's boot services.
#pragma once

#include "efi/device_tree.h"

// Returns the kernel's tree, which then describes the final memory map. After a success there is
// no console and nothing may be allocated or freed.
result<const void *> build_tree_and_leave_boot_services(EFI_HANDLE image_handle,
                                                        const tree_contents &contents);
