// An ARM processor in Unicorn that runs the built image. Its system registers are make-believe:
// every access is recorded and answered from a table, so it can pose as any processor.
#pragma once

#include "tests/support/image.h"

#include <functional>
#include <unicorn/unicorn.h>
#include <vector>

// A kernel is entered and a failure halts alike: on a branch to itself.
inline const bytes branch_to_self = le32(0xeafffffe);

// The image of a small kernel that begins with that branch.
const boot_image &small_image();

// The trace of a flush on a Cortex-A15: from the first line of the range to its last, and no
// further.
std::string flush_trace(uint32_t start, uint32_t end);

class emulator {
public:
	static constexpr uint32_t ram_size = 256 << 20;

	explicit emulator(uint32_t ram_base = 0x40000000);
	emulator(const emulator &) = delete;
	~emulator();

	// The memory that the image uses beyond its file is filled with dirt.
	void load(const boot_image &image, uint32_t address);
	uint32_t address_of(const std::string &symbol) const { return image_base_ + (*image_)[symbol]; }

	// Runs until the code returns (true) or reaches a branch to itself (false). It throws on an
	// access that is unaligned or outside RAM, and on code that does neither in time.
	bool run(uint32_t start);

	// Calls a routine of the image that must return, and returns r0.
	uint32_t call(const std::string &symbol, const std::vector<uint32_t> &arguments = {});

	// r0 to r15.
	uint32_t reg(int number) const;
	void set_reg(int number, uint32_t value);
	uint32_t pc() const { return reg(15); }
	uint32_t cpsr() const;
	void set_cpsr(uint32_t value);

	// Of the call that is being served.
	uint32_t argument(int index) const;

	// Makes the address a routine that the test serves.
	void serve(uint32_t address, std::function<void()> routine);

	// The trace as one line. Reading a register is "NAME?", writing is "NAME=hex", and an operation
	// with an operand of 0 is its bare name.
	std::string trace_text() const;

	memory ram;
	std::map<std::string, uint32_t> system_registers;        // those of a Cortex-A15, to begin with
	std::map<std::string, std::vector<uint32_t>> next_reads; // these answers come first
	std::vector<std::string> trace;
	std::string console; // what decompressor_char_out was given, unless the image has moved
	uint64_t instructions = 0;
	uint64_t instruction_limit = 100'000'000;

	// Unicorn has no HYP mode. With this the CPSR reads as HYP, and HVC goes to the vector for it.
	bool poses_as_hyp = false;

	std::function<void(uint32_t address, uint32_t size)> on_read;
	std::function<void(uint32_t address, uint32_t size)> on_write;

	static constexpr uint8_t dirt = 0xa5;

private:
	void step(uint32_t address);
	void access(bool writes, uint32_t address, uint32_t size);
	bool stand_in_for(uint32_t instruction);
	void access_system_register(uint32_t instruction);
	bool condition_holds(uint32_t instruction) const;

	// Exceptions must not pass through Unicorn, so they wait here until it has stopped.
	template <typename Action>
	static void guarded(void *self, Action action);
	std::exception_ptr failure_;

	uc_engine *engine_ = nullptr;
	const boot_image *image_ = nullptr;
	uint32_t image_base_ = 0;
	std::map<uint32_t, std::function<void()>> served_;
};
