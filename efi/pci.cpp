#include "efi/pci.h"

#include "efi/console.h"
#include "efi/firmware.h"
#include "efi/uefi/pci_io.h"

#include <optional>
#include <span>

namespace {

constexpr uint32_t command_register = 0x04;
constexpr uint32_t class_register = 0x0a;
constexpr uint16_t command_bus_master = 1 << 2;
constexpr uint16_t class_vga_display = 0x0300;
constexpr uint16_t class_pci_bridge = 0x0604;

EFI_PCI_IO_PROTOCOL *pci_io_of(EFI_HANDLE handle)
{
	EFI_PCI_IO_PROTOCOL *pci = nullptr;
	return handle_protocol(handle, EFI_PCI_IO_PROTOCOL_GUID, pci) ? nullptr : pci;
}

std::optional<uint16_t> read_config(EFI_PCI_IO_PROTOCOL *pci, uint32_t offset)
{
	uint16_t value = 0;
	if (pci->Pci.Read(pci, EfiPciIoWidthUint16, offset, 1, &value)) return {};
	return value;
}

// A driver may not expect its device to lose DMA, so it is stopped first. Bus 0 lies behind no
// bridge, and a display's driver stays for the sake of the frame buffer.
void disconnect_if_behind_bridge(EFI_HANDLE handle)
{
	EFI_PCI_IO_PROTOCOL *pci = pci_io_of(handle);
	UINTN segment = 0;
	UINTN bus = 0;
	UINTN device = 0;
	UINTN function = 0;
	if (!pci || pci->GetLocation(pci, &segment, &bus, &device, &function) || bus == 0) return;

	const auto device_class = read_config(pci, class_register);
	if (device_class && *device_class != class_vga_display)
		boot_services().DisconnectController(handle, nullptr, nullptr);
}

void stop_mastering_if_bridge(EFI_HANDLE handle)
{
	EFI_PCI_IO_PROTOCOL *pci = pci_io_of(handle);
	if (!pci || read_config(pci, class_register) != class_pci_bridge) return;

	const auto command = read_config(pci, command_register);
	if (!command || !(*command & command_bus_master)) return;

	uint16_t stopped = *command & ~command_bus_master;
	if (pci->Pci.Write(pci, EfiPciIoWidthUint16, command_register, 1, &stopped))
		log_printf(LOG_ERROR "ERROR: Failed to disable PCI busmastering\n");
}

void report_unlisted_handles()
{
	log_printf(LOG_ERROR "ERROR: Failed to locate PCI I/O handles'\n");
}

} // namespace

void stop_bridge_bus_mastering()
{
	UINTN size = 0;
	const EFI_STATUS probe = locate_handles(EFI_PCI_IO_PROTOCOL_GUID, size, nullptr);
	if (probe == EFI_SUCCESS || probe == EFI_NOT_FOUND) return;
	if (probe != EFI_BUFFER_TOO_SMALL) return report_unlisted_handles();

	auto pci_handle = allocate_pool<EFI_HANDLE>(EfiLoaderData, size);
	if (!pci_handle) {
		log_printf(LOG_ERROR "ERROR: Failed to allocate memory for 'pci_handle'\n");
		return;
	}
	if (locate_handles(EFI_PCI_IO_PROTOCOL_GUID, size, pci_handle->get()))
		return report_unlisted_handles();

	const std::span handles(pci_handle->get(), size / sizeof(EFI_HANDLE));
	for (EFI_HANDLE handle : handles)
		disconnect_if_behind_bridge(handle);
	for (EFI_HANDLE handle : handles)
		stop_mastering_if_bridge(handle);
}
