#include "efi/firmware.h"

#include <span>
#include <string.h>

EFI_SYSTEM_TABLE *uefi_systab = nullptr;

void free_pool(void *buffer)
{
	boot_services().FreePool(buffer);
}

void *find_config_table(EFI_GUID guid)
{
	for (const EFI_CONFIGURATION_TABLE &entry :
	     std::span(uefi_systab->ConfigurationTable, uefi_systab->NumberOfTableEntries))
		if (memcmp(&entry.VendorGuid, &guid, sizeof guid) == 0) return entry.VendorTable;
	return nullptr;
}

EFI_STATUS install_table(const EFI_GUID &guid, void *table)
{
	return boot_services().InstallConfigurationTable(&guid, table);
}

EFI_STATUS locate_handles(const EFI_GUID &protocol, UINTN &size, EFI_HANDLE *list)
{
	return boot_services().LocateHandle(ByProtocol, &protocol, nullptr, &size, list);
}
