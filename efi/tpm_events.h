// Measuring a TPM event log. The firmware says where events begin but not where they end, so each
// span here runs from such a beginning to the end of the memory that could hold it.
#pragma once

#include "efi/uefi/tcg2.h"

#include <optional>
#include <span>

using byte_span = std::span<const uint8_t>;

// The size of a TCG 2 event, by the digest sizes in the log's first event. 0 if it cannot be known.
uint32_t event2_size(byte_span header, byte_span event);

// The size of a log up to the end of its last event, or up to the start of that event if its size
// cannot be known. Nothing if the log cannot be that large.
std::optional<uint32_t> event_log_size(EFI_TCG2_EVENT_LOG_FORMAT format, byte_span log,
                                       uint32_t last_offset);

// The size of the events in a final-events table, up to the first whose size cannot be known.
// Nothing if the table cannot be that large.
std::optional<uint32_t> final_events_size(byte_span header, byte_span table);
