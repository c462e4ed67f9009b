#include "efi/exit_boot.h"

#include "efi/console.h"
#include "efi/options.h"
#include "efi/pci.h"
#include "efi/runtime_map.h"

namespace {

// The memory into which the final map's consequences are written. It exists beforehand, because
// any allocation after the map has been read makes the map stale.
struct final_map_context {
	memory_map &runtime_array;
	void *new_tree;
};

EFI_STATUS on_final_memory_map(const memory_map &map, const final_map_context &context)
{
	if (!assign_runtime_virtual_addresses(map, context.runtime_array)) return EFI_LOAD_ERROR;
	return write_memory_map_to_tree(context.new_tree, map);
}

EFI_STATUS exit_boot_with_memory_map(EFI_HANDLE image_handle, memory_map &map,
                                     const final_map_context &context)
{
	if (opt_disable_early_pci_dma) stop_bridge_bus_mastering();

	auto map_buffer = map.read();
	if (!map_buffer) return map_buffer.error();
	if (EFI_STATUS status = on_final_memory_map(map, context)) return status;

	// Even a failed attempt may shut the pool down, so the buffer stays from here on.
	map_buffer->leave_to_kernel();
	const EFI_STATUS first_attempt = boot_services().ExitBootServices(image_handle, map.key);
	if (first_attempt != EFI_INVALID_PARAMETER) return first_attempt;

	// The firmware changed the map as it wound down. That is what the spare room is for.
	map.size = map.buffer_size;
	if (EFI_STATUS status = boot_services().GetMemoryMap(
			&map.size, map.descriptors, &map.key, &map.descriptor_size, &map.descriptor_version))
		return status;
	if (EFI_STATUS status = on_final_memory_map(map, context)) return status;
	return boot_services().ExitBootServices(image_handle, map.key);
}

} // namespace

result<const void *> build_tree_and_leave_boot_services(EFI_HANDLE image_handle,
                                                        const tree_contents &contents)
{
	// The map is read here only for its buffer, which has room for the runtime regions.
	memory_map runtime_array;
	auto runtime_buffer = runtime_array.read();
	if (!runtime_buffer) {
		log_printf(LOG_ERROR "ERROR: Unable to retrieve UEFI memory map.\n");
		return runtime_buffer.error();
	}

	log_printf(LOG_INFO "Exiting boot services...\n");

	auto new_tree = build_kernel_tree(contents);
	if (!new_tree) return new_tree.error();

	memory_map final_map;
	if (exit_boot_with_memory_map(image_handle, final_map, {runtime_array, new_tree->data()})) {
		log_printf(LOG_ERROR "ERROR: Exit boot services failed.\n");
		return EFI_LOAD_ERROR;
	}

	set_virtual_address_map(final_map, runtime_array);
	runtime_buffer->leave_to_kernel();
	new_tree->leave_to_kernel();
	return static_cast<const void *>(new_tree->data());
}
