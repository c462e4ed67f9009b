// What a kernel finds after a UEFI boot, read as a kernel would: from r2 onward.
#pragma once

#include "tests/support/tree.h"

inline const bytes cpu_state_guid = guid_bytes("ef79e4aa-3c3d-4989-b902-07a943e550d2");
inline const bytes display_guid = guid_bytes("e03fc20a-85dc-406e-b90e-4ab502371d95");
inline const bytes tpm_log_guid = guid_bytes("b7799cb0-eca2-4943-9667-1fae07b747fa");
inline const bytes seed_guid = guid_bytes("1ce1e5bc-7ceb-42f2-81e5-8aadf180f57b");
inline const bytes mem_reserve_guid = guid_bytes("888eb0c6-8ede-4ff5-a8f0-9aee5cb977c2");

// A descriptor of the UEFI memory map.
struct region {
	static constexpr uint32_t loader_data = 2;
	static constexpr uint32_t runtime_data = 6;
	static constexpr uint32_t conventional = 7;
	static constexpr uint64_t runtime = 1ULL << 63;

	uint32_t type;
	uint64_t start;
	uint64_t pages;
	uint64_t attributes = 0;
	uint64_t virtual_start = 0;

	uint64_t size() const { return pages * 4096; }
	bool operator==(const region &) const = default;
};

std::vector<region> parse_regions(const bytes &map, uint32_t descriptor_size);

class handover {
public:
	handover(const memory &ram, uint32_t r2);

	// A property of /chosen, as a big-endian number of exactly this size.
	uint64_t number(const std::string &name, size_t size) const;

	int reservations() const;
	std::vector<region> memory_map() const;
	std::vector<region> runtime_regions() const;
	bytes initrd() const;

	// The address of a configuration table, or 0.
	uint32_t table(const bytes &guid) const;

	bytes tree;
	properties chosen;

private:
	const memory &ram_;
};
