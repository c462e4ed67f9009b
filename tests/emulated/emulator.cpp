#include "tests/emulated/emulator.h"

#include <array>
#include <cstring>
#include <utility>

namespace {

constexpr uint32_t return_address = 0x30000000; // a page of its own, in no test's RAM
constexpr uint32_t bx_lr = 0xe12fff1e;
constexpr uint32_t b_self = 0xeafffffe;
constexpr uint32_t isb = 0xf57ff06f;
constexpr uint32_t hvc = 0xe1400070;
constexpr uint32_t mode_mask = 0x1f;

// By opcode 1, CRn, CRm and opcode 2. Others, such as the protection unit's, go by those numbers.
const std::map<std::string, std::string> register_names = {
	{"0,c0,c0,0", "MIDR"},      {"0,c0,c0,1", "CTR"},       {"0,c0,c0,5", "MPIDR"},
	{"0,c0,c1,1", "PFR1"},      {"0,c0,c1,4", "MMFR0"},     {"0,c0,c1,5", "MMFR1"},
	{"0,c1,c0,0", "SCTLR"},     {"0,c2,c0,0", "TTBR0"},     {"0,c2,c0,2", "TTBCR"},
	{"0,c3,c0,0", "DACR"},      {"0,c7,c5,0", "ICIALLU"},   {"0,c7,c5,4", "ISB"},
	{"0,c7,c5,6", "BPIALL"},    {"0,c7,c10,4", "DSB"},      {"0,c7,c14,1", "DCCIMVAC"},
	{"0,c8,c7,0", "TLBIALL"},   {"4,c0,c0,0", "VPIDR"},     {"4,c0,c0,5", "VMPIDR"},
	{"4,c1,c0,0", "HSCTLR"},    {"4,c1,c1,0", "HCR"},       {"4,c1,c1,1", "HDCR"},
	{"4,c1,c1,2", "HCPTR"},     {"4,c1,c1,3", "HSTR"},      {"4,c12,c0,0", "HVBAR"},
	{"4,c12,c9,5", "ICC_HSRE"}, {"4,c12,c11,0", "ICH_HCR"},
};

std::string register_name_in(uint32_t instruction)
{
	const auto field = [&](int shift, int mask) {
		return std::to_string(instruction >> shift & mask);
	};
	const std::string numbers =
		field(21, 7) + ",c" + field(16, 15) + ",c" + field(0, 15) + "," + field(5, 7);
	return register_names.contains(numbers) ? register_names.at(numbers) : numbers.substr(2);
}

int unicorn_register(int number)
{
	const std::array special{UC_ARM_REG_SP, UC_ARM_REG_LR, UC_ARM_REG_PC};
	return number < 13 ? UC_ARM_REG_R0 + number : special.at(number - 13);
}

void checked(uc_err answer)
{
	if (answer != UC_ERR_OK) throw std::runtime_error(uc_strerror(answer));
}

} // namespace

const boot_image &small_image()
{
	static const boot_image image(branch_to_self + filler(995));
	return image;
}

std::string flush_trace(uint32_t start, uint32_t end)
{
	std::string text = "MIDR? SCTLR? MMFR1? CTR?";
	for (uint32_t line = start & ~63; line < end; line += 64)
		text += " DCCIMVAC=" + hex(line);
	return text + " DSB ICIALLU DSB ISB";
}

template <typename Action>
void emulator::guarded(void *self, Action action)
{
	auto &cpu = *static_cast<emulator *>(self);
	try {
		action(cpu);
	} catch (...) {
		if (!cpu.failure_) cpu.failure_ = std::current_exception();
		uc_emu_stop(cpu.engine_);
	}
}

emulator::emulator(uint32_t ram_base)
	: ram(ram_base, ram_size), system_registers{{"MIDR", 0x412fc0f1},
                                                {"CTR", 0x8444c004},
                                                {"MMFR0", 0x10201105},
                                                {"MMFR1", 0x20000000},
                                                {"SCTLR", 0x00c50078}}
{
	checked(uc_open(UC_ARCH_ARM, UC_MODE_ARM, &engine_));
	checked(uc_mem_map_ptr(engine_, ram.base, ram.size, UC_PROT_ALL, ram.at(ram.base, ram.size)));
	checked(uc_mem_map(engine_, return_address, 0x1000, UC_PROT_EXEC));

	const uc_cb_hookcode_t code_hook = [](uc_engine *, uint64_t address, uint32_t, void *self) {
		guarded(self, [=](emulator &cpu) { cpu.step(address); });
	};
	const uc_cb_hookmem_t data_hook = [](uc_engine *, uc_mem_type type, uint64_t address, int size,
	                                     int64_t, void *self) {
		guarded(self, [=](emulator &cpu) { cpu.access(type == UC_MEM_WRITE, address, size); });
	};
	uc_hook hook = 0;
	checked(
		uc_hook_add(engine_, &hook, UC_HOOK_CODE, reinterpret_cast<void *>(code_hook), this, 1, 0));
	checked(uc_hook_add(engine_, &hook, UC_HOOK_MEM_READ | UC_HOOK_MEM_WRITE,
	                    reinterpret_cast<void *>(data_hook), this, 1, 0));

	set_cpsr(0x13);
	set_reg(13, ram.base + 0x100000);
}

emulator::~emulator()
{
	uc_close(engine_);
}

