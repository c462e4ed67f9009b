// Events of a TPM log.
#pragma once

#include "tests/support/bytes.h"

inline const bytes sha1_digest = le16(0x0004) + bytes(20, 'a');
inline const bytes sha256_digest = le16(0x000b) + bytes(32, 'b');

inline bytes tcg1_event(uint32_t type, const bytes &data)
{
	return le_words({0, type}) + bytes(20, '\0') + le32(data.size()) + data;
}

// Opens a TCG 2 log with SHA-1 and SHA-256 digests.
inline const bytes tcg2_header =
	tcg1_event(3, bytes("Spec ID Event03\0", 16) + le_words({0, 0x02000200, 2}) + le16(0x0004) +
                      le16(20) + le16(0x000b) + le16(32) + '\0');

// All but the data, which takes 72 bytes with the usual digests.
inline bytes tcg2_event_start(uint32_t type, uint32_t data_size,
                              const bytes &digests = sha256_digest + sha1_digest)
{
	return le_words({7, type, 2}) + digests + le32(data_size);
}

// 88 bytes.
inline const bytes tcg2_event = tcg2_event_start(1, 16) + bytes(16, 'd');

inline bytes final_events_table(uint64_t count, const bytes &events)
{
	return le64(1) + le64(count) + events;
}
