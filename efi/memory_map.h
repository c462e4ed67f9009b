// Reading the firmware's memory map.
#pragma once

#include "efi/firmware.h"

// Where read_memory_map leaves its answers. Sizes are in bytes.
struct memmap_query {
	EFI_MEMORY_DESCRIPTOR **descs_out; // a pool buffer, which the caller must free
	UINTN *size_inout;
	UINTN *desc_size_out;
	uint32_t *desc_version_out; // may be null
	UINTN *map_key_out;         // may be null
	UINTN *alloc_size_out;
};

// The buffer has room to spare, so that the map can be read into it again after it has grown.
EFI_STATUS read_memory_map(const memmap_query &query);

// A map and all that the firmware says about it.
struct memory_map {
	EFI_MEMORY_DESCRIPTOR *descriptors = nullptr;
	UINTN size = 0;
	UINTN descriptor_size = 0;
	uint32_t descriptor_version = 0;
	UINTN key = 0;
	UINTN buffer_size = 0;

	// Fills this record, and returns the owner of the descriptors.
	result<pool_buffer<EFI_MEMORY_DESCRIPTOR>> read();

	UINTN count() const { return size / descriptor_size; }

	// The firmware's descriptors may be larger than the record that we know.
	EFI_MEMORY_DESCRIPTOR &operator[](UINTN index) const
	{
		auto *bytes = reinterpret_cast<uint8_t *>(descriptors);
		return *reinterpret_cast<EFI_MEMORY_DESCRIPTOR *>(bytes + index * descriptor_size);
	}
};
