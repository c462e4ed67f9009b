#include "efi/secure_boot.h"

#include "efi/console.h"
#include "efi/firmware.h"

namespace {

constexpr EFI_GUID MOK_VARIABLE_GUID = guid("605dab50-e046-4300-abb6-3dd810dd8b23");

EFI_STATUS read_byte_variable(const CHAR16 *name, const EFI_GUID &vendor, uint8_t &value,
                              uint32_t *attributes = nullptr)
{
	UINTN size = sizeof value;
	return runtime_services().GetVariable(name, &vendor, attributes, &size, &value);
}

// A loader before us may say that the machine's owner has turned the checks off. Only a volatile
// variable is believed: a stored one could have been written by any system that ran earlier.
bool owner_turned_checks_off()
{
	uint8_t state = 0;
	uint32_t attributes = 0;
	return read_byte_variable(u"MokSBStateRT", MOK_VARIABLE_GUID, state, &attributes) ==
	           EFI_SUCCESS &&
	       !(attributes & EFI_VARIABLE_NON_VOLATILE) && state == 1;
}

} // namespace

secure_boot_state query_secure_boot_state()
{
	uint8_t secure_boot = 0;
	const EFI_STATUS status = read_byte_variable(u"SecureBoot", EFI_GLOBAL_VARIABLE, secure_boot);
	if (status == EFI_NOT_FOUND) return secure_boot_state::disabled;
	if (status) {
		log_printf(LOG_ERROR "ERROR: Could not determine UEFI Secure Boot status.\n");
		return secure_boot_state::unknown;
	}

	uint8_t setup_mode = 0; // stays so if it cannot be read
	read_byte_variable(u"SetupMode", EFI_GLOBAL_VARIABLE, setup_mode);
	if (secure_boot == 0 || setup_mode == 1 || owner_turned_checks_off())
		return secure_boot_state::disabled;

	log_printf(LOG_INFO "UEFI Secure Boot is enabled.\n");
	return secure_boot_state::enabled;
}
