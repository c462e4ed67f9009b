// Where things are put: the kernel, pages in general, and the runtime regions.
#include "tests/emulated/firmware.h"

#include <gmock/gmock.h>

using namespace testing;

namespace {

constexpr uint32_t mib = 1 << 20;
constexpr uint32_t pages_per_mib = 256;

region free_region(uint64_t start, uint64_t pages, uint64_t attributes = 0)
{
	return {region::conventional, start, pages, attributes};
}

region runtime_region(uint64_t start, uint64_t pages)
{
	return {region::runtime_data, start, pages, region::runtime};
}

std::vector<uint64_t> virtual_starts(const std::vector<region> &regions)
{
	std::vector<uint64_t> starts;
	starts.reserve(regions.size());
	for (const region &r : regions)
		starts.push_back(r.virtual_start);
	return starts;
}

bytes properties_table(uint64_t protection)
{
	return le_words({0x10000, 16}) + le64(protection);
}

const bytes properties_guid = guid_bytes("880aaca3-4adc-4a04-9079-b747340825e5");
const bytes rt_properties_guid = guid_bytes("eb66918a-7eef-402a-842e-931d21c38ae9");

} // namespace

TEST(placement, keeps_32_mib_of_the_first_block_and_gives_the_rest_back)
{
	const std::pair<uint32_t, uint32_t> cases[] = {
		{0x42000000, 0x42000000}, {0x42001000, 0x42000000}, {0x42003000, 0x42000000},
		{0x42004000, 0x42200000}, {0x42100000, 0x42200000},
	};
	for (const auto &[start, base] : cases) {
		SCOPED_TRACE("free from " + hex(start));
		firmware uefi;
		uefi.regions = {free_region(start, 34 * pages_per_mib), free_region(0x4f000000, 512)};
		uefi.set_options(u"efi=debug");
		uefi.boot();

		EXPECT_EQ(uefi.cpu.pc(), base + 0x8000);
		const std::set kept(uefi.pages.begin(), uefi.pages.lower_bound(0x4f000000));
		EXPECT_EQ(kept.size(), 32 * pages_per_mib);
		EXPECT_EQ(*kept.begin(), base + 0x3000);
		EXPECT_EQ(*kept.rbegin(), base + 32 * mib + 0x2000);

		const std::string moved = "EFI stub: Free memory starts at 0x" + hex(start) +
		                          ", setting kernel_base to 0x" + hex(base) + "\n";
		EXPECT_THAT(uefi.console,
		            HasSubstr("Kernel...\n" + (base > start ? moved : "") +
		                      "EFI stub: DEBUG: image addr == 0x" + hex(base + 0x8000) +
		                      ", reserve_addr == 0x" + hex(base + 0x3000) + "\n"));
	}
}

TEST(placement, passes_over_ranges_that_will_not_do)
{
	firmware uefi;
	uefi.regions = {
		free_region(0x142000000, 64 * pages_per_mib),         // above 4 GiB
		free_region(0xff000000, 64 * pages_per_mib),          // across 4 GiB
		free_region(0x41000000, 34 * pages_per_mib - 1),      // too small
		free_region(0x43200000, 34 * pages_per_mib, 1 << 20), // can be unplugged
		{3, 0x45400000, 34 * pages_per_mib},                  // in use
		free_region(0x47600000, 34 * pages_per_mib),          // refused, below
		free_region(0x4a000000, 64 * pages_per_mib),
	};
	uefi.fail("AllocatePages", 1);
	uefi.boot();
	EXPECT_EQ(hex(uefi.cpu.pc()), "4a008000");
}

TEST(pages, move_image_to_prefers_its_address_and_falls_back_on_the_first_fit)
{
	const struct {
		std::vector<uint32_t>
			arguments; // image size, allocation size, preferred, alignment, lowest
		uint32_t status;
		uint32_t address = 0;
	} cases[] = {
		{{5, 4097, 0x42000000, 0, 0}, success, 0x42000000},
		{{5, 4097, 0x1000, 16, 0x41000001}, success, 0x41001000},
		{{5, 4097, 0x1000, 2 * mib, 0x41000001}, success, 0x41200000},
		{{5, 4097, 0x1000, 0, 0x4ffff000}, not_found},
		{{5, 0xfffff001, 0x42000000, 0, 0}, out_of_resources},
		{{0, 5, 0x42000000, 0, 0}, invalid_parameter},
		{{6, 5, 0x42000000, 0, 0}, invalid_parameter},
	};
	for (auto [arguments, status, address] : cases) {
		firmware uefi;
		const uint32_t old_address = uefi.place("image");
		const uint32_t variable = uefi.cpu.ram.base;
		uefi.cpu.ram.set_word(variable, old_address);
		arguments.insert(arguments.begin(), variable);

		EXPECT_EQ(uefi.call("move_image_to", arguments), status);
		EXPECT_EQ(uefi.cpu.ram.word(variable), status ? old_address : address);
		EXPECT_EQ(uefi.cpu.ram.read(uefi.cpu.ram.word(variable), 5), "image");
		EXPECT_EQ(uefi.pages.size(), status ? 0 : 2);
		EXPECT_THAT(uefi.pool, IsEmpty());
		EXPECT_EQ(uefi.console,
		          status == success || status == invalid_parameter
		              ? ""
		              : "EFI stub: ERROR: Failed to allocate usable memory for kernel.\n");
	}
}

