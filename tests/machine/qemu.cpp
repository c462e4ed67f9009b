/*
 * Runs QEMU as a child process whose RAM is a file shared with the test. A test writes its data
 * into ram, starts the machine, and then waits for the sample kernel's report on the serial line
 * before it looks at RAM again. The functions that wait or read devices use serial, which is empty
 * until start has run.
 */
#include "tests/machine/qemu.h"

#include <gtest/gtest.h>
#include <regex>

namespace {

// Both lie in the last 64 MiB of the 512 MiB that start at 0x40000000. The file has 48 MiB from
// the staging address before it would run into the bootloader.
constexpr uint32_t bootloader_address = 0x5f000000;
constexpr uint32_t staging_address = 0x5c000000;
constexpr std::chrono::seconds deadline(120);

uint32_t number(const std::string &digits)
{
	// Base 16 accepts digits with or without "0x" and stops at the first other character, such as
	// a line end.
	return std::stoul(digits, nullptr, 16);
}

} // namespace

// The folder is declared before ram and so exists when the file is made in it.
qemu::qemu() : ram(0x40000000, 512 << 20, folder / "ram") {}

void qemu::start(bool in_hyp_mode, const arguments &options, const std::string &cpu)
{
	const std::string board = std::string("virt,highmem=off,memory-backend=ram") +
	                          (in_hyp_mode ? ",virtualization=on" : "") +
	                          (cpu == "max" ? ",gic-version=3" : "");
	// The option share=on makes writes on either side visible to the other, and mon:stdio puts
	// QEMU's monitor on the serial line, which read_word needs.
	arguments command{"qemu-system-arm",
	                  "-M",
	                  board,
	                  "-cpu",
	                  cpu,
	                  "-m",
	                  "512",
	                  "-nic",
	                  "none",
	                  "-display",
	                  "none",
	                  "-serial",
	                  "mon:stdio",
	                  "-object",
	                  "memory-backend-file,id=ram,size=512M,share=on,mem-path=" + folder / "ram"};
	command.insert(command.end(), options.begin(), options.end());
	serial.emplace(command, deadline);
}

void qemu::start_bootloader(bool in_hyp_mode, const bytes &file, uint32_t address, uint32_t entry,
                            const std::vector<uint32_t> &r0_to_r2, const std::string &cpu)
{
	// These seven words replace the last seven of the bootloader's code, so their order must match
	// what it loads.
	const bytes orders = le_words({r0_to_r2.at(0), r0_to_r2.at(1), r0_to_r2.at(2), entry,
	                               staging_address, address, static_cast<uint32_t>(file.size())});
	bytes bootloader = arm_program("bootloader");
	ram.write(bootloader_address,
	          bootloader.replace(bootloader.size() - orders.size(), orders.size(), orders));
	ram.write(staging_address, file);
	start(in_hyp_mode, {"-device", "loader,cpu-num=0,addr=0x" + hex(bootloader_address)}, cpu);
}

kernel_report qemu::await_report()
{
	const std::string words = serial->wait_for("kernel: end of report");
	// The pattern spells out r0 and the MMU and cache states, so a kernel entered otherwise
	// doesn't match and ends in the exception.
	const std::regex report(
		"kernel: entered at (\\w+) in (\\w+) mode, masks (...), MMU off, data cache off\r\n"
		"kernel: r0 0x00000000, r1 (\\w+), r2 (\\w+)");
	std::smatch found;
	if (!std::regex_search(words, found, report))
		throw std::runtime_error("a wrong entry:\n" + words);
	return {number(found[1]), found[2], found[3], number(found[4]), number(found[5])};
}

kernel_report qemu::await_kernel(const bytes &kernel)
{
	kernel_report report = await_report();
	EXPECT_TRUE(ram.read(report.address, kernel.size()) == kernel) << "the kernel is damaged";
	return report;
}

uint32_t qemu::read_word(uint32_t address)
{
	// Control-A and c switch the line between serial port and monitor; sending them again
	// afterwards gives the line back to the guest.
	const std::string other_console = "\001c";
	serial->send(other_console + "xp/1wx 0x" + hex(address) + "\n" + other_console);
	// The colon tells the monitor's answer from the echo of the command, which holds the address
	// too.
	serial->wait_for(hex(address) + ": ");
	return number(serial->wait_for("\n"));
}

std::string qemu::file(const std::string &name, const bytes &contents) const
{
	std::filesystem::create_directories(std::filesystem::path(folder / name).parent_path());
	write_file(folder / name, contents);
	return folder / name;
}

bytes sample_kernel(size_t size)
{
	const bytes code = arm_program("sample_kernel");
	// The size must not be below that of the code, since the unsigned difference would wrap.
	return code + filler(size - code.size());
}
