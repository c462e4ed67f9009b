#include "efi/pages.h"

#include "efi/console.h"
#include "efi/memory_map.h"
#include "lib/arithmetic.h"

#include <algorithm>
#include <optional>
#include <string.h>

namespace {

constexpr uint64_t four_gib = 1ULL << 32;

result<page_block> allocate_pages(EFI_ALLOCATE_TYPE how, uint32_t size,
                                  EFI_PHYSICAL_ADDRESS address)
{
	if (size > max_pages_size) return EFI_OUT_OF_RESOURCES;
	if (EFI_STATUS status =
	        boot_services().AllocatePages(how, EfiLoaderData, pages_for(size), &address))
		return status;
	return page_block(address, size);
}

// Where in a range of the map the pages could begin. Our addresses have 32 bits, so they must lie
// wholly below 4 GiB.
std::optional<uint32_t> fit_into(const EFI_MEMORY_DESCRIPTOR &range, uint32_t pages,
                                 uint32_t alignment, uint32_t lowest_address)
{
	// Memory that can be unplugged is no place for something that cannot move.
	if (range.Type != EfiConventionalMemory || range.Attribute & EFI_MEMORY_HOT_PLUGGABLE)
		return {};
	if (range.NumberOfPages < pages || range.PhysicalStart >= four_gib) return {};

	const uint64_t start =
		align_up(std::max<uint64_t>(range.PhysicalStart, lowest_address), alignment);
	const uint64_t end = start + uint64_t{pages} * EFI_PAGE_SIZE;
	const uint64_t range_end = range.PhysicalStart + range.NumberOfPages * EFI_PAGE_SIZE;
	if (start >= four_gib || end > std::min(range_end, four_gib)) return {};
	return start;
}

} // namespace

void free_pages_of_size(uint32_t size, uint32_t address)
{
	if (size) boot_services().FreePages(address, pages_for(size));
}

result<page_block> alloc_pages_below(uint32_t size, uint32_t highest_address)
{
	// The last byte of the last whole page. At the top of memory the sum wraps, and wraps back.
	const uint32_t limit = align_down<uint32_t>(highest_address + 1, EFI_PAGE_SIZE) - 1;
	return allocate_pages(AllocateMaxAddress, size, limit);
}

result<page_block> first_fit_page_alloc(uint32_t size, uint32_t alignment, uint32_t lowest_address)
{
	// Left to the walk, such a size would end in EFI_NOT_FOUND.
	if (size > max_pages_size) return EFI_OUT_OF_RESOURCES;
	alignment = std::max(alignment, EFI_PAGE_SIZE);

	memory_map map;
	const auto map_buffer = map.read();
	if (!map_buffer) return map_buffer.error();

	for (UINTN i = 0, count = map.count(); i < count; ++i) {
		const auto start = fit_into(map[i], pages_for(size), alignment, lowest_address);
		if (!start) continue;
		if (auto block = allocate_pages(AllocateAddress, size, *start)) return block;
	}
	return EFI_NOT_FOUND;
}

EFI_STATUS move_image_to(uint32_t *image_address, uint32_t image_size, uint32_t allocation_size,
                         uint32_t preferred_address, uint32_t alignment, uint32_t lowest_address)
{
	if (!image_address || image_size == 0 || image_size > allocation_size)
		return EFI_INVALID_PARAMETER;

	auto block = allocate_pages(AllocateAddress, allocation_size, preferred_address);
	if (!block) block = first_fit_page_alloc(allocation_size, alignment, lowest_address);
	if (!block) {
		log_printf(LOG_ERROR "ERROR: Failed to allocate usable memory for kernel.\n");
		return block.error();
	}

	memcpy(block->data(), pointer_to(*image_address), image_size);
	*image_address = block->release();
	return EFI_SUCCESS;
}
