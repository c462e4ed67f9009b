/*
 * Runs the self-extracting image without any UEFI firmware and checks the state in which it enters
 * the kernel or halts. Most tests load an image into an emulator, prepare registers and a device
 * tree, run from the load address, and then compare registers, memory and the trace of cache and
 * system register operations. Expected addresses are computed from the image's own symbols, so
 * they follow its layout. The tests at the end call single routines directly, without the startup
 * code that would have prepared the image's data.
 */
#include "tests/emulated/emulator.h"
#include "tests/support/tree.h"

#include <gmock/gmock.h>

using testing::EndsWith;
using testing::HasSubstr;

namespace {

constexpr uint32_t far_away = 0x44000000;
constexpr uint32_t destination = 0x40008000;
constexpr uint32_t machine_type = 0x1234;

void start_at(emulator &cpu, uint32_t address, uint32_t boot_params = 0)
{
	cpu.set_reg(1, machine_type);
	cpu.set_reg(2, boot_params);
	ASSERT_FALSE(cpu.run(address));
}

// The mask and 0xd3 mean supervisor mode in ARM state with IRQ and FIQ masked. Bits 0 and 2 of
// SCTLR are the MMU and the data cache, and both must be off on entry.
void expect_kernel_entered(const emulator &cpu, uint32_t at, const bytes &kernel, uint32_t r2 = 0)
{
	ASSERT_EQ(hex(cpu.pc()), hex(at)) << cpu.console;
	EXPECT_TRUE(cpu.ram.read(at, kernel.size()) == kernel);
	EXPECT_EQ(cpu.reg(0), 0U);
	EXPECT_EQ(cpu.reg(1), machine_type);
	EXPECT_EQ(cpu.reg(2), r2);
	EXPECT_EQ(cpu.cpsr() & 0xff, 0xd3U);
	EXPECT_EQ(cpu.system_registers.at("SCTLR") & 5, 0U);
}

std::string halt_text(const std::string &message)
{
	return "\n\n" + message + "\n\n -- System halted";
}

} // namespace

TEST(plain_boot, enters_the_kernel_in_supervisor_mode_from_every_mode)
{
	// These are user, FIQ, IRQ, supervisor, abort, undefined and system mode. User mode cannot
	// change its own mode, so it alone needs the supervisor call counted below.
	for (const uint32_t mode : {0x10, 0x11, 0x12, 0x13, 0x17, 0x1b, 0x1f}) {
		SCOPED_TRACE("mode " + hex(mode));
		emulator cpu;
		cpu.load(small_image(), far_away);
		cpu.set_cpsr(mode);
		start_at(cpu, far_away, 0x40000100);

		expect_kernel_entered(cpu, destination, small_image().kernel, 0x40000100);
		EXPECT_EQ(std::ranges::count(cpu.trace, "svc=123456,17"), mode == 0x10 ? 1 : 0);
		EXPECT_EQ(cpu.console, "Uncompressing Orvex... done, booting the kernel.\n");
		// Everything taken from the heap has been given back: no live blocks, and the cursor is
		// again at the heap's start, right above the stack.
		EXPECT_EQ(cpu.ram.word(cpu.address_of("heap_live_count")), 0U);
		EXPECT_EQ(cpu.ram.word(cpu.address_of("heap_cursor")), cpu.address_of("stack_top"));
	}
}

// Only RAM is mapped, so a read at a link-time address faults, unless the image does run at 0.
TEST(plain_boot, reads_a_tree_and_adjusts_its_table_wherever_it_runs)
{
	// The tree's memory starts at address + 0x2100000, which is not a multiple of 2 MiB. Rounded
	// up it is 0x2200000, and the kernel goes 0x8000 above that, hence the 0x2208000 below.
	for (const uint32_t address : {0x40000000U, 0x80000000U, 0U}) {
		SCOPED_TRACE("at " + hex(address));
		const boot_image &image = small_image();
		const uint32_t tree = address + 0x6000000;
		emulator cpu(address);
		cpu.load(image, address);
		cpu.ram.write(tree,
		              flatten(root_node(1, 1, {memory_node({address + 0x2100000, 0x1000000})})));
		int guard_reads = 0;
		// Counts reads of the stack guard at the address where the image really runs, which shows
		// that the protected code finds it through the adjusted table.
		cpu.on_read = [&, guard = cpu.address_of("__stack_chk_guard")](uint32_t from, uint32_t) {
			guard_reads += from == guard;
		};
		start_at(cpu, address, tree);

		expect_kernel_entered(cpu, address + 0x2208000, image.kernel, tree);
		EXPECT_GT(guard_reads, 0);
		// Each word of the table must have grown by the load address exactly once; at address 0 it
		// stays as it was in the file.
		for (uint32_t word = image["got_start"]; word < image["got_end"]; word += 4)
			EXPECT_EQ(cpu.ram.word(address + word), le32_at(image.file, word) + address);
	}
}

