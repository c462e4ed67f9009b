#include "boot/heap.h"

#include "lib/arithmetic.h"

uintptr_t heap_start;
uintptr_t heap_end;
uintptr_t heap_cursor; // 0 until the first allocation
int32_t heap_live_count;

void *boot_heap_alloc(int32_t size)
{
	if (size < 0) return nullptr;

	const uintptr_t block = align_up(heap_cursor ? heap_cursor : heap_start, 4);
	heap_cursor = block + size;
	if (heap_cursor > heap_end - 1) return nullptr;

	++heap_live_count;
	return reinterpret_cast<void *>(block);
}

void boot_heap_release(void * /*block*/)
{
	if (--heap_live_count == 0) heap_cursor = heap_start;
}
