/*
 * Sizes TCG 2 log events with a good header and then with damaged ones, where a size of 0 means
 * that the event or the header was refused.
 */
#include "efi/tpm_events.h"
#include "tests/support/tpm.h"

#include <gtest/gtest.h>

namespace {

uint32_t size_of(const bytes &header, const bytes &event)
{
	const std::vector<uint8_t> exact_header(header.begin(), header.end());
	const std::vector<uint8_t> exact_event(event.begin(), event.end());
	return event2_size(exact_header, exact_event);
}

} // namespace

TEST(tpm_events, an_event_is_sized_by_the_headers_digests)
{
	// Two SHA-1 digests give 12 + 2 * (2 + 20) + 4 + 1 = 61. The largest sizes test the 32-bit
	// sum: 72 + (0xffffffff - 72) just fits, and two more would wrap.
	const std::pair<bytes, uint32_t> cases[] = {
		{tcg2_event, 88},
		{tcg2_event_start(0, 1, sha1_digest + sha1_digest), 61},
		{tcg2_event_start(1, 0), 72},
		{tcg2_event_start(0, 0), 0},
		{tcg2_event_start(1, 0, sha1_digest + le16(0x000c) + bytes(48, 'c')), 0},
		{le_words({7, 1, 1}) + sha1_digest + sha1_digest + le32(0), 0},
		{tcg2_event_start(1, 0xffffffff - 72), 0xffffffff},
		{tcg2_event_start(1, 0xffffffff - 70), 0},
		{tcg2_header, 0},
	};
	for (const auto &[event, size] : cases)
		EXPECT_EQ(size_of(tcg2_header, event), size);
}

TEST(tpm_events, nothing_is_sized_by_a_wrong_header)
{
	// The register, the type, the digest's ends, the signature's ends, the number of algorithms.
	for (const size_t offset : {0, 4, 8, 27, 32, 47, 56}) {
		// Each pass damages one bit of a fresh copy, so the refusal is due to that field alone.
		bytes header = tcg2_header;
		header[offset] ^= 2;
		EXPECT_EQ(size_of(header, tcg2_event), 0U) << offset;
	}
}
