#include "efi/placement.h"

#include "boot/reentry.h"
#include "efi/console.h"
#include "lib/arithmetic.h"

namespace {

// Wherever a block of this size starts, the reservation fits into it at its alignment.
constexpr uint32_t placement_window_size = reserve_len + ram_base_align;

static_assert(reserve_offset <= kernel_offset - page_directory_size,
              "the page directory must lie inside the reservation");

} // namespace

result<kernel_placement> place_decompressed_kernel()
{
	auto window = first_fit_page_alloc(placement_window_size, EFI_PAGE_SIZE, 0);
	if (!window) {
		log_printf(LOG_ERROR "ERROR: Unable to allocate memory for uncompressed kernel.\n");
		return window.error();
	}
	const uint32_t start = window->release(); // it is split up below

	// Nothing uses the bytes below reserve_offset, so the base may lie that far below the window.
	uint32_t kernel_base = align_down(start, ram_base_align);
	if (start - kernel_base > reserve_offset) {
		kernel_base += ram_base_align;
		log_printf(LOG_INFO "Free memory starts at 0x%lx, setting kernel_base to 0x%lx\n", start,
		           kernel_base);
	}

	const uint32_t reserve_addr = kernel_base + reserve_offset;
	const uint32_t head = reserve_addr - start;
	free_pages_of_size(head, start);
	free_pages_of_size(placement_window_size - head - reserve_len, reserve_addr + reserve_len);

	const uint32_t kernel_destination = kernel_base + kernel_offset;
	log_printf(LOG_DEBUG "DEBUG: image addr == 0x%lx, reserve_addr == 0x%lx\n", kernel_destination,
	           reserve_addr);
	return kernel_placement{page_block(reserve_addr, reserve_len), kernel_destination};
}
