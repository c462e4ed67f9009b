/*
 * Builds small device trees, flattens them and checks which address is chosen as the start of RAM.
 * The candidate stands if some memory range holds it; otherwise the lowest range wins, rounded up
 * to 2 MiB. The candidate is also the answer when no usable range is left.
 */
#include "boot/ram_base.h"
#include "tests/support/tree.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t candidate = 0x48000000;

// The node is taken by value, so the shared "low" node stays as it is for the other cases.
node with(node base, const std::string &name, const bytes &value)
{
	base.values[name] = value;
	return base;
}

// One cell for an address and one for a size, so that a range is a pair of 32-bit numbers.
node narrow(std::vector<node> children)
{
	return root_node(1, 1, std::move(children));
}

} // namespace

TEST(ram_base, is_the_candidate_without_a_tree)
{
	EXPECT_EQ(select_ram_base(candidate, nullptr), candidate);
	// The pointer is set, but these words don't begin with a flattened tree's magic number, so
	// they count as no tree.
	EXPECT_EQ(select_ram_base(candidate, le_words({5, 0x54410001}).data()), candidate);
}

TEST(ram_base, is_the_candidate_inside_any_memory_and_else_the_lowest_memory)
{
	const node low = memory_node({0x10000000, 0x1000});
	// A range's end is exclusive: 0x40000000 + 0x8000000 is the candidate itself, which is thus
	// outside. Rounding must not wrap: 0xffe00001 would go up to 2^32, so that range is passed
	// over.
	const struct {
		const char *name;
		node root;
		uint32_t base;
	} cases[] = {
		{"no memory", narrow({{"cpus"}}), candidate},
		{"inside a later range", narrow({low, memory_node({candidate, 1})}), candidate},
		{"at a range's end", narrow({memory_node({0x40000000, 0x8000000})}), 0x40000000},
		{"rounded up", narrow({memory_node({0x48100000, 0x8000000})}), 0x48200000},
		{"lowest of all",
	     narrow({memory_node({0x60000000, 1}), {"bus", {}, {memory_node({0x70000000, 1, 0, 1})}}}),
	     0},
		{"empty and half entries", narrow({memory_node({0, 0, 0x20000000, 1, 0})}), 0x20000000},
		{"not memory",
	     narrow(
			 {with(low, "device_type", text_value("memory2")), {"x", {{"reg", be_cells({0, 1})}}}}),
	     candidate},
		{"usable memory first",
	     narrow({with(low, "orvex,usable-memory", be_cells({0x20000000, 1}))}), 0x20000000},
		{"usable memory empty", narrow({with(low, "orvex,usable-memory", "")}), candidate},
		{"above 4 GiB", root_node(2, 2, {memory_node({1, 0, 0, 1, 0, 0x20000000, 0, 1})}),
	     0x20000000},
		{"4 GiB long", root_node(1, 2, {memory_node({0, 1, 0})}), candidate},
		{"2^64 long", root_node(1, 2, {memory_node({0x1000, 0xffffffff, 0xffffffff})}), candidate},
		{"past 4 GiB", narrow({memory_node({0x40000000, 0xf0000000})}), candidate},
		{"the last boundary", narrow({memory_node({0xffe00000, 1})}), 0xffe00000},
		{"above the last boundary", narrow({memory_node({0xffe00001, 1})}), candidate},
		{"default cell counts", {"", {{"#size-cells", "\2"}}, {low}}, 0x10000000},
		{"three address cells", root_node(3, 1, {memory_node({0, 0, 0, 1})}), candidate},
		{"no size cells", root_node(1, 0, {low}), candidate},
	};
	for (const auto &[name, root, base] : cases)
		EXPECT_EQ(hex(select_ram_base(candidate, flatten(root).data())), hex(base)) << name;
}
