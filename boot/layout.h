// The sizes and distances on which the assembly, the C++ and the linker script must agree.
#pragma once

#ifdef __cplusplus
#include <cstdint>
#define LAYOUT_CONSTANT(name, value) constexpr uint32_t name = (value)
#else
#define LAYOUT_CONSTANT(name, value) name = (value)
#endif

// The file.
LAYOUT_CONSTANT(image_header_size, 0x1000);
LAYOUT_CONSTANT(section_alignment, 0x1000);
LAYOUT_CONSTANT(file_alignment, 0x200);

// The memory that follows the zero-initialised data.
LAYOUT_CONSTANT(boot_stack_size, 0x1000);
LAYOUT_CONSTANT(boot_heap_size, 0x10000);

// The kernel lies kernel_offset above a boundary of ram_base_align, the page directory below it.
LAYOUT_CONSTANT(ram_base_align, 0x200000);
LAYOUT_CONSTANT(kernel_offset, 0x8000);
LAYOUT_CONSTANT(page_directory_size, 0x4000);

// Under UEFI reserve_len bytes are held from reserve_offset above that boundary, which leaves
// kernel_room for the kernel and its zero-initialised data.
LAYOUT_CONSTANT(reserve_offset, 0x3000);
LAYOUT_CONSTANT(reserve_len, 0x2000000);
LAYOUT_CONSTANT(kernel_room, reserve_offset + reserve_len - kernel_offset);

// An image that is in the kernel's way moves to (kernel's end + gap), rounded down.
LAYOUT_CONSTANT(relocation_gap, 0x900);
LAYOUT_CONSTANT(relocation_align, 0x100);

// HVBAR ignores the low five bits of an address.
LAYOUT_CONSTANT(hyp_vectors_align, 32);
