// Choosing a graphics output and its mode.
#pragma once

#include "efi/display_info.h"

// Applies video_request to the best of the outputs, whose list of handles takes list_size bytes,
// and describes the outcome in the record. A request that cannot be met is logged, but is no
// failure.
EFI_STATUS configure_graphics_output(display_info &record, const EFI_GUID &protocol,
                                     UINTN list_size);
