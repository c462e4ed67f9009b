// All that the EFI stub sees of the decompressor.
#pragma once

#include "boot/layout.h"

extern "C" {

// Must be called before the first call of libfdt, which cannot find its stack guard otherwise.
void bind_stack_guard();

// Unpacks the kernel at its destination and enters it with the tree. Boot services must be gone,
// and the page_directory_size bytes below the destination must be ours as well.
[[noreturn]] void uefi_reentry(uint32_t kernel_destination, const void *tree, uint32_t tree_size);
}
