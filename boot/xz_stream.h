#pragma once

#include <cstdint>

// Decodes one XZ stream straight into out, which also serves as the dictionary and has no bound.
// Bytes after the stream are ignored. Returns 0, or calls error and then returns -1.
extern "C" int unpack_xz_stream(const uint8_t *in, uint32_t in_size, uint8_t *out,
                                void (*error)(const char *message));
