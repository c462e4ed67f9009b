// The words of the command line that steer the stub.
#pragma once

#include "efi/uefi/base.h"

extern bool opt_nokaslr; // true from the start, and no option clears it
extern bool opt_noinitrd;
extern bool opt_novamap;
extern bool opt_disable_early_pci_dma;

// Sets these flags, log_threshold and video_request. It fails only for lack of memory.
EFI_STATUS scan_boot_options(const char *cmdline);
