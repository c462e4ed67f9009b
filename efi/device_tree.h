// The device tree that the kernel is handed.
#pragma once

#include "efi/memory_map.h"
#include "efi/pages.h"

// The firmware's own tree, or null when it has no valid one. tree_size is written only with a tree.
const void *tree_from_config_table(uint32_t *tree_size);

// What the kernel's tree is made from.
struct tree_contents {
	uint64_t initrd_addr = 0;
	uint64_t initrd_size = 0; // 0 when there is none
	const char *cmdline = nullptr;
	const void *tree_addr = nullptr; // the tree to start from; null for an empty one
	uint32_t tree_size = 0;          // how much of it there is; 0 when not known
};

// A packed tree in pages of its own, with placeholders where the memory map will be described.
result<page_block> build_kernel_tree(const tree_contents &contents);

// Overwrites the placeholders. It needs no room and calls no firmware.
EFI_STATUS write_memory_map_to_tree(void *new_tree, const memory_map &map);

uint32_t tree_total_size(const void *tree);
