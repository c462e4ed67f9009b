#include "efi/memory_map.h"

namespace {

constexpr UINTN first_guess_descriptors = 32;
constexpr UINTN spare_descriptors = 8;

} // namespace

EFI_STATUS read_memory_map(const memmap_query &query)
{
	UINTN &map_size = *query.size_inout;
	UINTN &descriptor_size = *query.desc_size_out;
	UINTN &buffer_size = *query.alloc_size_out;

	descriptor_size = sizeof(EFI_MEMORY_DESCRIPTOR);
	for (map_size = first_guess_descriptors * descriptor_size;;
	     map_size += spare_descriptors * descriptor_size) {
		buffer_size = map_size;
		auto buffer = allocate_pool<EFI_MEMORY_DESCRIPTOR>(EfiLoaderData, buffer_size);
		if (!buffer) return buffer.error();

		UINTN key = 0;
		uint32_t version = 0;
		descriptor_size = 0; // not every firmware reports it along with EFI_BUFFER_TOO_SMALL
		const EFI_STATUS status = boot_services().GetMemoryMap(&map_size, buffer->get(), &key,
		                                                       &descriptor_size, &version);
		if (status == EFI_BUFFER_TOO_SMALL) continue;
		if (status) return status;
		if ((buffer_size - map_size) / descriptor_size < spare_descriptors) continue;

		if (query.map_key_out) *query.map_key_out = key;
		if (query.desc_version_out) *query.desc_version_out = version;
		*query.descs_out = buffer->release();
		return EFI_SUCCESS;
	}
}

result<pool_buffer<EFI_MEMORY_DESCRIPTOR>> memory_map::read()
{
	if (EFI_STATUS status = read_memory_map(
			{&descriptors, &size, &descriptor_size, &descriptor_version, &key, &buffer_size}))
		return status;
	return pool_buffer<EFI_MEMORY_DESCRIPTOR>(descriptors);
}
