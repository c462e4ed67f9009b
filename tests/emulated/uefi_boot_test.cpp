// Boots that succeed: the processor, the hand-over and the kernel's device tree.
#include "tests/emulated/firmware.h"

#include <gmock/gmock.h>

using namespace testing;

TEST(uefi_boot, a_bare_firmware_gives_an_empty_tree_and_two_tables)
{
	firmware uefi;
	const handover kernel = uefi.boot();

	EXPECT_EQ(uefi.console, "EFI stub: Entering in SVC mode with MMU enabled\n"
	                        "EFI stub: Booting Orvex Kernel...\n"
	                        "EFI stub: Generating empty DTB\n"
	                        "EFI stub: Exiting boot services...\n");
	EXPECT_EQ(properties_of(kernel.tree, "/"), root_node(2, 2, {}).values);
	EXPECT_THAT(kernel.chosen, SizeIs(5));
	EXPECT_EQ(kernel.number("orvex,uefi-system-table", 8), uefi.system_table);
	EXPECT_EQ(kernel.number("orvex,uefi-mmap-desc-ver", 4), 1U);
	// These are the memory reservations, checked next, and the record of the processor state.
	EXPECT_THAT(uefi.tables, SizeIs(2));
	EXPECT_EQ(uefi.table_contents(mem_reserve_guid, region::loader_data), bytes(16, '\0'));
}

TEST(uefi_boot, the_firmwares_tree_is_kept_but_for_its_reservations_and_what_is_ours_to_say)
{
	// The boot must replace the stale map size and leave the property it does not know.
	const node chosen{
		"chosen", {{"bootargs", text_value("old")}, {"orvex,uefi-mmap-size", "x"}, {"other", "y"}}};
	const node ram = memory_node({1, 2});
	// It differs from the real GUID in the last byte only, so a comparison that stops short of 16
	// bytes would pick a tree without the memory node.
	const bytes decoy_guid = tree_guid.substr(0, 15) + '\0'; // the firmware lists it first

	// Empty options leave the firmware's own bootargs in place. Others replace them, converted
	// from UTF-16 and cut at the newline.
	for (const auto &[options, bootargs] :
	     {std::pair{u"", "old"}, {u"quiet \"é\"\nx", "quiet \"é\""}}) {
		firmware uefi;
		uefi.add_table(decoy_guid, flatten(root_node(1, 1, {})));
		// The 3 asks for three reservations in the firmware's tree, none of which may reach the
		// kernel's.
		uefi.add_table(tree_guid, flatten(root_node(1, 1, {ram, chosen}), 3));
		uefi.set_options(options);
		const handover kernel = uefi.boot();

		EXPECT_EQ(kernel.reservations(), 0);
		EXPECT_EQ(properties_of(kernel.tree, "/memory"), ram.values);
		EXPECT_EQ(kernel.chosen.at("other"), "y");
		EXPECT_EQ(kernel.chosen.at("bootargs"), text_value(bootargs));
		EXPECT_EQ(kernel.memory_map().size(), uefi.regions.size());
		EXPECT_LT(kernel.tree.size(), 1024U);
	}
}

TEST(uefi_boot, only_a_processor_with_lpae_passes)
{
	for (uint32_t vmsa = 3; vmsa < 10; ++vmsa) {
		firmware uefi;
		uefi.cpu.system_registers["MMFR0"] = 0x10201100 | vmsa;
		// The start gives no status when the kernel is entered, so the negation means that it
		// booted. The low four bits of MMFR0 must be 5, 6 or 7.
		EXPECT_EQ(!uefi.start(), vmsa >= 5 && vmsa <= 7) << vmsa;
	}
}

