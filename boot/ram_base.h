#pragma once

#include <cstdint>

// Where RAM starts, on the plain path. That is the candidate, the entry code's guess, unless
// boot_params is a device tree whose memory lies elsewhere: then it is the lowest start of that
// memory, rounded up to ram_base_align. Runs before the fix-up, so it may use no global data.
extern "C" uint32_t select_ram_base(uint32_t candidate, const void *boot_params);
