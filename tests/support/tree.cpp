#include "tests/support/tree.h"

#include <libfdt.h>

namespace {

int checked(int answer)
{
	if (answer < 0) throw std::runtime_error(fdt_strerror(answer));
	return answer;
}

void write_node(void *tree, const node &source)
{
	checked(fdt_begin_node(tree, source.name.c_str()));
	for (const auto &[name, value] : source.values)
		checked(fdt_property(tree, name.c_str(), value.data(), static_cast<int>(value.size())));
	for (const node &child : source.children)
		write_node(tree, child);
	checked(fdt_end_node(tree));
}

} // namespace

bytes text_value(const std::string &text)
{
	return text + '\0';
}

node memory_node(std::initializer_list<uint32_t> reg)
{
	return {"memory", {{"device_type", text_value("memory")}, {"reg", be_cells(reg)}}};
}

node root_node(uint32_t address_cells, uint32_t size_cells, std::vector<node> children)
{
	return {
		"",
		{{"#address-cells", be_cells({address_cells})}, {"#size-cells", be_cells({size_cells})}},
		std::move(children)};
}

bytes flatten(const node &root, int reservations)
{
	bytes tree(4 << 20, '\0');
	checked(fdt_create(tree.data(), static_cast<int>(tree.size())));
	for (uint64_t entry = 0; entry < static_cast<uint64_t>(reservations); ++entry)
		checked(fdt_add_reservemap_entry(tree.data(), 0x4f000000 + entry * 0x1000, 0x1000));
	checked(fdt_finish_reservemap(tree.data()));
	write_node(tree.data(), root);
	checked(fdt_finish(tree.data()));
	return tree.substr(0, fdt_totalsize(tree.data()));
}

properties properties_of(const bytes &tree, const std::string &path)
{
	checked(fdt_check_full(tree.data(), tree.size()));

	properties found;
	int offset = 0;
	fdt_for_each_property_offset(offset, tree.data(),
	                             checked(fdt_path_offset(tree.data(), path.c_str())))
	{
		const char *name = nullptr;
		int length = 0;
		const void *value = fdt_getprop_by_offset(tree.data(), offset, &name, &length);
		found[name] = bytes(static_cast<const char *>(value), checked(length));
	}
	return found;
}
