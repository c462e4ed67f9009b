#include "tests/support/handover.h"

#include <libfdt.h>

std::vector<region> parse_regions(const bytes &map, uint32_t descriptor_size)
{
	std::vector<region> regions;
	for (size_t at = 0; at < map.size(); at += descriptor_size)
		regions.push_back({le32_at(map, at), le64_at(map, at + 8), le64_at(map, at + 24),
		                   le64_at(map, at + 32), le64_at(map, at + 16)});
	return regions;
}

handover::handover(const memory &ram, uint32_t r2)
	: tree(ram.read(r2, __builtin_bswap32(ram.word(r2 + 4)))),
	  chosen(properties_of(tree, "/chosen")), ram_(ram)
{
}

uint64_t handover::number(const std::string &name, size_t size) const
{
	if (!chosen.contains(name) || chosen.at(name).size() != size)
		throw std::runtime_error(name + " is missing, or has the wrong size");

	uint64_t value = 0;
	for (const char byte : chosen.at(name))
		value = value << 8 | static_cast<uint8_t>(byte);
	return value;
}

int handover::reservations() const
{
	return fdt_num_mem_rsv(tree.data());
}

std::vector<region> handover::memory_map() const
{
	return parse_regions(
		ram_.read(number("orvex,uefi-mmap-start", 8), number("orvex,uefi-mmap-size", 4)),
		number("orvex,uefi-mmap-desc-size", 4));
}

std::vector<region> handover::runtime_regions() const
{
	std::vector<region> regions = memory_map();
	std::erase_if(regions, [](const region &r) { return !(r.attributes & region::runtime); });
	return regions;
}

bytes handover::initrd() const
{
	const uint64_t start = number("orvex,initrd-start", 8);
	return ram_.read(start, number("orvex,initrd-end", 8) - start);
}

uint32_t handover::table(const bytes &guid) const
{
	const uint64_t system_table = number("orvex,uefi-system-table", 8);
	if (ram_.read(system_table, 8) != "IBI SYST") throw std::runtime_error("no system table there");

	// Real firmware has turned this pointer into a virtual one, by the map that it was given.
	uint64_t entries = ram_.word(system_table + 68);
	for (const region &r : runtime_regions()) {
		if (entries - r.virtual_start < r.size()) {
			entries += r.start - r.virtual_start;
			break;
		}
	}

	for (uint64_t i = 0; i < ram_.word(system_table + 64); ++i)
		if (ram_.read(entries + 20 * i, 16) == guid) return ram_.word(entries + 20 * i + 16);
	return 0;
}
