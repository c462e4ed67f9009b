// No emulator models caches, so the trace of CP15 operations is their only witness.
#include "tests/emulated/emulator.h"

#include <gtest/gtest.h>

namespace {

class cache_layer : public emulator {
public:
	explicit cache_layer(uint32_t ram_base = 0x80000000, uint32_t image_offset = 0x4000000)
		: emulator(ram_base)
	{
		load(small_image(), ram_base + image_offset);
	}

	// The trace of one operation, less the reading of the main ID with which it begins.
	std::string operation(const std::string &name, uint32_t sctlr, uint32_t r4 = 0x80008000,
	                      const std::vector<uint32_t> &range = {0x80008010, 0x80008050})
	{
		system_registers["SCTLR"] = sctlr;
		system_registers["TTBCR"] = 0x80000037;
		next_reads["c7,c14,3"] = {0, 0, 1 << 30}; // clean at the third try
		const std::map<int, uint32_t> kept{{4, r4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {13, 13}};
		for (const auto &[number, value] : kept)
			set_reg(number, value);

		trace.clear();
		call("caches_" + name, range);

		for (const auto &[number, value] : kept)
			EXPECT_TRUE(reg(number) == value || (number == 6 && name == "enable")) << "r" << number;
		EXPECT_EQ(trace.at(0), "MIDR?");
		trace.erase(trace.begin());
		return trace_text();
	}

	uint32_t entry(uint32_t directory, uint32_t section) const
	{
		return ram.word(directory + 4 * section);
	}
};

// Enabling starts from an SCTLR of 10000002, and disabling from 107f. On the protection-unit
// processors TTBR0 and DACR are the registers for cacheable and bufferable.
const std::string none;
const std::string v4_on =
	"DSB TLBIALL SCTLR? TTBR0=80004000 DACR=ffffffff SCTLR=1000503f SCTLR? TLBIALL";
const std::string v6_on =
	"SCTLR? SCTLR=10400000 DSB TLBIALL SCTLR? TTBR0=80004000 DACR=ffffffff SCTLR=1040503d SCTLR? TLBIALL";
const std::string v7_on = "SCTLR? SCTLR=10000022 isb MMFR0? DSB TLBIALL SCTLR? TTBR0=80004000"
						  " DACR=fffffffd TTBCR? TTBCR=20 ISB SCTLR=40503d SCTLR? ISB";
const std::string fa526_on =
	"c7,c7,0 DSB TLBIALL SCTLR? TTBR0=80004000 DACR=ffffffff SCTLR=1000100f SCTLR? TLBIALL";
const std::string mpu740_on =
	"c6,c7,0=3f TTBR0=80 DACR=80 c5,c0,0=c000 c7,c0,0 SCTLR? SCTLR=1000000f c7,c0,0";
const std::string mpu94x_on =
	"c6,c7,0=3f c6,c7,1=3f TTBR0=80 c2,c0,1=80 DACR=80 c5,c0,1=c000"
	" c5,c0,0=c000 DSB ICIALLU c7,c6,0 SCTLR? SCTLR=1000102f ICIALLU c7,c6,0";

const std::string v4_off = "SCTLR? SCTLR=1072 c7,c7,0 TLBIALL";
const std::string v7_off = "SCTLR? SCTLR=107a TLBIALL BPIALL DSB ISB";
const std::string mpu740_off = "SCTLR? SCTLR=1072 c7,c0,0";
const std::string mpu94x_off = "SCTLR? SCTLR=1072 DSB c7,c6,0 ICIALLU";

const std::string v4_flush = "CTR? ICIALLU c7,c6,0 DSB";
const std::string v5tej_flush = "c7,c14,3? c7,c14,3? c7,c14,3? ICIALLU DSB";
const std::string v6_flush = "c7,c14,0 ICIALLU c7,c15,0 DSB";
const std::string v7_barriers = "DSB ICIALLU DSB ISB";
const std::string v7_flush =
	"SCTLR? MMFR1? CTR? DCCIMVAC=80008000 DCCIMVAC=80008040 " + v7_barriers;
const std::string fa526_flush = "c7,c14,0 ICIALLU DSB";

std::string mpu94x_flush()
{
	std::string text;
	for (uint32_t segment = 8; segment--;)
		for (uint32_t index = 64; index--;)
			text += segment || index ? "c7,c14,2=" + hex(index << 26 | segment << 5) + " "
			                         : "c7,c14,2 ";
	return text + "c7,c6,0 ICIALLU DSB";
}

} // namespace

TEST(caches, each_processor_gets_the_operations_of_its_row)
{
	const struct {
		uint32_t main_id;
		std::string enable;
		std::string disable;
		std::string flush;
		std::string deferred_flush = none;
	} rows[] = {
		{0x410f0610, none, none, none},
		{0x41047100, none, none, none},
		{0x41807204, v4_on, v4_off, none},
		{0x41807400, mpu740_on, mpu740_off, "c7,c0,0"},
		{0x41059461, mpu94x_on, mpu94x_off, mpu94x_flush()},
		{0x41069265, v4_on, v4_off, v5tej_flush},
		{0x420f7000, none, none, none},
		{0x4401a108, v4_on, v4_off, v4_flush},
		{0x6901b119, v4_on, v4_off, v4_flush},
		{0x56056935, v4_on, v4_off, v4_flush},
		{0x56158400, v4_on, v4_off, v5tej_flush},
		{0x56251311, v4_on, v4_off, v5tej_flush},
		{0x66015261, fa526_on, v4_off, fa526_flush},
		{0x41129200, v4_on, v4_off, v4_flush},
		{0x69052d06, v4_on, v4_off, v4_flush},
		{0x4106a262, v4_on, v4_off, v5tej_flush},
		{0x4107b362, v6_on, v4_off, v6_flush, "ICIALLU DSB"},
		{0x410fc075, v7_on, v7_off, v7_flush, "SCTLR? " + v7_barriers},
		{0x66015260, none, none, none},
	};
	cache_layer cpu;
	for (const auto &row : rows) {
		SCOPED_TRACE("main ID " + hex(row.main_id));
		cpu.system_registers["MIDR"] = row.main_id;
		EXPECT_EQ(cpu.operation("enable", 0x10000002), row.enable);
		EXPECT_EQ(cpu.operation("flush", 0x107f), row.flush);
		EXPECT_EQ(cpu.operation("flush", 0x107f, 0x80008001), row.deferred_flush);
		EXPECT_EQ(cpu.operation("disable", 0x107f), row.disable);
	}
}

TEST(caches, armv7_follows_the_feature_registers)
{
	cache_layer cpu;
	cpu.on_write = [](uint32_t, uint32_t) { FAIL() << "no page directory is written"; };
	cpu.system_registers["MMFR0"] = 0x00210030;
	EXPECT_EQ(cpu.operation("enable", 0x20),
	          "SCTLR? MMFR0? DSB SCTLR? ISB SCTLR=40503c SCTLR? ISB");

	cpu.system_registers["MMFR1"] = 0x00030000;
	EXPECT_EQ(cpu.operation("flush", 0), "SCTLR? SCTLR=20 isb MMFR1? c7,c14,0 " + v7_barriers);
}

TEST(caches, armv7_cleans_each_line_of_a_range_once)
{
	const std::pair<std::vector<uint32_t>, std::vector<uint32_t>> cases[] = {
		{{0x1005, 0x1005}, {}},
		{{0x101f, 0x1020}, {0x1000}},
		{{0x101f, 0x1021}, {0x1000, 0x1020}},
		{{0x7fffffe1, 0x80000021}, {0x7fffffe0, 0x80000000, 0x80000020}},
		{{0xffffffc0, 0}, {0xffffffc0, 0xffffffe0}},
	};
	cache_layer cpu;
	cpu.system_registers["CTR"] = 0x83338003; // 32-byte lines
	for (const auto &[range, lines] : cases) {
		std::string expected = "SCTLR? MMFR1? CTR? ";
		for (const uint32_t line : lines)
			expected += "DCCIMVAC=" + hex(line) + " ";
		EXPECT_EQ(cpu.operation("flush", 0x20, 0x80008000, range), expected + v7_barriers);
	}
}

TEST(caches, armv4_reads_twice_the_size_of_its_cache)
{
	constexpr uint32_t main_id = 0x41129200;
	const struct {
		uint32_t cache_type;
		uint32_t span;
		uint32_t step;
	} cases[] = {
		{main_id, 0x10000, 32},
		{5 << 18 | 2 << 12, 0x8000, 32},
		{3 << 18 | 1 << 14 | 1 << 12, 0x3000, 16},
	};
	for (const auto &[cache_type, span, step] : cases) {
		cache_layer cpu;
		cpu.system_registers["MIDR"] = main_id;
		cpu.system_registers["CTR"] = cache_type;
		std::vector<uint32_t> reads;
		cpu.on_read = [&](uint32_t address, uint32_t) {
			if (!cpu.trace.empty() && cpu.trace.back() == "CTR?") reads.push_back(address);
		};
		cpu.operation("flush", 0);

		ASSERT_EQ(reads.size(), span / step);
		EXPECT_EQ(reads.back() - reads.front(), span - step);
	}
}

TEST(caches, the_page_directory_caches_the_window_and_the_code_alone)
{
	const struct {
		uint32_t main_id;
		uint32_t ram_base;
		uint32_t image_offset;
		uint32_t destination;
		uint32_t directory;
		uint32_t window; // its first section
		uint32_t code;   // the first of its two sections
		uint32_t attributes;
	} cases[] = {
		{0x410fc075, 0x80000000, 0x4000000, 0x80008000, 0x80004000, 0x800, 0x840, 0xc0e},
		{0x41069265, 0x80000000, 0x4000000, 0x80009000, 0x80004000, 0x800, 0x840, 0xc1e},
		{0x410fc075, 0x80000000, 0x0300000, 0x88008000, 0x88004000, 0x880, 0x803, 0xc0e},
		// A section boundary between the entry code and the cache layer.
		{0x410fc075, 0x80000000, 0x02fef00, 0x88008000, 0x88004000, 0x880, 0x802, 0xc0e},
		// The window ends at 4 GiB, and the code has no section after its own.
		{0x410fc075, 0xf0000000, 0xff00000, 0xf8008000, 0xf8004000, 0xf80, 0xfff, 0xc0e},
	};
	for (const auto &row : cases) {
		SCOPED_TRACE("image at " + hex(row.ram_base + row.image_offset));
		cache_layer cpu(row.ram_base, row.image_offset);
		cpu.system_registers["MIDR"] = row.main_id;
		cpu.on_write = [&](uint32_t address, uint32_t) {
			EXPECT_LT(address - row.directory, 0x4000U);
		};
		cpu.operation("enable", 0, row.destination);

		EXPECT_EQ(cpu.reg(3), row.directory);
		for (uint32_t section = 0; section < 4096; ++section) {
			const bool cached = section - row.window < 256 || section - row.code < 2;
			ASSERT_EQ(hex(cpu.entry(row.directory, section)),
			          hex(section << 20 | (cached ? row.attributes : 0xc12)));
		}
	}
}