TEST(memory_map, is_read_into_a_buffer_with_eight_slots_to_spare)
{
	const struct {
		uint32_t descriptors;
		uint32_t descriptor_size;
		uint32_t buffer_size;
	} cases[] = {{24, 40, 1280}, {25, 40, 1320}, {50, 40, 2320}, {50, 48, 2784}};

	for (const auto &[descriptors, descriptor_size, buffer_size] : cases) {
		firmware uefi;
		uefi.descriptor_size = descriptor_size;
		uefi.regions.pop_back();
		uefi.regions.insert(uefi.regions.begin(), descriptors - 2, {0, 0x1000, 1});
		const handover kernel = uefi.boot();

		EXPECT_EQ(kernel.memory_map(), uefi.regions);
		EXPECT_EQ(uefi.pool.at(kernel.number("orvex,uefi-mmap-start", 8)).size, buffer_size);
		EXPECT_THAT(uefi.virtual_map, Optional(IsEmpty()));
	}
}

TEST(runtime_map, gives_the_regions_their_addresses_as_the_policy_says)
{
	// The last but one is small, but its offset carries it across a 64 KiB boundary.
	const std::vector<uint64_t> physical{0x1003000, 0x1110000, 0x1200000, 0x1610000,
	                                     0x1a00000, 0x1c0f000, 0x1d00000};
	const std::vector<uint64_t> packed{0x20003000, 0x20010000, 0x20200000, 0x20600000,
	                                   0x20a00000, 0x20c0f000, 0x20c20000};
	const std::vector<uint64_t> zeros(physical.size());
	const struct {
		const char *name;
		std::function<void(firmware &)> prepare;
		std::vector<uint64_t> addresses;
		bool firmware_is_told;
	} cases[] = {
		{"by default", [](firmware &) {}, packed, true},
		{"48-byte descriptors", [](firmware &f) { f.descriptor_size = 48; }, packed, true},
		{"novamap", [](firmware &f) { f.set_options(u"efi=novamap"); }, physical, false},
		{"split regions", [](firmware &f) { f.add_table(properties_guid, properties_table(1)); },
	     physical, true},
		{"whole regions", [](firmware &f) { f.add_table(properties_guid, properties_table(2)); },
	     packed, true},
		{"not offered",
	     [](firmware &f) {
			 f.add_table(rt_properties_guid, le_words({0x80001, 0x3f7f}));
		 },
	     physical, false},
		{"offered",
	     [](firmware &f) {
			 f.add_table(rt_properties_guid, le_words({0x80001, 0x80}));
		 },
	     packed, true},
		{"refused", [](firmware &f) { f.fail("SetVirtualAddressMap", 1); }, zeros, false},
	};
	for (const auto &[name, prepare, addresses, firmware_is_told] : cases) {
		SCOPED_TRACE(name);
		firmware uefi;
		uefi.regions = {runtime_region(physical[0], 3),   runtime_region(physical[1], 16),
		                free_region(0x41000000, 0x4000),  runtime_region(physical[2], 1024),
		                runtime_region(physical[3], 513), runtime_region(physical[4], 512),
		                runtime_region(physical[5], 2),   runtime_region(physical[6], 1)};
		uefi.regions[2].virtual_start = 0x77;
		prepare(uefi);
		const handover kernel = uefi.boot();

		EXPECT_EQ(virtual_starts(kernel.runtime_regions()), addresses);
		EXPECT_EQ(kernel.memory_map()[2], uefi.regions[2]);
		EXPECT_EQ(uefi.virtual_map,
		          firmware_is_told ? std::optional(kernel.runtime_regions()) : std::nullopt);
	}
}

TEST(runtime_map, is_made_anew_for_the_second_attempt_to_exit)
{
	firmware uefi;
	uefi.stale_exits = 1;
	const handover kernel = uefi.boot();

	EXPECT_EQ(uefi.count("ExitBootServices"), 2);
	EXPECT_THAT(virtual_starts(kernel.runtime_regions()), ElementsAre(0x20003000, 0x20010000));
	EXPECT_EQ(uefi.virtual_map, kernel.runtime_regions());
}

TEST(runtime_map, has_a_random_base_in_a_build_that_allows_it)
{
	const struct {
		uint32_t random;
		uint32_t status;
		uint64_t protection;
		uint64_t base;
	} cases[] = {
		{0, success, 0, 0x20000000},          {0x80000000, success, 0, 0x5f800000},
		{0xffffffff, success, 0, 0x9effffff}, {0xffffffff, device_error, 0, 0x20000000},
		{0xffffffff, success, 1, 0x20000000},
	};
	for (const auto &row : cases) {
		firmware uefi;
		uefi.cpu.ram.write(uefi.cpu.address_of("opt_nokaslr"), bytes(1, '\0'));
		uefi.add_table(properties_guid, properties_table(row.protection));
		uefi.add_rng();
		uefi.services["GetRNG"] = [&] {
			uefi.cpu.ram.set_word(uefi.cpu.argument(3), row.random);
			return row.status;
		};
		uefi.boot();
		EXPECT_EQ(uefi.cpu.ram.read(uefi.cpu.address_of("runtime_va_base"), 8), le64(row.base));
	}
}
