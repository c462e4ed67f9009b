#include "efi/cpu_state.h"

#include "efi/console.h"
#include "efi/firmware.h"

struct entry_cpu_state {
	uint32_t psr_at_entry;
	uint32_t sctlr_at_entry;
	uint32_t psr_after_exit;
	uint32_t sctlr_after_exit;
};
static_assert(sizeof(entry_cpu_state) == 16);

// Not constant, because the linker script gives it a place in the initialised data.
EFI_GUID ORVEX_ENTRY_CPU_STATE_GUID = guid("ef79e4aa-3c3d-4989-b902-07a943e550d2");
entry_cpu_state *entry_cpu_state_ptr = nullptr;

namespace {

constexpr uint32_t psr_mode_mask = 0x1f;
constexpr uint32_t psr_mode_hyp = 0x1a;
constexpr uint32_t sctlr_mmu_on = 1 << 0;

// Every read is volatile, or the compiler may move that of HSCTLR to where it traps.

uint32_t read_cpsr()
{
	uint32_t psr;
	asm volatile("mrs %0, cpsr" : "=r"(psr));
	return psr;
}

bool is_hyp(uint32_t psr)
{
	return (psr & psr_mode_mask) == psr_mode_hyp;
}

// The system control register that governs the mode.
uint32_t read_control(uint32_t psr)
{
	uint32_t control;
	if (is_hyp(psr))
		asm volatile("mrc p15, 4, %0, c1, c0, 0 @ HSCTLR" : "=r"(control));
	else
		asm volatile("mrc p15, 0, %0, c1, c0, 0 @ SCTLR" : "=r"(control));
	return control;
}

bool has_lpae()
{
	uint32_t features;
	asm volatile("mrc p15, 0, %0, c0, c1, 4 @ ID_MMFR0" : "=r"(features));

	// The field is signed, so 8 to 15 promise less than 0 does.
	const uint32_t vmsa = features & 0xf;
	constexpr uint32_t vmsa_with_long_descriptors = 5;
	return vmsa >= vmsa_with_long_descriptors && vmsa < 8;
}

} // namespace

EFI_STATUS check_cpu_and_record_entry_state()
{
	const uint32_t psr = read_cpsr();
	const uint32_t control = read_control(psr);
	log_printf(LOG_INFO "Entering in %s mode with MMU %sabled\n", is_hyp(psr) ? "HYP" : "SVC",
	           control & sctlr_mmu_on ? "en" : "dis");

	auto record = allocate_pool<entry_cpu_state>(EfiLoaderData);
	if (!record) {
		log_printf(LOG_ERROR "ERROR: allocate_pool() failed\n");
		return record.error();
	}
	entry_cpu_state_ptr = record->get();
	entry_cpu_state_ptr->psr_at_entry = psr;
	entry_cpu_state_ptr->sctlr_at_entry = control;

	if (EFI_STATUS status = install_table(ORVEX_ENTRY_CPU_STATE_GUID, record->get())) {
		log_printf(LOG_ERROR "ERROR: install_configuration_table() failed\n");
		return status;
	}

	if (!has_lpae()) {
		log_printf(LOG_ERROR "ERROR: This LPAE kernel is not supported by your CPU\n");
		install_table(ORVEX_ENTRY_CPU_STATE_GUID, nullptr);
		return EFI_UNSUPPORTED;
	}

	record->leave_to_kernel();
	return EFI_SUCCESS;
}

void record_exit_cpu_state()
{
	const uint32_t psr = read_cpsr();
	entry_cpu_state_ptr->psr_after_exit = psr;
	entry_cpu_state_ptr->sctlr_after_exit = read_control(psr);
}
