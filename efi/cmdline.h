// From the firmware's UTF-16 load options to the kernel's UTF-8 command line.
#pragma once

#include "efi/firmware.h"
#include "efi/uefi/loading.h"

#include <string_view>

constexpr uint32_t max_cmdline_length = 1023;

// The units of load options. They need not end in a NUL, and may hold one before their end.
std::u16string_view load_options_text(const void *options, uint32_t size);

// The options up to their first NUL or line feed, cut at a blank outside quotes if they are too
// long. cmdline_size receives the size of the buffer. Null when there is no memory for it.
pool_buffer<char> load_options_to_cmdline(const EFI_LOADED_IMAGE_PROTOCOL &image,
                                          int32_t *cmdline_size);

// Where a port may put right the load options that its firmware passes, before they are searched
// for file names. It changes nothing.
void load_options_hook(const void **options, uint32_t *size);
