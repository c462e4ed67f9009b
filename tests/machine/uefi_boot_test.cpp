// Boots under real firmware, and what the kernel finds afterwards.
#include "tests/machine/qemu.h"
#include "tests/support/handover.h"

#include <gmock/gmock.h>
#include <thread>

using namespace testing;

namespace {

// Packed at the first call and then shared, so the tests that boot it compare RAM with the same
// kernel.
const boot_image &image()
{
	static const boot_image packed(sample_kernel(300000));
	return packed;
}

// The firmware's variables are opened as a snapshot, so what a boot writes to them doesn't reach
// the installed file or the next test.
void start_edk2(qemu &machine, const std::string &options, arguments devices)
{
	const std::string flash = "if=pflash,format=raw,file=/usr/share/AAVMF/AAVMF32_";
	devices.insert(devices.end(), {"-drive", flash + "CODE.fd,readonly=on", "-drive",
	                               flash + "VARS.fd,snapshot=on", "-kernel",
	                               machine.file("image", image().file), "-append", options});
	machine.start(false, devices);
}

// Files for the boot volume go into the machine's folder "volume" first.
void start_u_boot(qemu &machine, bool in_hyp_mode)
{
	machine.file("volume/image.efi", image().file);
	machine.start(
		in_hyp_mode,
		{"-bios", u_boot_path, "-device", "virtio-blk-device,drive=volume", "-drive",
	     "if=none,id=volume,format=raw,readonly=on,file=fat:" + machine.folder / "volume"});
	// A key stops the countdown to U-Boot's automatic boot; commands may be sent once its prompt
	// has appeared.
	machine.serial->wait_for("Hit any key");
	machine.serial->send("\n");
	machine.serial->wait_for("=> ");
}

// The commands go out as one line, so the next prompt appears only after bootefi has come back.
// U-Boot reads the addresses as hexadecimal. The options must not hold a semicolon, which would
// end setenv early.
void run_from_u_boot(qemu &machine, const std::string &options)
{
	machine.serial->send("virtio scan; load virtio 0:1 48000000 image.efi; setenv bootargs " +
	                     options + "; bootefi 48000000\n");
}

// The stub's lines, less the one that depends on where the firmware's free memory starts.
std::vector<std::string> stub_lines(const std::string &output)
{
	const std::string prefix = "EFI stub: ";
	std::vector<std::string> lines;
	for (size_t at = output.find(prefix); at != std::string::npos; at = output.find(prefix, at)) {
		// Moving past the prefix lets the next search find a later line and not this one again.
		// The text is taken up to the carriage return; without one, the length is so large that
		// substr takes all that remains.
		at += prefix.size();
		lines.push_back(output.substr(at, output.find('\r', at) - at));
		if (lines.back().starts_with("Free memory starts at")) lines.pop_back();
	}
	return lines;
}

// The whole span must fit into a single region, so two adjoining ones that share it don't count.
// An end equal to the region's end is still inside.
bool lies_in_loader_data(const handover &kernel, uint64_t start, uint64_t size)
{
	return std::ranges::any_of(kernel.memory_map(), [=](const region &r) {
		return r.type == region::loader_data && r.start <= start &&
		       start + size <= r.start + r.size();
	});
}

// Waits for the kernel, and checks what every UEFI boot leaves it.
handover await_handover(qemu &machine, const std::string &mode, const std::string &bootargs)
{
	// RAM may be read for the handover only after this, when the kernel has reported and the stub
	// has finished. The r2 of the report is where the device tree lies.
	const kernel_report entry = machine.await_kernel(image().kernel);
	handover kernel(machine.ram, entry.r2);

	EXPECT_EQ(entry.mode, mode);
	EXPECT_EQ(entry.r1, 0xffffffff);
	// The kernel stands 0x8000 above a 2 MiB boundary, and the memory kept for it begins 0x5000
	// lower. Entered at 0x40208000, it needs loader data from 0x40203000 up to 0x42203000.
	EXPECT_EQ(entry.address % 0x200000, 0x8000U);
	EXPECT_TRUE(lies_in_loader_data(kernel, entry.address - 0x5000, 32 << 20));
	EXPECT_TRUE(lies_in_loader_data(kernel, entry.r2, 2 << 20));
	EXPECT_EQ(kernel.chosen.at("bootargs"), text_value(bootargs));
	EXPECT_EQ(kernel.reservations(), 0);
	EXPECT_EQ(kernel.number("orvex,uefi-mmap-desc-ver", 4), 1U);
	EXPECT_EQ(machine.ram.read(kernel.table(mem_reserve_guid), 16), bytes(16, '\0'));

	const bytes state = machine.ram.read(kernel.table(cpu_state_guid), 16);
	// The table holds two pairs of words, eight bytes apart: a processor status, whose low five
	// bits are the mode (0x1a for HYP, 0x13 for SVC), and a system control register, whose bit 0
	// is the MMU.
	for (const size_t moment : {0, 8}) {
		EXPECT_EQ(le32_at(state, moment) & 0x1f, mode == "HYP" ? 0x1aU : 0x13U);
		EXPECT_EQ(le32_at(state, moment + 4) & 1, 1U) << "the firmware's MMU was on";
	}

	const bool is_physical = bootargs.find("novamap") != std::string::npos;
	// Virtual addresses are handed out from here upwards, so "next" is the end of the region
	// before.
	uint64_t next = 0x20000000;
	// Without this, an empty list would pass, as the loop would check nothing.
	EXPECT_THAT(kernel.runtime_regions(), Not(IsEmpty()));
	for (const region &r : kernel.runtime_regions()) {
		if (is_physical) {
			EXPECT_EQ(r.virtual_start, r.start);
			continue;
		}
		// A region may start up to 2 MiB and 64 KiB past the previous end, which leaves room for
		// alignment, but it must not overlap what came before.
		EXPECT_THAT(r.virtual_start, AllOf(Ge(next), Lt(next + 0x210000)));
		// The offset within 64 KiB is kept: a region at physical 0x5fe51000 may go to 0x20001000,
		// but not to 0x20000000.
		EXPECT_EQ(r.virtual_start % 0x10000, r.start % 0x10000);
		next = r.virtual_start + r.size();
	}
	return kernel;
}

// A bridge in slot 5, with a device behind it whose driver has the bridge master the bus.
const arguments bridged_rng{"-device", "pcie-root-port,id=bridge,addr=5", "-device",
                            "virtio-rng-pci,bus=bridge"};

bool bridge_masters_the_bus(qemu &machine)
{
	// Configuration space gives a slot 32 KiB, so slot 5 starts 0x28000 into it, and the command
	// register is at offset 4: 0x3f028004. Bit 2 of it, tested below, enables bus mastering.
	constexpr uint32_t command_register = 0x3f000000 + (5 << 15) + 4;
	return machine.read_word(command_register) & 4;
}

// Walks a TCG 2 log to its last byte, and returns how many events follow its header.
int count_events(const bytes &log)
{
	const auto half_word = [&](size_t at) { return le32_at(log, at) & 0xffff; };
	// The header lists the algorithms in pairs of half words, identifier and digest size. Events
	// name just the identifier, so their digests can't be stepped over without this map.
	std::map<uint32_t, uint32_t> digest_sizes;
	for (uint32_t i = 0; i < le32_at(log, 56); ++i)
		digest_sizes[half_word(60 + 4 * i)] = half_word(62 + 4 * i);

	int events = 0;
	// The header is itself an event in the old format: 32 bytes, the last four of which give the
	// length of the data that follows.
	size_t at = 32 + le32_at(log, 28);
	for (; at < log.size(); ++events) {
		uint32_t digests = le32_at(log, at + 8);
		// Skips the register, the type and the digest count, then each digest with its identifier.
		// An algorithm that the header doesn't list makes at() throw.
		for (at += 12; digests--;)
			at += 2 + digest_sizes.at(half_word(at));
		at += 4 + le32_at(log, at);
	}
	// A wrong length anywhere would carry the walk past the end, so landing exactly on it vouches
	// for the sizes read on the way.
	EXPECT_EQ(at, log.size());
	return events;
}

} // namespace

