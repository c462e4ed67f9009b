/*
 * Sets the heap's bounds by hand and expects blocks at multiples of 4 that follow one another,
 * until as many releases as allocations bring the next block back to the start.
 */
#include "boot/heap.h"

#include <gtest/gtest.h>

namespace {

uintptr_t allocate(int32_t size)
{
	return reinterpret_cast<uintptr_t>(boot_heap_alloc(size));
}

void release(int blocks)
{
	while (blocks--)
		boot_heap_release(nullptr);
}

} // namespace

TEST(heap, hands_out_aligned_blocks_and_starts_again_only_when_all_are_released)
{
	heap_start = 0x1001;
	heap_end = 0x1100;
	EXPECT_EQ(allocate(6), 0x1004U);
	EXPECT_EQ(allocate(-1), 0U);
	EXPECT_EQ(allocate(4), 0x100cU);
	release(1);
	EXPECT_EQ(allocate(0), 0x1010U);

	// 0x1010 + 0xf0 is 0x1100, heap_end itself, and is refused; 0x1004 + 0xfb is 0x10ff and fits.
	EXPECT_EQ(allocate(0xf0), 0U) << "the last byte is never handed out";
	EXPECT_EQ(allocate(1), 0U) << "a refusal leaves the heap full";
	release(2);
	EXPECT_EQ(allocate(0xfb), 0x1004U);
	release(1);

	heap_end = 0;
	EXPECT_EQ(allocate(0x10000), 0x1004U);
	release(1);
}
