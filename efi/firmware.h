// The way to the firmware, and the calls that several services make.
#pragma once

#include "efi/owned.h"
#include "efi/result.h"
#include "efi/uefi/system_table.h"

extern EFI_SYSTEM_TABLE *uefi_systab;

inline EFI_BOOT_SERVICES &boot_services()
{
	return *uefi_systab->BootServices;
}

inline EFI_RUNTIME_SERVICES &runtime_services()
{
	return *uefi_systab->RuntimeServices;
}

// The firmware maps memory onto itself, so a physical address below 4 GiB is a pointer.
template <typename T = uint8_t>
T *pointer_to(uint32_t address)
{
	return reinterpret_cast<T *>(uintptr_t{address});
}

inline uint32_t address_of(const void *pointer)
{
	return reinterpret_cast<uintptr_t>(pointer);
}

void free_pool(void *buffer);

template <typename T>
using pool_buffer = owned<T, free_pool>;

// The memory is not cleared.
template <typename T>
result<pool_buffer<T>> allocate_pool(EFI_MEMORY_TYPE type, UINTN size = sizeof(T))
{
	void *buffer = nullptr;
	if (EFI_STATUS status = boot_services().AllocatePool(type, size, &buffer)) return status;
	return pool_buffer<T>(static_cast<T *>(buffer));
}

// The first configuration table under the GUID, or null.
void *find_config_table(EFI_GUID guid);

// Replaces a table of the same GUID. A null table withdraws it.
EFI_STATUS install_table(const EFI_GUID &guid, void *table);

template <typename Protocol>
EFI_STATUS handle_protocol(EFI_HANDLE handle, const EFI_GUID &guid, Protocol *&protocol)
{
	return boot_services().HandleProtocol(handle, &guid, reinterpret_cast<void **>(&protocol));
}

template <typename Protocol>
EFI_STATUS locate_protocol(const EFI_GUID &guid, Protocol *&protocol)
{
	return boot_services().LocateProtocol(&guid, nullptr, reinterpret_cast<void **>(&protocol));
}

// Lists the handles that carry a protocol. With a size of 0 and no list it answers
// EFI_BUFFER_TOO_SMALL if there are any, and leaves the list's size in bytes.
EFI_STATUS locate_handles(const EFI_GUID &protocol, UINTN &size, EFI_HANDLE *list);
