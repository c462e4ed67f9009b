#pragma once

#include "tests/support/bytes.h"

#include <map>

// What the build makes of a kernel.
struct boot_image {
	explicit boot_image(const bytes &kernel_file, uint32_t zero_init = 0);

	// The offset of a function, a label or a variable.
	uint32_t operator[](const std::string &name) const;

	bytes kernel;
	bytes file;
	std::map<std::string, uint32_t> symbols;
};

// One of the ARM programs of tests/programs.
bytes arm_program(const std::string &name);

// A stream from xz, with these options.
bytes xz_stream(const bytes &data, const std::string &check, const std::string &branch_filter);

// Real ARM code, which the benchmark takes as data and the machine tests as firmware.
inline const std::string u_boot_path = "/usr/lib/u-boot/qemu_arm/u-boot.bin";
