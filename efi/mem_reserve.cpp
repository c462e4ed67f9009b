#include "efi/mem_reserve.h"

#include "efi/console.h"
#include "efi/firmware.h"

namespace {

constexpr EFI_GUID ORVEX_MEM_RESERVE_TABLE_GUID = guid("888eb0c6-8ede-4ff5-a8f0-9aee5cb977c2");

// What the words mean is the kernel's business.
struct mem_reserve_head {
	std::array<uint32_t, 2> words;
	uint64_t double_word;
};
static_assert(sizeof(mem_reserve_head) == 16);

} // namespace

void install_mem_reserve_table()
{
	auto head = allocate_pool<mem_reserve_head>(EfiLoaderData);
	if (!head) {
		log_printf(LOG_ERROR "ERROR: Failed to allocate memreserve entry!\n");
		return;
	}

	*head->get() = {};

	// The record is kept whatever the firmware answers.
	if (install_table(ORVEX_MEM_RESERVE_TABLE_GUID, head->get()))
		log_printf(LOG_ERROR "ERROR: Failed to install memreserve config table!\n");
	head->leave_to_kernel();
}
