// The virtual addresses at which the kernel will call the firmware's runtime services.
#pragma once

#include "efi/memory_map.h"

extern uint64_t runtime_va_base;
extern bool identity_runtime_map; // the regions keep their physical addresses

// Sets identity_runtime_map, and perhaps opt_novamap, from what the firmware says of itself.
void read_runtime_map_policy();

// Moves runtime_va_base by a random amount, unless the options or the policy forbid it.
void randomise_runtime_base();

// Gives each runtime region of the map its VirtualStart, and makes runtime_array a map of these
// regions alone, which stays empty under opt_novamap. False when they do not fit into its buffer.
bool assign_runtime_virtual_addresses(const memory_map &map, memory_map &runtime_array);

// Tells the firmware, after the exit from boot services. If it refuses, the final map tells the
// kernel so.
void set_virtual_address_map(const memory_map &final_map, const memory_map &runtime_array);