void emulator::load(const boot_image &image, uint32_t address)
{
	image_ = &image;
	image_base_ = address;
	ram.write(address, bytes(image["image_end"], static_cast<char>(dirt)));
	ram.write(address, image.file);
	served_[address_of("decompressor_char_out")] = [this] { console += static_cast<char>(reg(0)); };
}

bool emulator::run(uint32_t start)
{
	set_reg(14, return_address);
	const uc_err answer = uc_emu_start(engine_, start, return_address, 0, 0);
	if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
	if (answer != UC_ERR_OK) throw std::runtime_error(uc_strerror(answer) + (" at 0x" + hex(pc())));
	return pc() == return_address;
}

uint32_t emulator::call(const std::string &symbol, const std::vector<uint32_t> &arguments)
{
	for (int i = 0; i < std::ssize(arguments); ++i) {
		if (i < 4)
			set_reg(i, arguments[i]);
		else
			ram.set_word(reg(13) + 4 * (i - 4), arguments[i]);
	}
	if (!run(address_of(symbol))) throw std::runtime_error(symbol + " halted: " + console);
	return reg(0);
}

uint32_t emulator::reg(int number) const
{
	uint32_t value = 0;
	checked(uc_reg_read(engine_, unicorn_register(number), &value));
	return value;
}

void emulator::set_reg(int number, uint32_t value)
{
	checked(uc_reg_write(engine_, unicorn_register(number), &value));
}

uint32_t emulator::cpsr() const
{
	uint32_t value = 0;
	checked(uc_reg_read(engine_, UC_ARM_REG_CPSR, &value));
	return value;
}

void emulator::set_cpsr(uint32_t value)
{
	checked(uc_reg_write(engine_, UC_ARM_REG_CPSR, &value));
}

uint32_t emulator::argument(int index) const
{
	return index < 4 ? reg(index) : ram.word(reg(13) + 4 * (index - 4));
}

void emulator::serve(uint32_t address, std::function<void()> routine)
{
	ram.set_word(address, bx_lr);
	served_[address] = std::move(routine);
}

std::string emulator::trace_text() const
{
	std::string text;
	for (const std::string &entry : trace)
		text += (text.empty() ? "" : " ") + entry;
	return text;
}

void emulator::step(uint32_t address)
{
	if (address == return_address) return;
	uint32_t instruction = 0;
	std::memcpy(&instruction, ram.at(address, 4), 4);

	if (instruction == b_self) {
		uc_emu_stop(engine_);
	} else if (++instructions > instruction_limit) {
		throw std::runtime_error("still running at 0x" + hex(address));
	} else if (instruction == bx_lr) {
		if (const auto routine = served_.find(address); routine != served_.end()) routine->second();
	} else if (instruction == isb) {
		trace.emplace_back("isb");
	} else if (poses_as_hyp && instruction == hvc) {
		set_reg(15, system_registers.at("HVBAR") + 8);
	} else if (stand_in_for(instruction)) {
		set_reg(15, address + 4);
	}
}

void emulator::access(bool writes, uint32_t address, uint32_t size)
{
	// A doubleword needs only the alignment of a word.
	if (address % std::min(size, 4U))
		throw std::runtime_error("unaligned access at 0x" + hex(address));
	if (const auto &watcher = writes ? on_write : on_read) watcher(address, size);
}

// True if the instruction has been carried out here, and Unicorn is to step over it.
bool emulator::stand_in_for(uint32_t instruction)
{
	if ((instruction & 0x0f000f10) == 0x0e000f10) { // MRC or MCR, for CP15
		if (condition_holds(instruction)) access_system_register(instruction);
		return true;
	}
	if ((instruction & 0x0f000000) == 0x0f000000) { // SVC, which a debugger would serve
		if (!condition_holds(instruction)) return true;
		trace.push_back("svc=" + hex(instruction & 0xffffff) + "," + hex(reg(0)));
		set_cpsr((cpsr() & ~mode_mask) | 0x13);
		return true;
	}
	if (poses_as_hyp && (instruction & 0xffff0fff) == 0xe10f0000) { // MRS of the CPSR
		set_reg(static_cast<int>(instruction >> 12 & 15), (cpsr() & ~mode_mask) | 0x1a);
		return true;
	}
	return false;
}

void emulator::access_system_register(uint32_t instruction)
{
	const std::string name = register_name_in(instruction);
	const int operand = static_cast<int>(instruction >> 12 & 15);

	if (!(instruction & 1 << 20)) {
		const uint32_t value = system_registers[name] = reg(operand);
		trace.push_back(value ? name + "=" + hex(value) : name);
		return;
	}

	trace.push_back(name + "?");
	uint32_t value = system_registers[name];
	if (std::vector<uint32_t> &queue = next_reads[name]; !queue.empty()) {
		value = queue.front();
		queue.erase(queue.begin());
	}
	if (operand == 15)
		set_cpsr((cpsr() & 0x0fffffff) | (value & 0xf0000000));
	else
		set_reg(operand, value);
}

bool emulator::condition_holds(uint32_t instruction) const
{
	const bool zero = cpsr() & 1 << 30;
	switch (instruction >> 28) {
	case 0x0: return zero;
	case 0x1: return !zero;
	case 0xe: return true;
	default: throw std::runtime_error("the emulator knows only the conditions eq, ne and al");
	}
}