TEST(uefi_boot, the_processor_state_is_recorded_before_and_after)
{
	firmware uefi;
	uefi.cpu.set_cpsr(0x53);
	uefi.cpu.system_registers["SCTLR"] = 0x00c50078;
	// Changes the processor state in the middle of the boot, so that the two halves of the record
	// differ: the first must be taken before this call and the second after it.
	uefi.services["SetVirtualAddressMap"] = [&] {
		uefi.cpu.set_cpsr(0xd3);
		uefi.cpu.system_registers["SCTLR"] |= 0x1000;
		return success;
	};
	uefi.boot();

	const bytes state = uefi.table_contents(cpu_state_guid, region::loader_data);
	EXPECT_THAT(uefi.console, StartsWith("EFI stub: Entering in SVC mode with MMU disabled\n"));
	// Words 0 and 1 are CPSR and SCTLR before, words 2 and 3 the same after. 0x00c50078 | 0x1000
	// gives 0x00c51078.
	EXPECT_THAT((std::array{le32_at(state, 0) & 0xff, le32_at(state, 4), le32_at(state, 8) & 0xff,
	                        le32_at(state, 12)}),
	            ElementsAre(0x53, 0x00c50078, 0xd3, 0x00c51078));
}

TEST(uefi_reentry, cleans_the_hand_over_code_the_tree_and_its_data_under_the_firmwares_mapping)
{
	firmware uefi;
	// 3000 bytes spread the tree over many cache lines, so cleaning just its start would be
	// noticed.
	uefi.add_table(tree_guid, flatten({"", {{"filler", filler(3000)}}}));
	const handover kernel = uefi.boot();

	const auto cleaning = [](uint32_t start, uint32_t end) {
		return HasSubstr(flush_trace(start, end));
	};
	const emulator &cpu = uefi.cpu;
	EXPECT_THAT(
		cpu.trace_text(),
		AllOf(cleaning(cpu.address_of("cpu_cache_dispatch"), cpu.address_of("handover_end")),
	          cleaning(cpu.reg(2), cpu.reg(2) + kernel.tree.size()),
	          cleaning(cpu.address_of("data_start"), cpu.address_of("stack_top") + 0x10000),
	          Not(HasSubstr("TTBR0"))));
	// These routines still run once the caches are off, so the 64-byte line holding the start of
	// each must be in memory by then.
	for (const char *routine : {"v7_caches_disable", "hand_over", "jump_to_kernel", "uefi_reentry"})
		EXPECT_THAT(cpu.trace, Contains("DCCIMVAC=" + hex(cpu.address_of(routine) & ~63)));
	EXPECT_EQ(cpu.cpsr() & 0xff, 0x13U) << "the firmware's masks stay";
}

TEST(uefi_reentry, builds_its_own_mapping_inside_the_reservation_when_the_mmu_is_off)
{
	firmware uefi;
	uefi.cpu.system_registers["SCTLR"] = 0x00c50078;
	uefi.boot();

	EXPECT_THAT(uefi.cpu.trace, Contains("TTBR0=41004000").Times(1));
	// With the MMU and data cache off the tree was written straight to memory, so there is nothing
	// to clean.
	EXPECT_THAT(uefi.cpu.trace, Not(Contains("DCCIMVAC=" + hex(uefi.cpu.reg(2)))));
}

TEST(uefi_reentry, stays_in_hyp_mode_and_takes_its_exceptions_in_arm_state)
{
	firmware uefi;
	uefi.cpu.poses_as_hyp = true;
	uefi.cpu.system_registers["HSCTLR"] = 0x70c5183d;
	uefi.boot();

	const std::string vectors = hex(uefi.cpu.address_of("hyp_handover_vectors"));
	// Clearing bit 30 turns 70c5183d into 30c5183d, and exceptions are then taken in ARM state. At
	// the end bits 0 and 2 go as well, the MMU and the data cache, which gives 30c51838.
	EXPECT_THAT(uefi.cpu.trace_text(), AllOf(HasSubstr("HSCTLR=30c5183d HVBAR=" + vectors + " isb"),
	                                         EndsWith("HSCTLR? HSCTLR=30c51838 isb")));
}
