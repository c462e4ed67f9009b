#include "efi/rng_seed.h"

#include "efi/console.h"
#include "efi/firmware.h"
#include "efi/uefi/rng.h"

#include <string.h>

namespace {

constexpr EFI_GUID ORVEX_RNG_SEED_TABLE_GUID = guid("1ce1e5bc-7ceb-42f2-81e5-8aadf180f57b");

constexpr uint32_t fresh_size = 32;
constexpr uint32_t max_carried_size = 512; // a larger size is taken for a damaged table

struct rng_seed_record {
	uint32_t size; // of the seed, which follows

	uint8_t *seed() { return reinterpret_cast<uint8_t *>(this + 1); }
};
static_assert(sizeof(rng_seed_record) == 4);

EFI_STATUS get_fresh_bytes(EFI_RNG_PROTOCOL &rng, uint8_t *buffer)
{
	const EFI_STATUS status = rng.GetRNG(&rng, &EFI_RNG_ALGORITHM_RAW, fresh_size, buffer);
	return status == EFI_UNSUPPORTED ? rng.GetRNG(&rng, nullptr, fresh_size, buffer) : status;
}

EFI_STATUS give_up(EFI_STATUS status, const char *warning, const rng_seed_record *earlier)
{
	log_printf(warning);
	if (earlier) log_printf(LOG_WARNING "WARNING: Retaining bootloader-supplied seed only");
	return status;
}

} // namespace

EFI_STATUS publish_rng_seed()
{
	EFI_RNG_PROTOCOL *rng = nullptr;
	if (EFI_STATUS status = locate_protocol(EFI_RNG_PROTOCOL_GUID, rng)) return status;

	auto *earlier = static_cast<rng_seed_record *>(find_config_table(ORVEX_RNG_SEED_TABLE_GUID));
	const uint32_t carried = earlier && earlier->size <= max_carried_size ? earlier->size : 0;
	const uint32_t record_size = sizeof(rng_seed_record) + fresh_size + carried;

	auto buffer = allocate_pool<rng_seed_record>(EfiACPIReclaimMemory, record_size);
	if (!buffer)
		return give_up(buffer.error(),
		               LOG_WARNING "WARNING: Failed to allocate memory for RNG seed.\n", earlier);
	rng_seed_record *record = buffer->get();

	EFI_STATUS status = get_fresh_bytes(*rng, record->seed());
	if (status == EFI_SUCCESS) {
		record->size = fresh_size + carried;
		if (carried) memcpy(record->seed() + fresh_size, earlier->seed(), carried);
		status = install_table(ORVEX_RNG_SEED_TABLE_GUID, record);
	}

	// Whoever is given this memory next must not find a seed in it.
	if (status) {
		memset(record, 0, record_size);
		free_pool(buffer->release());
		return give_up(status, LOG_WARNING "WARNING: Failed to obtain seed from EFI_RNG_PROTOCOL\n",
		               earlier);
	}
	if (carried) {
		memset(earlier->seed(), 0, carried);
		free_pool(earlier);
	}

	buffer->leave_to_kernel();
	return EFI_SUCCESS;
}

EFI_STATUS rng_get_bytes(uint32_t size, void *buffer)
{
	EFI_RNG_PROTOCOL *rng = nullptr;
	if (EFI_STATUS status = locate_protocol(EFI_RNG_PROTOCOL_GUID, rng)) return status;
	return rng->GetRNG(rng, nullptr, size, buffer);
}