TEST(edk2, leaves_the_kernel_an_initrd_a_display_and_a_seed)
{
	const bytes initrd = filler(1234567);
	qemu machine;
	arguments devices{"-initrd", machine.file("initrd", initrd), "-device", "ramfb"};
	devices.insert(devices.end(), bridged_rng.begin(), bridged_rng.end());
	start_edk2(machine, "video=efifb:1024x768 root=\"a b\"", devices);
	// The firmware adds " initrd=initrd" to the options when it is given an initrd, so the kernel
	// sees more than was passed in.
	const handover kernel =
		await_handover(machine, "SVC", "video=efifb:1024x768 root=\"a b\" initrd=initrd");

	// The list must match in full and in order, so an additional warning from the stub fails the
	// test as well.
	EXPECT_THAT(stub_lines(machine.serial->output()),
	            ElementsAre("Entering in SVC mode with MMU enabled", "Booting Orvex Kernel...",
	                        "Using DTB from configuration table",
	                        "Loaded initrd from ORVEX_EFI_INITRD_MEDIA_GUID device path",
	                        "Exiting boot services..."));
	EXPECT_TRUE(kernel.initrd() == initrd);
	EXPECT_TRUE(bridge_masters_the_bus(machine));

	// The firmware starts in 800x600.
	const bytes display = machine.ram.read(kernel.table(display_guid), 64);
	// Width, height and depth. The 4096 below is the length of a line: 1024 pixels of 4 bytes.
	EXPECT_EQ(display.substr(18, 6), le16(1024) + le16(768) + le16(32));
	EXPECT_EQ(display.substr(36, 4), le16(4096) + "\x08\x10");
	EXPECT_NO_THROW(machine.ram.at(le32_at(display, 24), le32_at(display, 28)));

	// A length word and then 32 bytes. Random ones are almost sure to hold more than 16 different
	// values, whereas a buffer left blank holds one.
	const bytes seed = machine.ram.read(kernel.table(seed_guid), 36);
	EXPECT_EQ(le32_at(seed, 0), 32U);
	EXPECT_GT(std::set(seed.begin() + 4, seed.end()).size(), 16U);
	EXPECT_EQ(kernel.table(tpm_log_guid), 0U);
}

