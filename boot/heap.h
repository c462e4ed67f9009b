// The decoder's memory: a bump allocator that starts again once every block has been released.
#pragma once

#include <cstdint>

extern "C" {

extern uintptr_t heap_start;
extern uintptr_t heap_end; // exclusive; 0 means no bound

// A block on a 4-byte boundary, or null. After a refusal the heap is full until it starts again.
void *boot_heap_alloc(int32_t size);
void boot_heap_release(void *block);
}
