#include "efi/key_wait.h"

#include "efi/firmware.h"

namespace {

constexpr uint64_t timer_ticks_per_microsecond = 10;

void close_event(EFI_EVENT event)
{
	boot_services().CloseEvent(event);
}

} // namespace

EFI_STATUS wait_for_key_or_timeout(uint32_t microseconds, EFI_INPUT_KEY *key)
{
	EFI_SIMPLE_TEXT_INPUT_PROTOCOL *input = uefi_systab->ConIn;
	if (!input) return EFI_UNSUPPORTED;

	EFI_EVENT timer = nullptr;
	if (EFI_STATUS status = boot_services().CreateEvent(EVT_TIMER, 0, nullptr, nullptr, &timer))
		return status;
	const owned<void, close_event> timer_owner(timer);

	const uint64_t ticks = microseconds * timer_ticks_per_microsecond;
	if (EFI_STATUS status = boot_services().SetTimer(timer, TimerRelative, ticks)) return status;

	const std::array events{input->WaitForKey, timer};
	UINTN signalled = 0;
	if (EFI_STATUS status = boot_services().WaitForEvent(events.size(), events.data(), &signalled))
		return status;
	return signalled == 0 ? input->ReadKeyStroke(input, key) : EFI_TIMEOUT;
}
