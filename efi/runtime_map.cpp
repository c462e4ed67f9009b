#include "efi/runtime_map.h"

#include "efi/firmware.h"
#include "efi/options.h"
#include "efi/rng_seed.h"
#include "lib/arithmetic.h"

#include <string.h>

namespace {

constexpr uint32_t lowest_runtime_va = 512_MiB;

// The largest page and the smallest block that a kernel may map the regions with.
constexpr uint32_t large_page_size = 64_KiB;
constexpr uint32_t block_size = 2_MiB;

constexpr uint32_t random_spread = 1016 * block_size;

bool is_runtime(const EFI_MEMORY_DESCRIPTOR &region)
{
	return region.Attribute & EFI_MEMORY_RUNTIME;
}

// Takes the region's virtual range from va upward, and returns its VirtualStart.
uint64_t pack_region(const EFI_MEMORY_DESCRIPTOR &region, uint64_t &va)
{
	const uint64_t offset = region.PhysicalStart % large_page_size;
	const uint64_t size = region.NumberOfPages * EFI_PAGE_SIZE + offset;
	const bool maps_as_blocks = region.PhysicalStart % block_size == 0 && size >= block_size;

	const uint64_t base = align_up(va, maps_as_blocks ? block_size : large_page_size);
	va = base + size;
	return base + offset;
}

} // namespace

uint64_t runtime_va_base = lowest_runtime_va;
bool identity_runtime_map = false;

void read_runtime_map_policy()
{
	// Such firmware lists a driver's code and data as separate regions, which must not move apart.
	const auto *properties =
		static_cast<const EFI_PROPERTIES_TABLE *>(find_config_table(EFI_PROPERTIES_TABLE_GUID));
	identity_runtime_map =
		properties && (properties->MemoryProtectionAttribute &
	                   EFI_PROPERTIES_RUNTIME_MEMORY_PROTECTION_NON_EXECUTABLE_PE_DATA);

	const auto *services = static_cast<const EFI_RT_PROPERTIES_TABLE *>(
		find_config_table(EFI_RT_PROPERTIES_TABLE_GUID));
	if (services &&
	    !(services->RuntimeServicesSupported & EFI_RT_SUPPORTED_SET_VIRTUAL_ADDRESS_MAP))
		opt_novamap = true;
}

void randomise_runtime_base()
{
	if (opt_nokaslr || identity_runtime_map) return;

	uint32_t random = 0;
	if (rng_get_bytes(sizeof random, &random) == EFI_SUCCESS)
		runtime_va_base = lowest_runtime_va + ((uint64_t{random} * random_spread) >> 32);
}

bool assign_runtime_virtual_addresses(const memory_map &map, memory_map &runtime_array)
{
	runtime_array.size = 0;
	runtime_array.descriptor_size = map.descriptor_size;
	runtime_array.descriptor_version = map.descriptor_version;

	uint64_t va = runtime_va_base;
	UINTN runtime_count = 0;
	for (UINTN i = 0, count = map.count(); i < count; ++i) {
		EFI_MEMORY_DESCRIPTOR &region = map[i];
		if (!is_runtime(region)) continue;

		region.VirtualStart = region.PhysicalStart;
		if (opt_novamap) continue;
		if (!identity_runtime_map) region.VirtualStart = pack_region(region, va);

		if (runtime_array.buffer_size - runtime_array.size < map.descriptor_size) return false;
		memcpy(&runtime_array[runtime_count++], &region, map.descriptor_size);
		runtime_array.size += map.descriptor_size;
	}
	return true;
}

void set_virtual_address_map(const memory_map &final_map, const memory_map &runtime_array)
{
	if (opt_novamap) return;
	if (runtime_services().SetVirtualAddressMap(runtime_array.size, runtime_array.descriptor_size,
	                                            runtime_array.descriptor_version,
	                                            runtime_array.descriptors) == EFI_SUCCESS)
		return;

	for (UINTN i = 0, count = final_map.count(); i < count; ++i)
		if (is_runtime(final_map[i])) final_map[i].VirtualStart = 0;
}
