// Device trees, written down as nested values.
#pragma once

#include "tests/support/bytes.h"

#include <map>
#include <vector>

using properties = std::map<std::string, bytes>;

struct node {
	std::string name;
	properties values;
	std::vector<node> children;
};

// With its NUL.
bytes text_value(const std::string &text);

node memory_node(std::initializer_list<uint32_t> reg);
node root_node(uint32_t address_cells, uint32_t size_cells, std::vector<node> children);

bytes flatten(const node &root, int reservations = 0);

// Throws if there is no such node.
properties properties_of(const bytes &tree, const std::string &path);
