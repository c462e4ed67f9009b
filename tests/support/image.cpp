#include "tests/support/image.h"

#include "tests/support/process.h"

#include <sstream>

boot_image::boot_image(const bytes &kernel_file, uint32_t zero_init) : kernel(kernel_file)
{
	const scratch_folder folder;
	write_file(folder / "kernel", kernel);
	output_of({PROJECT_FOLDER "/scripts/pack-image", folder / "kernel", folder / "image",
	           std::to_string(zero_init), folder / "elf"});
	file = read_file(folder / "image");

	// Each line is "00001000 T name", and a C++ function's parameters follow its name.
	std::istringstream listing(output_of({"arm-none-eabi-nm", "--demangle", folder / "elf"}));
	for (std::string line; std::getline(listing, line);)
		symbols[line.substr(11, line.find('(') - 11)] = std::stoul(line, nullptr, 16);
}

uint32_t boot_image::operator[](const std::string &name) const
{
	if (!symbols.contains(name)) throw std::runtime_error("the image has no symbol " + name);
	return symbols.at(name);
}

bytes arm_program(const std::string &name)
{
	return read_file(PROJECT_FOLDER "/build/arm/" + name + ".bin");
}

bytes xz_stream(const bytes &data, const std::string &check, const std::string &branch_filter)
{
	const scratch_folder folder;
	write_file(folder / "data", data);
	return output_of({"xz", "--stdout", "-T1", "--check=" + check, "--" + branch_filter, "--lzma2",
	                  folder / "data"});
}