TEST(plain_boot, moves_and_defers_its_caches_exactly_when_it_is_in_the_way)
{
	const boot_image image(branch_to_self + filler(0x2ffc));
	const uint32_t kernel_end = destination + image.kernel.size();
	// Here the 0x10000 bytes of heap above the stack end at 0x40004000, where the page directory
	// begins, so one word higher is an overlap.
	const uint32_t just_below = destination - 0x14000 - image["stack_top"];
	// At this address fixup_and_decompress lies exactly at the kernel's end, so the code from
	// there on is not overwritten, while one word lower it would be.
	const uint32_t just_above = kernel_end - image["fixup_and_decompress"];
	const uint32_t at_the_limit = destination - (image["bss_end"] + 0x104000 - 8);

	const struct {
		uint32_t address;
		bool moves;
		bool defers;
	} cases[] = {
		{at_the_limit, false, false}, {at_the_limit + 4, false, true},
		{just_below, false, true},    {just_below + 4, true, true},
		{destination, true, false},   {just_above - 4, true, false},
		{just_above, false, false},
	};
	for (const auto &[address, moves, defers] : cases) {
		SCOPED_TRACE("at " + hex(address));
		// RAM starts lower than usual because the lowest load addresses are below 0x40000000. The
		// tree still names 0x40000000, so the destination does not change.
		emulator cpu(0x38000000);
		cpu.load(image, address);
		cpu.ram.write(0x47000000, flatten(root_node(1, 1, {memory_node({0x40000000, 0x8000000})})));

		// Deferred, the page directory is written after the data below the stack has been cleared.
		bool cleared_before_caches = false;
		// The word at destination - 4 is the last entry of the page directory. When it is written,
		// a word below the stack pointer tells whether the data has been cleared yet.
		cpu.on_write = [&](uint32_t to, uint32_t) {
			if (to == destination - 4)
				cleared_before_caches = cpu.ram.word(cpu.reg(13) - 0x1100) == 0;
		};
		start_at(cpu, address, 0x47000000);

		expect_kernel_entered(cpu, destination, image.kernel, 0x47000000);
		EXPECT_EQ(cleared_before_caches, defers);
		EXPECT_EQ(std::ranges::count(cpu.trace, "TTBR0=40004000"), 1);

		// The copy starts at the first 256-byte boundary more than 0x800 above the kernel: an end
		// of 0x4000b000 gives 0x4000b900. It is taken from placement_restart rounded down to 32
		// bytes, so that rounding enters the distance too.
		const uint32_t target = (kernel_end + 0x900) & ~0xff;
		const uint32_t moved_by = moves ? target - (cpu.address_of("placement_restart") & ~31) : 0;
		EXPECT_EQ(hex(cpu.reg(13)), hex(cpu.address_of("stack_top") + moved_by));

		// A copy made with the caches on is cleaned from its first line to the last of its stack.
		const uint32_t stack_top = cpu.reg(13);
		// With the caches deferred the copy goes straight to memory and needs no cleaning, so the
		// count is 1 only for a move with the caches on.
		EXPECT_EQ(std::ranges::count(cpu.trace, "DCCIMVAC=" + hex(target)), moves && !defers);
		if (moves && !defers) {
			EXPECT_THAT(cpu.trace_text(), HasSubstr(flush_trace(target, stack_top)));
		}

		// The data is cleaned where it has come to lie.
		const uint32_t data = cpu.address_of("data_start") + moved_by;
		EXPECT_THAT(cpu.trace_text(), HasSubstr(flush_trace(data, stack_top + 0x10000)));
	}
}

TEST(plain_boot, cleans_the_whole_kernel_and_its_own_data_and_then_turns_the_caches_off)
{
	emulator cpu;
	cpu.load(small_image(), far_away);
	start_at(cpu, far_away);

	const std::string kernel = flush_trace(destination, destination + small_image().kernel.size());
	const std::string data =
		flush_trace(cpu.address_of("data_start"), cpu.address_of("stack_top") + 0x10000);
	// The cleaning must come before the write to SCTLR, or what is still in the cache would not be
	// in memory for the kernel. In c55078 bits 0 and 2 are clear, while bit 12, the instruction
	// cache, stays set.
	EXPECT_THAT(cpu.trace_text(), EndsWith(kernel + " " + data +
	                                       " MIDR? SCTLR? SCTLR=c55078 TLBIALL BPIALL DSB ISB"));
}

