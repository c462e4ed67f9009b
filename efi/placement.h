// Reserving the memory into which the decompressor will write the kernel.
#pragma once

#include "efi/pages.h"

struct kernel_placement {
	page_block reservation; // reserve_len bytes; they hold the page directory too
	uint32_t kernel_destination = 0;
};

result<kernel_placement> place_decompressed_kernel();
