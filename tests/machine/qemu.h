// QEMU's virt board, with RAM that the test can read and write while it runs.
#pragma once

#include "tests/support/image.h"
#include "tests/support/process.h"

#include <optional>

// What the sample kernel says of its entry.
struct kernel_report {
	uint32_t address;
	std::string mode;
	std::string masks; // such as "-IF"
	uint32_t r1;
	uint32_t r2;
};

class qemu {
public:
	qemu();

	void start(bool in_hyp_mode, const arguments &options, const std::string &cpu = "cortex-a15");

	// Starts in a bootloader of a few instructions, which copies a file into place and jumps.
	void start_bootloader(bool in_hyp_mode, const bytes &file, uint32_t address, uint32_t entry,
	                      const std::vector<uint32_t> &r0_to_r2,
	                      const std::string &cpu = "cortex-a15");

	// Waits for the sample kernel, and checks what holds for every boot: r0 is 0, and the MMU and
	// the data cache are off.
	kernel_report await_report();

	// The same, and checks that the kernel has arrived byte for byte.
	kernel_report await_kernel(const bytes &kernel);

	// Reads from the physical address space, devices included.
	uint32_t read_word(uint32_t address);

	// Writes a file that lasts as long as the machine, and returns its path.
	std::string file(const std::string &name, const bytes &contents) const;

	const scratch_folder folder;
	const memory ram;
	std::optional<process> serial;
};

// The sample kernel, made as large as wanted by bytes that it never looks at.
bytes sample_kernel(size_t size = 100000);
