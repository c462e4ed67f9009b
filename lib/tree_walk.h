// A check that libfdt leaves out. It takes a negative property length at its word, and may then
// walk a damaged device tree in a circle for ever.
#pragma once

#include <cstdint>

// True if every tag leads forward, from the offset to the next last_tag or the end of the tree.
bool tags_lead_forward(const void *tree, int offset, uint32_t last_tag);
