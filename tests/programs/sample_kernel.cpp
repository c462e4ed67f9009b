// A kernel that only reports how it was entered, on the serial port of QEMU's virt board.
#include "lib/arithmetic.h"

#include <string.h>
#include <string_view>

// As sample_kernel_start.S pushes it.
struct entry_state {
	uint32_t r0;
	uint32_t r1;
	const uint32_t *r2;
	uint32_t address;
	uint32_t psr;
	uint32_t control;
};

namespace {

void put(std::string_view text)
{
	auto *const uart = reinterpret_cast<volatile uint32_t *>(0x09000000);
	constexpr int data = 0;
	constexpr int flags = 6;
	constexpr uint32_t transmitter_full = 1 << 5;

	for (const char c : text) {
		while (uart[flags] & transmitter_full) {
		}
		uart[data] = c;
	}
}

void put_digits(uint32_t value)
{
	for (int shift = 28; shift >= 0; shift -= 4)
		put({&"0123456789abcdef"[value >> shift & 0xf], 1});
}

void put_word(std::string_view label, uint32_t value)
{
	put(label);
	put("0x");
	put_digits(value);
}

uint32_t cell(const uint32_t &big_endian)
{
	return __builtin_bswap32(big_endian);
}

bool is_text(std::string_view value)
{
	if (value.size() < 2 || value.back() != '\0') return false;
	value.remove_suffix(1);
	for (const char c : value)
		if (c < ' ' || c > '~') return false;
	return true;
}

void put_property(const char *name, const uint32_t *value, uint32_t length)
{
	put("kernel: /chosen ");
	put(name);
	const auto *text = reinterpret_cast<const char *>(value);
	if (is_text({text, length})) {
		put(" = \"");
		put(text);
		put("\"");
	} else if (length == 4 || length == 8) {
		put_word(" = ", cell(value[0]));
		if (length == 8) put_digits(cell(value[1]));
	}
	put("\r\n");
}

// Walks the tree by hand, so that it owes nothing to the library that wrote it.
void put_chosen(const uint32_t *tree)
{
	enum : uint32_t {
		magic = 0xd00dfeed,
		begin_node = 1,
		end_node = 2,
		property = 3,
		end = 9,
	};
	if (!tree || cell(tree[0]) != magic) return;

	const uint32_t *token = tree + cell(tree[2]) / 4;
	const char *names = reinterpret_cast<const char *>(tree) + cell(tree[3]);
	int depth = 0;
	bool in_chosen = false;

	for (uint32_t kind; (kind = cell(*token++)) != end;) {
		if (kind == begin_node) {
			const std::string_view name = reinterpret_cast<const char *>(token);
			in_chosen = ++depth == 2 && name == "chosen";
			token += name.size() / 4 + 1;
		} else if (kind == end_node) {
			--depth;
		} else if (kind == property) {
			const uint32_t length = cell(token[0]);
			if (in_chosen) put_property(names + cell(token[1]), token + 2, length);
			token += 2 + align_up(length, 4) / 4;
		}
	}
}

std::string_view mode_name(uint32_t psr)
{
	switch (psr & 0x1f) {
	case 0x13: return "SVC";
	case 0x1a: return "HYP";
	default: return "another";
	}
}

} // namespace

extern "C" void report_entry(const entry_state &entry)
{
	put_word("kernel: entered at ", entry.address);
	put(" in ");
	put(mode_name(entry.psr));
	put(" mode, masks ");
	put(entry.psr & 1 << 8 ? "A" : "-");
	put(entry.psr & 1 << 7 ? "I" : "-");
	put(entry.psr & 1 << 6 ? "F" : "-");
	put(entry.control & 1 << 0 ? ", MMU on" : ", MMU off");
	put(entry.control & 1 << 2 ? ", data cache on" : ", data cache off");

	put_word("\r\nkernel: r0 ", entry.r0);
	put_word(", r1 ", entry.r1);
	put_word(", r2 ", reinterpret_cast<uintptr_t>(entry.r2));
	put("\r\n");

	put_chosen(entry.r2);
	put("kernel: end of report\r\n");
}