TEST(edk2, obeys_the_options_and_describes_no_display_that_only_blits)
{
	// Each option must undo something that the test above found: the stub's messages, the initrd,
	// the virtual addresses and the bridge's mastering of the bus.
	const std::string options = "quiet noinitrd efi=novamap,disable_early_pci_dma";
	qemu machine;
	// The initrd is offered all the same, so its absence from the tree is due to noinitrd.
	arguments devices{"-initrd", machine.file("initrd", "disk"), "-device", "virtio-gpu-pci"};
	devices.insert(devices.end(), bridged_rng.begin(), bridged_rng.end());
	start_edk2(machine, options, devices);
	const handover kernel = await_handover(machine, "SVC", options + " initrd=initrd");

	EXPECT_THAT(stub_lines(machine.serial->output()),
	            ElementsAre("Entering in SVC mode with MMU enabled"));
	EXPECT_FALSE(kernel.chosen.contains("orvex,initrd-start"));
	EXPECT_EQ(kernel.table(display_guid), 0U);
	EXPECT_FALSE(bridge_masters_the_bus(machine));
}

TEST(edk2, leaves_the_kernel_a_whole_tpm_log)
{
	qemu machine;
	const std::string socket = machine.folder / "tpm.socket";
	process tpm({"swtpm", "socket", "--tpm2", "--tpmstate", "dir=" + machine.folder / "", "--ctrl",
	             "type=unixio,path=" + socket});
	// QEMU connects to the socket as it starts, so the socket has to exist by then. The wait ends
	// after 3000 * 10 ms, or 30 seconds.
	for (int tries = 0; !std::filesystem::exists(socket) && tries < 3000; ++tries)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	start_edk2(machine, "x",
	           {"-chardev", "socket,id=tpm,path=" + socket, "-tpmdev",
	            "emulator,id=tpm,chardev=tpm", "-device", "tpm-tis-device,tpmdev=tpm"});
	const uint32_t table = await_handover(machine, "SVC", "x").table(tpm_log_guid);

	// The table starts with the log's length; the version is the byte at 8, and the log itself
	// follows at 9.
	EXPECT_EQ(machine.ram.read(table + 8, 1), "\2");
	EXPECT_GT(count_events(machine.ram.read(table + 9, machine.ram.word(table))), 5);
}

class u_boot : public TestWithParam<std::string> {};

TEST_P(u_boot, boots_with_its_own_tree)
{
	qemu machine;
	start_u_boot(machine, GetParam() == "HYP");
	run_from_u_boot(machine, "console=ttyAMA0");
	await_handover(machine, GetParam(), "console=ttyAMA0");

	EXPECT_THAT(stub_lines(machine.serial->output()),
	            ElementsAre("Entering in " + GetParam() + " mode with MMU enabled",
	                        "Booting Orvex Kernel...", "Using DTB from configuration table",
	                        "Exiting boot services..."));
}

TEST_P(u_boot, gets_control_back_after_a_bad_tree_file_and_then_boots_with_a_good_one)
{
	// The large property marks this tree: finding it after the boot proves that the kernel got the
	// file and not the firmware's own tree.
	const bytes tree = flatten({"", {{"filler", filler(9000)}}}, 3);
	qemu machine;
	machine.file("volume/boot/good.dtb", tree);
	// The header still states the full size, which the 1000 bytes of the file fall short of.
	machine.file("volume/cut.dtb", tree.substr(0, 1000));
	start_u_boot(machine, GetParam() == "HYP");

	// With "quiet" just the entry line and the errors remain. Both failures and the boot share one
	// U-Boot session, so a failed attempt must leave the firmware able to load and start the image
	// again.
	run_from_u_boot(machine, "quiet dtb=missing.dtb");
	EXPECT_THAT(stub_lines(machine.serial->wait_for("=> ")),
	            ElementsAre(_, "ERROR: Failed to open file: missing.dtb",
	                        "ERROR: Failed to load device tree!"));

	run_from_u_boot(machine, "quiet dtb=cut.dtb");
	EXPECT_THAT(stub_lines(machine.serial->wait_for("=> ")),
	            ElementsAre(_, "ERROR: Truncated device tree! foo!",
	                        "ERROR: Unable to construct new device tree.",
	                        "ERROR: Failed to update FDT and exit boot services"));

	const std::string options = "efi=novamap dtb=/boot/good.dtb";
	run_from_u_boot(machine, options);
	EXPECT_TRUE(
		properties_of(await_handover(machine, GetParam(), options).tree, "/").at("filler") ==
		filler(9000));
}

// Each test runs once per mode, and the parameter serves as the mode to start in, the mode
// expected in the report and the end of the test's name.
INSTANTIATE_TEST_SUITE_P(mode, u_boot, Values("SVC", "HYP"),
                         [](const auto &mode) { return mode.param; });