TEST(plain_boot, halts_with_its_message_on_a_bad_stream)
{
	const boot_image &good = small_image();
	const auto with_stream = [&](const bytes &stream) {
		boot_image image = good;
		image.file.replace(good["compressed_kernel"], stream.size(), stream);
		return image;
	};
	// Works on a copy, so each case starts from the good image.
	const auto with_bit_flipped = [&](uint32_t offset) {
		boot_image image = good;
		image.file[offset] ^= 1;
		return image;
	};
	// Lowers the table's pointer to the end of the payload by 100, so the decoder runs out of
	// input. The search starts at got_start so as not to hit an equal word earlier in the image.
	boot_image cut = good;
	cut.file.replace(cut.file.find(le32(good["payload_end"]), good["got_start"]), 4,
	                 le32(good["payload_end"] - 100));

	const std::string corrupt = "XZ-compressed data is corrupt";
	const std::string settings =
		"Input was encoded with settings that are not supported by this XZ decoder";
	const std::pair<boot_image, std::string> cases[] = {
		{with_bit_flipped(good["compressed_kernel"]),
	     "Input is not in the XZ format (wrong magic bytes)"},
		{with_bit_flipped(good["compressed_kernel"] + 200), corrupt},
		{with_bit_flipped(good["payload_size_trailer"] - 25), corrupt}, // the CRC of the data
		{cut, corrupt},
		{with_stream(xz_stream(branch_to_self, "crc64", "arm")), settings},
		{with_stream(xz_stream(branch_to_self, "crc32", "x86")), settings},
	};
	for (const auto &[image, message] : cases) {
		emulator cpu;
		cpu.load(image, far_away);
		start_at(cpu, far_away);
		EXPECT_EQ(cpu.console, "Uncompressing Orvex..." + halt_text(message));
		// The processor stopped inside the image instead of reaching the kernel, with r0 still
		// pointing at the message.
		EXPECT_GT(cpu.pc(), far_away);
		EXPECT_EQ(cpu.ram.read(cpu.reg(0), message.size() + 1), message + '\0');
	}
}

TEST(plain_boot, halts_when_the_heap_is_too_small)
{
	emulator cpu;
	boot_image image = small_image();
	// The routine is called without the startup code, so the table is adjusted by hand and the
	// heap's count is cleared below.
	for (uint32_t word = image["got_start"]; word < image["got_end"]; word += 4)
		image.file.replace(word, 4, le32(le32_at(image.file, word) + far_away));
	cpu.load(image, far_away);
	cpu.ram.write(cpu.address_of("heap_live_count"), le64(0));

	// The heap between the second and third arguments is 0x4000 bytes, a quarter of the usual
	// 0x10000. The routine halts instead of returning, and the call throws.
	EXPECT_THROW(cpu.call("unpack_kernel_image", {destination, 0x41000000, 0x41004000, 0}),
	             std::runtime_error);
	EXPECT_THAT(cpu.console, EndsWith(halt_text("XZ decompressor ran out of memory")));
}

TEST(halt, reporters_work_before_the_fixup)
{
	const std::pair<std::string, std::string> cases[] = {
		{"__aeabi_uidiv", "Attempting division by 0!"},
		{"__stack_chk_fail", "stack-protector: Kernel stack is corrupted\n"},
		{"report_buffer_overflow", "detected buffer overflow"},
	};
	for (const auto &[routine, message] : cases) {
		emulator cpu;
		cpu.load(small_image(), far_away);
		// The table still holds link-time addresses here, so a reporter that went through it would
		// not find its message.
		EXPECT_FALSE(cpu.run(cpu.address_of(routine)));
		EXPECT_EQ(cpu.console, halt_text(message));
	}
}

TEST(hyp_stub, cleans_up_hyp_mode_and_touches_the_gic_only_as_far_as_it_answers)
{
	// The top four bits of the features tell whether the GIC has system registers. A read of 2 is
	// written back as 2 | 9 = b, and b read again has bit 0 set, so ICH_HCR follows. In the last
	// case 8 is read back with bit 0 clear, and the code stops there.
	const struct {
		uint32_t features;
		std::vector<uint32_t> hsre_reads;
		std::string gic;
	} cases[] = {
		{0x00011011, {}, ""},
		{0x10011011, {0x2, 0xb}, " ICC_HSRE? ICC_HSRE=b isb ICC_HSRE? ICH_HCR"},
		{0x10011011, {0x0, 0x8}, " ICC_HSRE? ICC_HSRE=9 isb ICC_HSRE?"},
	};
	for (const auto &[features, hsre_reads, gic] : cases) {
		emulator cpu;
		cpu.load(small_image(), far_away);
		cpu.poses_as_hyp = true;
		// Of HDCR only the low five bits survive: 0xfe6 & 0x1f = 6.
		cpu.system_registers.insert({{"PFR1", features}, {"HDCR", 0xfe6}, {"MPIDR", 0x80000001}});
		cpu.system_registers["SCTLR"] = 0x00dd01d8;
		cpu.next_reads["ICC_HSRE"] = hsre_reads;
		cpu.call("hyp_resident_init");

		EXPECT_EQ(cpu.trace_text(), "HVBAR=" + hex(cpu.address_of("hyp_resident_vectors")) +
		                                " HCR HCPTR HSTR HSCTLR HDCR? HDCR=6 SCTLR? SCTLR=c50078"
		                                " MIDR? VPIDR=412fc0f1 MPIDR? VMPIDR=80000001 PFR1?" +
		                                gic);
	}
}
