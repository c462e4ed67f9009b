// Counts the instructions from the image's first byte to the kernel's, for real ARM code as data.
#include "tests/emulated/emulator.h"
#include "tests/support/tree.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr uint32_t ram_start = 0x40000000;
constexpr uint32_t destination = ram_start + 0x8000;
constexpr uint32_t image_address = ram_start + 0x4000000;
constexpr uint32_t tree_address = ram_start + 0x8000000;

// Plain copies would be one long match for the decoder, so each gets an alphabet of its own, which
// leaves it about as hard to compress as the first. Calls stay as they are, for the branch filter.
bytes many_copies(const bytes &code, int copies)
{
	constexpr char call = '\xeb';
	bytes all;
	for (int copy = 0; copy < copies; ++copy) {
		for (size_t at = 0; at + 4 <= code.size(); at += 4) {
			const bool is_call = code[at + 3] == call;
			for (const char byte : code.substr(at, 4)) {
				const char other = static_cast<char>(byte ^ copy);
				all += is_call || byte == call || other == call ? byte : other;
			}
		}
	}
	return all;
}

void measure(const char *title, const bytes &kernel)
{
	const boot_image image(kernel);
	emulator cpu(ram_start);
	cpu.instruction_limit = 1000 * kernel.size();
	cpu.load(image, image_address);
	cpu.ram.write(tree_address, flatten(root_node(1, 1, {memory_node({ram_start, cpu.ram.size})})));
	cpu.set_reg(2, tree_address);

	// The kernel is data and must not run, so the run ends at the instruction that would enter it.
	cpu.ram.write(cpu.address_of("jump_to_kernel") + 12, branch_to_self);

	const uint32_t stack_top = cpu.address_of("stack_top");
	const uint32_t stack_bottom = cpu.address_of("bss_end") + 12; // the clearing reaches this far
	uint32_t lowest = stack_top;
	uint32_t highest = stack_top;
	cpu.on_write = [&](uint32_t address, uint32_t size) {
		if (address < stack_bottom) return;
		lowest = std::min(lowest, address);
		highest = std::max(highest, address + size);
	};

	if (cpu.run(image_address) || cpu.reg(4) != destination ||
	    cpu.ram.read(destination, kernel.size()) != kernel)
		throw std::runtime_error("the kernel did not arrive: " + cpu.console);

	const uint64_t instructions = cpu.instructions + 1;
	const uint32_t stream_size = image["payload_size_trailer"] - image["compressed_kernel"];
	std::printf("%s: %zu bytes, compressed to %u\n", title, kernel.size(), stream_size);
	std::printf("  %.2f instructions a byte (%lu in all)\n",
	            static_cast<double>(instructions) / static_cast<double>(kernel.size()),
	            instructions);
	std::printf("  loader %u bytes, stack peak %u bytes, heap peak %u bytes\n",
	            image["compressed_kernel"], stack_top - lowest, highest - stack_top);
	std::fflush(stdout);
}

} // namespace

int main()
try {
	const bytes code = read_file(u_boot_path);
	measure("u-boot.bin", code);
	measure("17 disguised copies", many_copies(code, 17));
} catch (const std::exception &failure) {
	std::fprintf(stderr, "error: %s\n", failure.what());
	return 1;
}
