// The boot under UEFI, top to bottom. What a step acquires has an owner, so a failure is a plain
// return to the firmware, which gives everything back in the reverse order.
#include "boot/reentry.h"
#include "efi/cmdline.h"
#include "efi/console.h"
#include "efi/cpu_state.h"
#include "efi/exit_boot.h"
#include "efi/files.h"
#include "efi/graphics.h"
#include "efi/initrd.h"
#include "efi/mem_reserve.h"
#include "efi/options.h"
#include "efi/placement.h"
#include "efi/rng_seed.h"
#include "efi/runtime_map.h"
#include "efi/secure_boot.h"
#include "efi/tpm_log.h"

#include <string.h>

namespace {

EFI_STATUS fail(EFI_STATUS status, const char *message)
{
	log_printf(message);
	return status;
}

// Null when there is no frame buffer to describe.
display_table set_up_graphics()
{
	UINTN list_size = 0;
	if (locate_handles(EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID, list_size, nullptr) !=
	    EFI_BUFFER_TOO_SMALL)
		return {};

	display_table display = create_display_info();
	if (!display ||
	    configure_graphics_output(*display.get(), EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID, list_size))
		return {};
	return display;
}

// Nobody has signed a tree in a file, so it is loaded only if Secure Boot is known to be off.
result<loaded_data> load_tree_file(const EFI_LOADED_IMAGE_PROTOCOL &image, const char *cmdline)
{
	if (query_secure_boot_state() == secure_boot_state::disabled)
		return load_files_named_in_options(image, u"dtb=", no_address_limit, no_address_limit);

	if (strstr(cmdline, "dtb=")) log_printf(LOG_ERROR "ERROR: Ignoring DTB from command line.\n");
	return loaded_data{};
}

void choose_tree(tree_contents &contents, const loaded_data &tree_file)
{
	if (tree_file.pages.data()) {
		contents.tree_addr = tree_file.pages.data();
		contents.tree_size = tree_file.size;
		log_printf(LOG_INFO "Using DTB from command line\n");
		return;
	}

	contents.tree_addr = tree_from_config_table(&contents.tree_size);
	log_printf(contents.tree_addr ? LOG_INFO "Using DTB from configuration table\n"
	                              : LOG_INFO "Generating empty DTB\n");
}

// The kernel may well boot without it, so a failure is only reported.
loaded_data load_initrd(uint32_t kernel_destination)
{
	if (opt_noinitrd) return {};

	auto initrd = load_initrd_by_device_path(initrd_limit_for(kernel_destination));
	if (initrd) return std::move(*initrd);

	log_printf(LOG_ERROR "ERROR: Failed to load initrd!\n");
	return {};
}

} // namespace

// The PE entry point. It returns only when the boot has failed.
extern "C" EFI_STATUS uefi_image_main(EFI_HANDLE image_handle, EFI_SYSTEM_TABLE *system_table)
{
	uefi_systab = system_table;
	if (system_table->Hdr.Signature != EFI_SYSTEM_TABLE_SIGNATURE) return EFI_INVALID_PARAMETER;
	bind_stack_guard();

	if (EFI_STATUS status = check_cpu_and_record_entry_state()) return status;

	EFI_LOADED_IMAGE_PROTOCOL *image = nullptr;
	if (EFI_STATUS status = handle_protocol(image_handle, EFI_LOADED_IMAGE_PROTOCOL_GUID, image))
		return fail(status, LOG_ERROR "ERROR: Failed to get loaded image protocol\n");

	int32_t cmdline_size = 0;
	const pool_buffer<char> cmdline = load_options_to_cmdline(*image, &cmdline_size);
	if (!cmdline)
		return fail(EFI_OUT_OF_RESOURCES,
		            LOG_ERROR "ERROR: getting command line via LOADED_IMAGE_PROTOCOL\n");
	if (EFI_STATUS status = scan_boot_options(cmdline.get()))
		return fail(status, LOG_ERROR "ERROR: Failed to parse options\n");

	log_printf(LOG_INFO "Booting Orvex Kernel...\n");

	const display_table display = set_up_graphics();

	auto kernel = place_decompressed_kernel();
	if (!kernel) return fail(kernel.error(), LOG_ERROR "ERROR: Failed to relocate kernel\n");

	publish_tpm_event_log();

	auto tree_file = load_tree_file(*image, cmdline.get());
	if (!tree_file)
		return fail(tree_file.error(), LOG_ERROR "ERROR: Failed to load device tree!\n");

	tree_contents contents{.cmdline = cmdline.get()};
	choose_tree(contents, *tree_file);

	const loaded_data initrd = load_initrd(kernel->kernel_destination);
	contents.initrd_addr = initrd.pages.address();
	contents.initrd_size = initrd.size;

	publish_rng_seed();
	read_runtime_map_policy();
	randomise_runtime_base();
	install_mem_reserve_table();

	auto new_tree = build_tree_and_leave_boot_services(image_handle, contents);
	if (!new_tree)
		return fail(new_tree.error(),
		            LOG_ERROR "ERROR: Failed to update FDT and exit boot services\n");

	// This does not return, so no owner above gives anything back: it all stays for the kernel.
	record_exit_cpu_state();
	uefi_reentry(kernel->kernel_destination, *new_tree, tree_total_size(*new_tree));
}
