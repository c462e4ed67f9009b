#include "boot/ram_base.h"

#include "boot/layout.h"
#include "lib/arithmetic.h"
#include "lib/tree_walk.h"

#include <algorithm>
#include <libfdt.h>
#include <span>
#include <string_view>

namespace {

using cells = std::span<const fdt32_t>;

// A node at a time, because the caches are still off and the answer is mostly in the first few.
bool is_walkable(const void *tree, int node)
{
	return tags_lead_forward(tree, node, FDT_BEGIN_NODE);
}

// The whole cells of a property. They have no data() when the property is missing.
cells cells_of(const void *tree, int node, const char *name)
{
	int length = 0;
	const void *value = fdt_getprop(tree, node, name, &length);
	if (!value || length < 0) return {};
	return {static_cast<const fdt32_t *>(value), length / sizeof(fdt32_t)};
}

uint64_t number_in(cells high_first)
{
	uint64_t number = 0;
	for (const fdt32_t &cell : high_first)
		number = number << 32 | fdt32_ld(&cell);
	return number;
}

uint32_t read_root_cell_count(const void *tree, const char *name)
{
	const int root = fdt_path_offset(tree, "/");
	const cells value = root < 0 ? cells{} : cells_of(tree, root, name);
	return value.empty() ? 1 : fdt32_ld(value.data());
}

bool is_supported_cell_count(uint32_t count)
{
	return count == 1 || count == 2;
}

bool is_memory_node(const void *tree, int node)
{
	int length = 0;
	const auto *type = static_cast<const char *>(fdt_getprop(tree, node, "device_type", &length));
	return type && length > 0 && std::string_view(type, strnlen(type, length)) == "memory";
}

cells range_list_of(const void *tree, int node)
{
	const cells usable = cells_of(tree, node, "orvex,usable-memory");
	return usable.data() ? usable : cells_of(tree, node, "reg");
}

} // namespace

uint32_t select_ram_base(uint32_t candidate, const void *boot_params)
{
	const void *tree = boot_params;
	if (!tree || fdt_magic(tree) != FDT_MAGIC) return candidate;
	if (!is_walkable(tree, 0)) return candidate;

	const uint32_t address_cells = read_root_cell_count(tree, "#address-cells");
	const uint32_t size_cells = read_root_cell_count(tree, "#size-cells");
	if (!is_supported_cell_count(address_cells) || !is_supported_cell_count(size_cells))
		return candidate;
	const uint32_t entry_cells = address_cells + size_cells;

	uint32_t lowest = UINT32_MAX;
	for (int node = fdt_next_node(tree, -1, nullptr); node >= 0 && is_walkable(tree, node);
	     node = fdt_next_node(tree, node, nullptr)) {
		if (!is_memory_node(tree, node)) continue;

		for (cells list = range_list_of(tree, node); list.size() >= entry_cells;
		     list = list.subspan(entry_cells)) {
			const uint64_t start = number_in(list.first(address_cells));
			const uint64_t size = number_in(list.subspan(address_cells, size_cells));
			if (size == 0 || start > UINT32_MAX) continue;
			if (start <= candidate && candidate - start < size) return candidate;
			lowest = std::min(lowest, static_cast<uint32_t>(start));
		}
	}

	// Without any range, or without a boundary between it and 4 GiB, the guess is all there is.
	constexpr uint32_t last_boundary = align_down(UINT32_MAX, ram_base_align);
	return lowest > last_boundary ? candidate : align_up(lowest, ram_base_align);
}
