// Whole pages of EfiLoaderData, all below 4 GiB.
#pragma once

#include "efi/firmware.h"

constexpr uint32_t no_address_limit = UINT32_MAX;

// A larger size cannot be rounded up to pages. Asking for one gives EFI_OUT_OF_RESOURCES.
constexpr uint32_t max_pages_size = 0xfffff000;

constexpr uint32_t pages_for(uint32_t size)
{
	return size / EFI_PAGE_SIZE + (size % EFI_PAGE_SIZE != 0);
}

// Frees the pages that cover the size. A size of 0 frees nothing.
void free_pages_of_size(uint32_t size, uint32_t address);

// The pages that cover a size, which are freed when their owner goes out of scope.
class page_block {
public:
	page_block() = default;
	page_block(uint32_t address, uint32_t size) : address_(address), size_(size) {}
	page_block(page_block &&other) noexcept
		: address_(other.address_), size_(std::exchange(other.size_, 0))
	{
	}
	page_block &operator=(page_block other) noexcept
	{
		std::swap(address_, other.address_);
		std::swap(size_, other.size_);
		return *this;
	}
	~page_block() { free_pages_of_size(size_, address_); }

	uint32_t address() const { return address_; }
	uint8_t *data() const { return pointer_to(address_); }

	// Makes the caller answerable for the pages, and returns their address.
	[[nodiscard]] uint32_t release()
	{
		size_ = 0;
		return address_;
	}

	// From here on they are never freed.
	void leave_to_kernel() { size_ = 0; }

private:
	uint32_t address_ = 0;
	uint32_t size_ = 0;
};

// Something that was loaded: size bytes at the start of the pages. Address and size are 0 for
// nothing.
struct loaded_data {
	page_block pages;
	uint32_t size = 0;
};

// Pages wherever the firmware likes, as long as no byte of them lies above highest_address.
result<page_block> alloc_pages_below(uint32_t size, uint32_t highest_address);

// Pages from the first range of the memory map that holds them, or EFI_NOT_FOUND. The alignment is
// a power of two, and is raised to a page.
result<page_block> first_fit_page_alloc(uint32_t size, uint32_t alignment, uint32_t lowest_address);

// Copies an image into new pages, at the preferred address or else at the first fit, and replaces
// its address. The old place is not freed.
EFI_STATUS move_image_to(uint32_t *image_address, uint32_t image_size, uint32_t allocation_size,
                         uint32_t preferred_address, uint32_t alignment, uint32_t lowest_address);
