// Boots without firmware, each in supervisor and in HYP mode.
#include "tests/machine/qemu.h"
#include "tests/support/tree.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t ram_start = 0x40000000;
constexpr uint32_t usual_destination = ram_start + 0x8000;
constexpr uint32_t tree_address = 0x5e000000;
constexpr uint32_t spare_address = 0x41800000;
constexpr uint32_t machine_type = 0x8e0;

class plain_boot : public testing::TestWithParam<std::string> {
protected:
	static bool in_hyp_mode() { return GetParam() == "HYP"; }

	// A tree_start of 0 means no tree.
	static void boot(const boot_image &image, uint32_t address, uint32_t tree_start,
	                 uint32_t destination, const std::string &cpu = "cortex-a15")
	{
		SCOPED_TRACE("at " + hex(address) + " on " + cpu);
		const uint32_t r2 = tree_start ? tree_address : 0;
		qemu machine;
		machine.ram.write(tree_address,
		                  flatten(root_node(1, 1, {memory_node({tree_start, 0x8000000})})));
		machine.start_bootloader(in_hyp_mode(), image.file, address, address, {7, machine_type, r2},
		                         cpu);

		const kernel_report entry = machine.await_kernel(image.kernel);
		EXPECT_EQ(hex(entry.address), hex(destination));
		EXPECT_EQ(entry.mode, GetParam());
		EXPECT_EQ(entry.masks, in_hyp_mode() ? "AIF" : "-IF");
		EXPECT_EQ(entry.r1, machine_type);
		EXPECT_EQ(entry.r2, r2);
	}
};

} // namespace

TEST_P(plain_boot, wherever_the_image_lies)
{
	const boot_image image(sample_kernel(0x30000));
	const uint32_t kernel_end = usual_destination + image.kernel.size();
	const uint32_t ending_at_fixup = (kernel_end - image["fixup_and_decompress"]) & ~31;

	for (const uint32_t address : {
			 ram_start,
			 usual_destination,
			 kernel_end - image["boot_entry"] - 64, // the kernel ends in code that has run...
			 ending_at_fixup + 32,
			 ending_at_fixup, // ...and in code that has not: the shortest move there is
			 ram_start + 0x7000000,
		 })
		boot(image, address, 0, usual_destination);
}

TEST_P(plain_boot, where_a_tree_says_that_ram_starts)
{
	const boot_image image(sample_kernel());
	boot(image, 0x42200000, 0x42100000, 0x42208000);
	boot(image, 0x44000000, ram_start, usual_destination);

	// Outside the cacheable window, and there with a section boundary in the entry code.
	boot(image, 0x58000000, ram_start, usual_destination);
	boot(image, 0x58100000 - image["fixup_and_decompress"] / 32 * 32 - 64, ram_start,
	     usual_destination);
}

TEST_P(plain_boot, on_other_processors)
{
	const boot_image image(sample_kernel());
	for (const char *cpu : {"cortex-a7", "max"})
		boot(image, ram_start, ram_start, usual_destination, cpu);
}

TEST_P(plain_boot, a_kernel_of_many_megabytes)
{
	// Above 16 MiB, so that every byte of its size counts when the image moves out of its way.
	boot(boot_image(sample_kernel(17 << 20)), ram_start + 0x10000, ram_start, usual_destination);
}

TEST_P(plain_boot, a_kernel_of_one_instruction)
{
	// It branches to the sample kernel, which it finds only from the right place.
	const boot_image image(le32(0xea000000 | (spare_address - usual_destination - 8) / 4));
	qemu machine;
	machine.ram.write(spare_address, sample_kernel());
	machine.start_bootloader(in_hyp_mode(), image.file, ram_start, ram_start, {7, machine_type, 0});

	EXPECT_EQ(machine.await_report().mode, GetParam());
	EXPECT_EQ(machine.ram.read(usual_destination, 4), image.kernel);
}

// No firmware at hand leaves its MMU off, so the bootloader plays the EFI stub's last act.
TEST_P(plain_boot, uefi_reentry_with_the_mmu_off)
{
	constexpr uint32_t address = 0x5a001000;
	constexpr uint32_t destination = 0x41208000;
	const boot_image image(sample_kernel());
	const bytes tree = flatten(root_node(1, 1, {}));
	qemu machine;
	machine.ram.write(tree_address, tree);
	machine.start_bootloader(in_hyp_mode(), image.file, address, address + image["uefi_reentry"],
	                         {destination, tree_address, static_cast<uint32_t>(tree.size())});

	const kernel_report entry = machine.await_kernel(image.kernel);
	EXPECT_EQ(entry.address, destination);
	EXPECT_EQ(entry.mode, GetParam());
	EXPECT_EQ(entry.masks, in_hyp_mode() ? "AIF" : "---");
	EXPECT_EQ(entry.r1, 0xffffffff);
	EXPECT_EQ(entry.r2, tree_address);
	EXPECT_EQ(machine.ram.word(destination - 0x4000), 0xc12U) << "it built its own page directory";
}

INSTANTIATE_TEST_SUITE_P(mode, plain_boot, testing::Values("SVC", "HYP"),
                         [](const auto &mode) { return mode.param; });

TEST(hyp_stub, lifts_traps_refuses_an_unknown_call_and_jumps)
{
	constexpr uint32_t address = 0x44000000;
	constexpr uint32_t caller = 0x45000000;
	const boot_image image(filler(4));
	qemu machine;
	machine.ram.write(caller, arm_program("hypercaller"));
	machine.ram.write(spare_address, sample_kernel());
	machine.start_bootloader(
		true, image.file, address, caller,
		{address + image["hyp_resident_init"], address + image["hyp_call_jump"], spare_address});

	const kernel_report entry = machine.await_report();
	EXPECT_EQ(entry.mode, "HYP");
	EXPECT_EQ(hex(machine.ram.word(entry.r2) & 0xff0ffff0), "410fc0f0") << "a Cortex-A15";
	EXPECT_EQ(hex(machine.ram.word(entry.r2 + 4)), "badca11");
}
