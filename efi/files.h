// Loading files from the volume that the image came from.
#pragma once

#include "efi/pages.h"
#include "efi/uefi/loading.h"

#include <string_view>

// Loads each file whose name follows the prefix in the load options, back to back, below
// soft_limit if there is room and below hard_limit in any case. A failure has been logged.
result<loaded_data> load_files_named_in_options(const EFI_LOADED_IMAGE_PROTOCOL &image,
                                                std::u16string_view prefix, uint32_t soft_limit,
                                                uint32_t hard_limit);
