#include "efi/tpm_log.h"

#include "efi/console.h"
#include "efi/firmware.h"
#include "efi/tpm_events.h"

#include <string.h>

namespace {

constexpr EFI_GUID ORVEX_TPM_LOG_TABLE_GUID = guid("b7799cb0-eca2-4943-9667-1fae07b747fa");

// The log begins right after log_format, in the padding, so three zero bytes follow it.
struct tpm_log_record {
	uint32_t log_size;
	uint32_t preboot_final_bytes; // of the final-events table, which the log holds too
	uint8_t log_format;

	uint8_t *log()
	{
		return reinterpret_cast<uint8_t *>(this) + offsetof(tpm_log_record, log_format) + 1;
	}
};
static_assert(sizeof(tpm_log_record) == 12 && offsetof(tpm_log_record, log_format) == 8);

struct event_log {
	EFI_TCG2_EVENT_LOG_FORMAT format;
	EFI_PHYSICAL_ADDRESS location = 0;
	EFI_PHYSICAL_ADDRESS last_entry = 0; // 0 in an empty log
};

std::optional<event_log> get_event_log(EFI_TCG2_PROTOCOL &tcg2, EFI_TCG2_EVENT_LOG_FORMAT format)
{
	event_log log{format};
	BOOLEAN truncated = false;
	if (tcg2.GetEventLog(&tcg2, format, &log.location, &log.last_entry, &truncated) ||
	    !log.location)
		return {};
	return log;
}

// Up to the end of the address space, so that no size measured in it can wrap.
byte_span memory_from(uint32_t address)
{
	return {pointer_to(address), uint32_t{0} - address};
}

std::optional<uint32_t> size_of(const event_log &log)
{
	if (!log.last_entry) return 0;

	const uint32_t first = log.location;
	const uint32_t last = log.last_entry;
	if (last < first) return {};
	return event_log_size(log.format, memory_from(first), last - first);
}

std::optional<uint32_t> final_bytes_of(const event_log &log)
{
	if (log.format != EFI_TCG2_EVENT_LOG_FORMAT_TCG_2) return 0;

	const void *table = find_config_table(EFI_TCG2_FINAL_EVENTS_TABLE_GUID);
	if (!table) return 0;
	return final_events_size(memory_from(log.location), memory_from(address_of(table)));
}

} // namespace

void publish_tpm_event_log()
{
	EFI_TCG2_PROTOCOL *tcg2 = nullptr;
	if (locate_protocol(EFI_TCG2_PROTOCOL_GUID, tcg2)) return;

	auto log = get_event_log(*tcg2, EFI_TCG2_EVENT_LOG_FORMAT_TCG_2);
	if (!log) log = get_event_log(*tcg2, EFI_TCG2_EVENT_LOG_FORMAT_TCG_1_2);
	if (!log) return;

	const auto log_size = size_of(*log);
	if (!log_size || *log_size > UINT32_MAX - sizeof(tpm_log_record)) return;
	const uint32_t record_size = sizeof(tpm_log_record) + *log_size;

	auto buffer = allocate_pool<tpm_log_record>(EfiACPIReclaimMemory, record_size);
	if (!buffer) {
		log_printf(LOG_ERROR "ERROR: Unable to allocate memory for event log\n");
		return;
	}

	const auto final_bytes = final_bytes_of(*log);
	if (!final_bytes) return;

	tpm_log_record *record = buffer->get();
	memset(record, 0, record_size);
	record->log_size = *log_size;
	record->preboot_final_bytes = *final_bytes;
	record->log_format = log->format;
	memcpy(record->log(), pointer_to(log->location), *log_size);

	if (install_table(ORVEX_TPM_LOG_TABLE_GUID, record) == EFI_SUCCESS) buffer->leave_to_kernel();
}
