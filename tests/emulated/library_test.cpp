// These routines bear the C library's names, so they are tried where they run, with the host's as
// the reference. The emulator throws at an unaligned access.
#include "tests/emulated/emulator.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

// Two scratch areas 0x1000 bytes apart, well below the image at 0x44000000.
constexpr uint32_t first = 0x41000000;
constexpr uint32_t second = 0x41001000;

class library : public testing::Test {
protected:
	library() { cpu.load(small_image(), 0x44000000); }

	// The result is made signed so that the -1 of a comparison can be checked as such.
	int32_t call(const std::string &name, const std::vector<uint32_t> &arguments)
	{
		return static_cast<int32_t>(cpu.call(name, arguments));
	}

	emulator cpu;
};

// The standard fixes only the sign of a comparison's result, so the host's value is reduced to -1,
// 0 or 1.
int sign(int value)
{
	return (value > 0) - (value < 0);
}

} // namespace

TEST_F(library, copies_and_fills_at_every_alignment_and_overlap)
{
	for (uint32_t to = 0; to < 9; ++to) {
		for (uint32_t from = 0; from < 9; ++from) {
			for (const uint32_t size : {0, 1, 4, 7, 19}) {
				// Each routine has its own 32 bytes: memmove the first, memcpy the second, memset
				// the third. The furthest write ends at 8 + 19 = 27, inside its part. memcpy reads
				// what memmove has left, so both sides must keep this order.
				bytes expected = filler(96);
				cpu.ram.write(first, expected);
				std::memmove(&expected[to], &expected[from], size);
				std::memcpy(&expected[32 + to], &expected[from], size);
				std::memset(&expected[64 + to], 0xf7, size);

				EXPECT_EQ(cpu.call("memmove", {first + to, first + from, size}), first + to);
				EXPECT_EQ(cpu.call("memcpy", {first + 32 + to, first + from, size}),
				          first + 32 + to);
				// Only the low byte of the value may count, so 0x1f7 has to fill with 0xf7.
				EXPECT_EQ(cpu.call("memset", {first + 64 + to, 0x1f7, size}), first + 64 + to);
				ASSERT_EQ(cpu.ram.read(first, 96), expected) << to << " " << from << " " << size;
			}
		}
	}
}

TEST_F(library, compares_and_searches_as_the_standard_says)
{
	// 0xe9 sorts after 'b' only if characters compare as unsigned, and "aab" holds "ab" after a
	// false start.
	const std::string texts[] = {"", "a", "ab", "aab", "abab", "a\xe9", "b"};
	for (const std::string &a : texts) {
		for (const std::string &b : texts) {
			SCOPED_TRACE("'" + a + "' and '" + b + "'");
			// Different letters after the terminators expose a routine that reads on past them.
			cpu.ram.write(first, a + '\0' + 'x');
			cpu.ram.write(second, b + '\0' + 'y');
			// Turns the host's pointer into the matching emulated address, and null into 0.
			const auto placed = [&](const void *found) {
				return found ? first + (static_cast<const char *>(found) - a.c_str()) : 0;
			};
			// The extra byte takes in the shorter string's terminator, so "a" and "ab" differ
			// within 2 bytes.
			const uint32_t common = std::min(a.size(), b.size()) + 1;
			const uint32_t length = a.size();
			// For an empty b this is 0, which strrchr finds at the end of a, while memchr, given
			// the length alone, does not.
			const auto wanted = static_cast<uint8_t>(b[0]);

			EXPECT_EQ(call("strlen", {first}), length);
			EXPECT_EQ(call("strnlen", {first, 2}), std::min(length, 2U));
			EXPECT_EQ(call("strcmp", {first, second}), sign(a.compare(b)));
			EXPECT_EQ(call("strncmp", {first, second, 2}), sign(a.compare(0, 2, b, 0, 2)));
			EXPECT_EQ(sign(call("memcmp", {first, second, common})), sign(a.compare(b)));
			EXPECT_EQ(call("strstr", {first, second}), placed(std::strstr(a.c_str(), b.c_str())));
			EXPECT_EQ(call("strrchr", {first, wanted}), placed(std::strrchr(a.c_str(), wanted)));
			EXPECT_EQ(call("memchr", {first, wanted, length}),
			          placed(std::memchr(a.c_str(), wanted, length)));
		}
	}
}

TEST_F(library, divides)
{
	const uint32_t values[] = {0, 1, 2, 3, 40, 48, 1279, 1280, 0x7fffffff, 0x80000000, 0xffffffff};
	for (const uint32_t dividend : values) {
		for (const uint32_t divisor : values) {
			if (divisor == 0) continue;
			EXPECT_EQ(cpu.call("__aeabi_uidiv", {dividend, divisor}), dividend / divisor);
			EXPECT_EQ(cpu.call("__aeabi_uidivmod", {dividend, divisor}), dividend / divisor);
			// The remainder comes back in r1, so it must be read before another call.
			EXPECT_EQ(cpu.reg(1), dividend % divisor);
		}
	}
}

// The rest of the formatter is tested on the host, which passes its arguments differently.
TEST_F(library, formats_a_64_bit_argument_from_an_aligned_pair_of_slots)
{
	cpu.ram.write(second, bytes("%lld %d %lld %ld\0", 17));
	// The first 0xbad fills r3 and the second a stack slot, both skipped to reach an even pair.
	// The pair 0, 0x100 has its low word first and makes 0x100 << 32 = 1099511627776; 0xffffffea
	// is -22.
	cpu.call("format_string", {first, 64, second, 0xbad, 0, 0x100, 11, 0xbad, 5, 0, 0xffffffea});
	EXPECT_STREQ(cpu.ram.at(first, 64), "1099511627776 11 5 -22");
}
