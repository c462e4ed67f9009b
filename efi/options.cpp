#include "efi/options.h"

#include "efi/cmdline.h"
#include "efi/console.h"
#include "efi/video_option.h"
#include "lib/words.h"

#include <string.h>

bool opt_nokaslr = true;
bool opt_noinitrd = false;
bool opt_novamap = false;
bool opt_disable_early_pci_dma = false;

namespace {

bool same(const char *a, const char *b)
{
	return strcmp(a, b) == 0;
}

void apply_efi_list(const char *list)
{
	opt_novamap = option_list_has(list, "novamap");
	if (option_list_has(list, "disable_early_pci_dma")) opt_disable_early_pci_dma = true;
	if (option_list_has(list, "no_disable_early_pci_dma")) opt_disable_early_pci_dma = false;
	if (option_list_has(list, "debug")) log_threshold = log_everything;
}

void apply_option(const char *name, const char *value)
{
	const char *const our_video_driver = "efifb:";

	if (same(name, "nokaslr"))
		opt_nokaslr = true;
	else if (same(name, "quiet"))
		log_threshold = log_errors_only;
	else if (same(name, "noinitrd"))
		opt_noinitrd = true;
	else if (same(name, "efi") && value)
		apply_efi_list(value);
	else if (same(name, "video") && value && has_prefix(value, our_video_driver))
		parse_graphics_options(value + strlen(our_video_driver));
}

} // namespace

EFI_STATUS scan_boot_options(const char *cmdline)
{
	if (!cmdline) return EFI_SUCCESS;

	// Splitting writes into the text, and the kernel is to get the command line as it came.
	const size_t length = strnlen(cmdline, max_cmdline_length);
	auto copy = allocate_pool<char>(EfiLoaderData, length + 1);
	if (!copy) return copy.error();
	memcpy(copy->get(), cmdline, length);
	copy->get()[length] = '\0';

	for (char *word = skip_whitespace(copy->get()); *word;) {
		const char *name = nullptr;
		const char *value = nullptr;
		word = split_next_arg(word, &name, &value);
		if (same(name, "--") && !value) break;
		apply_option(name, value);
	}
	return EFI_SUCCESS;
}
