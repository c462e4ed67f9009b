#include "efi/tpm_events.h"

#include <string.h>

namespace {

// Takes unaligned values off the front of some bytes. Taking more than there is fails.
class reader {
public:
	explicit reader(byte_span bytes) : bytes_(bytes) {}

	bool skip(size_t size)
	{
		if (size > bytes_.size() - taken_) return false;
		taken_ += size;
		return true;
	}

	template <typename T>
	bool take(T &value)
	{
		return take(&value, sizeof value);
	}

	size_t taken() const { return taken_; }
	byte_span rest() const { return bytes_.subspan(taken_); }

private:
	bool take(void *value, size_t size)
	{
		const uint8_t *source = bytes_.data() + taken_;
		if (!skip(size)) return false;
		memcpy(value, source, size);
		return true;
	}

	byte_span bytes_;
	size_t taken_ = 0;
};

// The size of an event whose data is all that is left of it, or 0 if that does not fit in 32 bits.
uint32_t size_with_data(const reader &event, uint32_t data_size)
{
	const uint64_t size = uint64_t{event.taken()} + data_size;
	return size <= UINT32_MAX ? size : 0;
}

uint32_t event1_size(byte_span bytes)
{
	reader in(bytes);
	TCG_PCR_EVENT event;
	return in.take(event) ? size_with_data(in, event.EventSize) : 0;
}

// Takes a log's first event up to its table of digest sizes, and returns the table's length.
// 0 if this is not the event that opens a TCG 2 log.
uint32_t take_log_header(reader &in)
{
	TCG_PCR_EVENT event;
	TCG_EfiSpecIdEvent id;
	const bool valid = in.take(event) && event.PCRIndex == 0 && event.EventType == EV_NO_ACTION &&
	                   event.Digest == decltype(event.Digest){} && in.take(id) &&
	                   memcmp(id.signature.data(), "Spec ID Event03", id.signature.size()) == 0;
	return valid ? id.numberOfAlgorithms : 0;
}

bool skip_digest(reader &event, reader sizes, uint32_t algorithms)
{
	uint16_t algorithm = 0;
	if (!event.take(algorithm)) return false;

	for (TCG_EfiSpecIdEventAlgorithmSize entry; algorithms-- && sizes.take(entry);)
		if (entry.algorithmId == algorithm) return event.skip(entry.digestSize);
	return false;
}

} // namespace

uint32_t event2_size(byte_span header, byte_span event)
{
	reader sizes(header);
	const uint32_t algorithms = take_log_header(sizes);

	reader in(event);
	TCG_PCR_EVENT2 start;
	if (algorithms == 0 || !in.take(start) || start.DigestCount != algorithms) return 0;
	for (uint32_t digest = 0; digest < algorithms; ++digest)
		if (!skip_digest(in, sizes, algorithms)) return 0;

	uint32_t data_size = 0;
	if (!in.take(data_size) || (start.EventType == 0 && data_size == 0)) return 0;
	return size_with_data(in, data_size);
}

std::optional<uint32_t> event_log_size(EFI_TCG2_EVENT_LOG_FORMAT format, byte_span log,
                                       uint32_t last_offset)
{
	reader in(log);
	if (!in.skip(last_offset)) return {};

	const bool is_tcg2 = format == EFI_TCG2_EVENT_LOG_FORMAT_TCG_2;
	if (!in.skip(is_tcg2 ? event2_size(log, in.rest()) : event1_size(in.rest()))) return {};
	return in.taken();
}

std::optional<uint32_t> final_events_size(byte_span header, byte_span table)
{
	reader in(table);
	EFI_TCG2_FINAL_EVENTS_TABLE start;
	if (!in.take(start)) return {};

	for (auto events = static_cast<uint32_t>(start.NumberOfEvents); events; --events) {
		const uint32_t size = event2_size(header, in.rest());
		if (size == 0) break;
		if (!in.skip(size)) return {};
	}
	return in.taken() - sizeof start;
}
