#include "efi/initrd.h"

#include "efi/console.h"
#include "efi/uefi/loading.h"
#include "lib/arithmetic.h"

namespace {

constexpr uint32_t kernel_reach = 512_MiB;
constexpr uint32_t kernel_reach_align = 4_MiB;

constexpr EFI_GUID ORVEX_EFI_INITRD_MEDIA_GUID = guid("5568e427-68fc-4f3d-ac74-ca555231cc68");

constexpr struct {
	VENDOR_DEVICE_PATH vendor;
	EFI_DEVICE_PATH_PROTOCOL end;
} initrd_media_device_path = {
	{{MEDIA_DEVICE_PATH, MEDIA_VENDOR_DP, sizeof(VENDOR_DEVICE_PATH)}, ORVEX_EFI_INITRD_MEDIA_GUID},
	{END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, sizeof(EFI_DEVICE_PATH_PROTOCOL)},
};
static_assert(sizeof initrd_media_device_path == 24);

} // namespace

uint32_t initrd_limit_for(uint32_t kernel_destination)
{
	const uint32_t base = align_down(kernel_destination, kernel_reach_align);
	return base > no_address_limit - kernel_reach ? no_address_limit : base + kernel_reach;
}

result<loaded_data> load_initrd_by_device_path(uint32_t hard_limit)
{
	// The look-up moves the path on to the part that the loader itself is to see.
	const EFI_DEVICE_PATH_PROTOCOL *path = &initrd_media_device_path.vendor.Header;
	EFI_HANDLE handle = nullptr;
	EFI_LOAD_FILE2_PROTOCOL *loader = nullptr;
	EFI_STATUS status =
		boot_services().LocateDevicePath(&EFI_LOAD_FILE2_PROTOCOL_GUID, &path, &handle);
	if (status == EFI_SUCCESS)
		status = handle_protocol(handle, EFI_LOAD_FILE2_PROTOCOL_GUID, loader);
	if (status == EFI_NOT_FOUND) return loaded_data{};
	if (status) return status;

	constexpr BOOLEAN boot_policy = false;
	UINTN size = 0;
	if (loader->LoadFile(loader, path, boot_policy, &size, nullptr) != EFI_BUFFER_TOO_SMALL)
		return EFI_LOAD_ERROR;

	auto pages = alloc_pages_below(size, hard_limit);
	if (!pages) return pages.error();
	if (loader->LoadFile(loader, path, boot_policy, &size, pages->data())) return EFI_LOAD_ERROR;

	log_printf(LOG_INFO "Loaded initrd from ORVEX_EFI_INITRD_MEDIA_GUID device path\n");
	return loaded_data{std::move(*pages), size};
}
