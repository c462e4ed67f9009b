// Just enough firmware for the stub's text routines: a console, and a pool that is the host's heap,
// where the sanitizer watches it. It also puts the options back as they are at load.
#pragma once

#include "efi/cmdline.h"
#include "efi/console.h"
#include "efi/options.h"
#include "efi/video_option.h"

#include <cstdlib>
#include <string>
#include <vector>

class host_firmware {
public:
	host_firmware()
	{
		services_.AllocatePool = [](EFI_MEMORY_TYPE, UINTN size, void **buffer) {
			*buffer = std::malloc(size);
			return EFI_SUCCESS;
		};
		services_.FreePool = [](void *buffer) {
			std::free(buffer);
			return EFI_SUCCESS;
		};
		output_.OutputString = [](EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *, const CHAR16 *text) {
			pieces.emplace_back(text);
			return EFI_SUCCESS;
		};
		table_.BootServices = &services_;
		table_.ConOut = &output_;
		uefi_systab = &table_;

		pieces.clear();
		log_threshold = 7;
		opt_nokaslr = opt_noinitrd = opt_novamap = opt_disable_early_pci_dma = false;
		video_request = {};
	}
	host_firmware(const host_firmware &) = delete;
	~host_firmware() { uefi_systab = nullptr; }

	static std::u16string console()
	{
		std::u16string all;
		for (const std::u16string &piece : pieces)
			all += piece;
		return all;
	}

	static inline std::vector<std::u16string> pieces;

private:
	EFI_BOOT_SERVICES services_{};
	EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL output_{};
	EFI_SYSTEM_TABLE table_{};
};

// A copy with nothing behind it, not even a NUL, so that the sanitizer sees any overrun.
template <typename Unit>
std::vector<Unit> exactly(const std::basic_string<Unit> &text)
{
	return {text.begin(), text.end()};
}

inline std::string cmdline_from(const std::u16string &options, int32_t *size)
{
	const auto units = exactly(options);
	const auto byte_count = static_cast<uint32_t>(2 * units.size());
	return load_options_to_cmdline({.LoadOptionsSize = byte_count, .LoadOptions = units.data()},
	                               size)
	    .get();
}
