// The TPM's protocol and the layouts of its event log, in which nothing is aligned.
#pragma once

#include "efi/uefi/base.h"

constexpr EFI_GUID EFI_TCG2_PROTOCOL_GUID = guid("607f766c-7455-42be-930b-e4d76db2720f");
constexpr EFI_GUID EFI_TCG2_FINAL_EVENTS_TABLE_GUID = guid("1e2ed096-30e2-4254-bd89-863bbef82325");

enum EFI_TCG2_EVENT_LOG_FORMAT : uint32_t {
	EFI_TCG2_EVENT_LOG_FORMAT_TCG_1_2 = 1,
	EFI_TCG2_EVENT_LOG_FORMAT_TCG_2 = 2,
};

struct EFI_TCG2_PROTOCOL {
	using GET_EVENT_LOG = EFI_STATUS(EFI_TCG2_PROTOCOL *, EFI_TCG2_EVENT_LOG_FORMAT,
	                                 EFI_PHYSICAL_ADDRESS *location,
	                                 EFI_PHYSICAL_ADDRESS *last_entry, BOOLEAN *truncated);
	void *unused[1];
	GET_EVENT_LOG *GetEventLog;
};
ASSERT_ARM_LAYOUT(offsetof(EFI_TCG2_PROTOCOL, GetEventLog) == 4);

constexpr uint32_t EV_NO_ACTION = 3;

// A TCG 1.2 event. EventSize bytes of data follow.
struct TCG_PCR_EVENT {
	uint32_t PCRIndex;
	uint32_t EventType;
	std::array<uint8_t, 20> Digest;
	uint32_t EventSize;
};
static_assert(sizeof(TCG_PCR_EVENT) == 32);

// The data of the TCG 1.2 event that opens a TCG 2 log. The table of digest sizes follows.
struct TCG_EfiSpecIdEvent {
	std::array<char, 16> signature;
	uint32_t platformClass;
	std::array<uint8_t, 4> versions;
	uint32_t numberOfAlgorithms;
};
static_assert(sizeof(TCG_EfiSpecIdEvent) == 28);

struct TCG_EfiSpecIdEventAlgorithmSize {
	uint16_t algorithmId;
	uint16_t digestSize;
};

// A TCG 2 event. The digests follow, each after its 16-bit algorithm; then the 32-bit EventSize
// and that many bytes of data.
struct TCG_PCR_EVENT2 {
	uint32_t PCRIndex;
	uint32_t EventType;
	uint32_t DigestCount;
};
static_assert(sizeof(TCG_PCR_EVENT2) == 12);

// TCG 2 events follow, back to back.
struct EFI_TCG2_FINAL_EVENTS_TABLE {
	uint64_t Version;
	uint64_t NumberOfEvents;
};
static_assert(sizeof(EFI_TCG2_FINAL_EVENTS_TABLE) == 16);
