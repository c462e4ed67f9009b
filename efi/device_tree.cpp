#include "efi/device_tree.h"

#include "efi/console.h"
#include "lib/arithmetic.h"
#include "lib/tree_walk.h"

#include <libfdt.h>

namespace {

constexpr uint32_t new_tree_size = 2_MiB;
constexpr int root_node = 0;

// Writes the properties of one node, either freely or over values of the same length.
struct node_writer {
	void *tree;
	int node;
	bool in_place = false;

	bool set(const char *name, const void *value, int length) const
	{
		return (in_place ? fdt_setprop_inplace(tree, node, name, value, length)
		                 : fdt_setprop(tree, node, name, value, length)) == 0;
	}

	bool set_u32(const char *name, uint32_t value) const
	{
		const fdt32_t cell = cpu_to_fdt32(value);
		return set(name, &cell, sizeof cell);
	}

	bool set_u64(const char *name, uint64_t value) const
	{
		const fdt64_t cells = cpu_to_fdt64(value);
		return set(name, &cells, sizeof cells);
	}
};

bool set_memory_map(const node_writer &chosen, uint64_t start, uint32_t size,
                    uint32_t descriptor_size, uint32_t descriptor_version)
{
	return chosen.set_u64("orvex,uefi-mmap-start", start) &&
	       chosen.set_u32("orvex,uefi-mmap-size", size) &&
	       chosen.set_u32("orvex,uefi-mmap-desc-size", descriptor_size) &&
	       chosen.set_u32("orvex,uefi-mmap-desc-ver", descriptor_version);
}

bool start_from_copy(void *new_tree, const void *tree, uint32_t tree_size)
{
	// A file may end inside the header, but its pages do not, so the header can be read.
	if (fdt_check_header(tree) != 0) {
		log_printf(LOG_ERROR "ERROR: Device Tree header not valid!\n");
		return false;
	}
	if (tree_size != 0 && tree_size < tree_total_size(tree)) {
		log_printf(LOG_ERROR "ERROR: Truncated device tree! foo!\n");
		return false;
	}
	return tags_lead_forward(tree, root_node, FDT_END) &&
	       fdt_open_into(tree, new_tree, new_tree_size) == 0;
}

bool start_empty(void *new_tree)
{
	if (fdt_create_empty_tree(new_tree, new_tree_size) != 0) return false;

	const node_writer root{new_tree, fdt_path_offset(new_tree, "/")};
	root.set_u32("#address-cells", 2);
	root.set_u32("#size-cells", 2);
	return true;
}

bool fill_chosen(void *new_tree, const tree_contents &contents)
{
	node_writer chosen{new_tree, fdt_subnode_offset(new_tree, root_node, "chosen")};
	if (chosen.node < 0) chosen.node = fdt_add_subnode(new_tree, root_node, "chosen");
	if (chosen.node < 0) return false;

	const char *cmdline = contents.cmdline;
	if (cmdline && *cmdline &&
	    !chosen.set("bootargs", cmdline, static_cast<int>(strlen(cmdline)) + 1))
		return false;

	if (contents.initrd_size != 0 &&
	    !(chosen.set_u64("orvex,initrd-start", contents.initrd_addr) &&
	      chosen.set_u64("orvex,initrd-end", contents.initrd_addr + contents.initrd_size)))
		return false;

	return chosen.set_u64("orvex,uefi-system-table", address_of(uefi_systab)) &&
	       set_memory_map(chosen, UINT64_MAX, UINT32_MAX, UINT32_MAX, UINT32_MAX);
}

bool construct(void *new_tree, const tree_contents &contents)
{
	if (!(contents.tree_addr ? start_from_copy(new_tree, contents.tree_addr, contents.tree_size)
	                         : start_empty(new_tree)))
		return false;

	// Under UEFI the memory map alone says what is reserved.
	for (int entry = fdt_num_mem_rsv(new_tree) - 1; entry >= 0; --entry)
		fdt_del_mem_rsv(new_tree, entry);

	if (!fill_chosen(new_tree, contents)) return false;
	fdt_pack(new_tree);
	return true;
}

} // namespace

const void *tree_from_config_table(uint32_t *tree_size)
{
	const void *tree = find_config_table(EFI_DTB_TABLE_GUID);
	if (!tree) return nullptr;

	if (fdt_check_header(tree) != 0) {
		log_printf(LOG_ERROR "ERROR: Invalid header detected on UEFI supplied FDT, ignoring ...\n");
		return nullptr;
	}
	*tree_size = tree_total_size(tree);
	return tree;
}

result<page_block> build_kernel_tree(const tree_contents &contents)
{
	auto new_tree = alloc_pages_below(new_tree_size, no_address_limit);
	if (!new_tree) {
		log_printf(LOG_ERROR "ERROR: Unable to allocate memory for new device tree.\n");
		return EFI_LOAD_ERROR;
	}
	if (!construct(new_tree->data(), contents)) {
		log_printf(LOG_ERROR "ERROR: Unable to construct new device tree.\n");
		return EFI_LOAD_ERROR;
	}
	return new_tree;
}

EFI_STATUS write_memory_map_to_tree(void *new_tree, const memory_map &map)
{
	const node_writer chosen{new_tree, fdt_path_offset(new_tree, "/chosen"), true};
	const bool written =
		chosen.node >= 0 && set_memory_map(chosen, address_of(map.descriptors), map.size,
	                                       map.descriptor_size, map.descriptor_version);
	return written ? EFI_SUCCESS : EFI_LOAD_ERROR;
}

uint32_t tree_total_size(const void *tree)
{
	return fdt_totalsize(tree);
}
