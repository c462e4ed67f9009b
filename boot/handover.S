@ The way out into the kernel, and the way in from the EFI stub. Some of this is fetched with the
@ MMU off, so uefi_reentry cleans it to memory, together with the cache routines just before it.
#include "boot/assembly.inc"

#define NO_MACHINE_TYPE	0xffffffff

	.section .handover, "ax"

hyp_vectors hyp_handover_vectors, call_from_hyp=hyp_mmu_off_and_jump, trap=jump_to_kernel

@ Turns the caches off and enters the kernel, in HYP mode if the image was entered in HYP mode.
@ In: the start-up state; the kernel and our own data have been cleaned to memory
routine hand_over
	bl	caches_disable
	test_for_hyp spsr, r0
	bne	jump_to_kernel

	@ If we never left HYP mode, these vectors are installed already and the first call is the last.
	adr	r0, hyp_handover_vectors
	bl	hyp_call_set_vbar
	hvc	#0
	b	.

@ Turns the firmware's HYP mapping and data cache off, and enters the kernel.
routine hyp_mmu_off_and_jump
	mrc	HSCTLR(r0)
	bic	r0, r0, #SCTLR_M | SCTLR_C
	mcr	HSCTLR(r0)
	isb

@ Enters the kernel in the current mode, with the registers of the boot protocol.
routine jump_to_kernel
	mov	r0, #0
	mov	r1, machine_type
	mov	r2, boot_params
	bx	kernel_destination

@ Builds the start-up state from whatever the firmware left, and joins the plain path. The image
@ stays where it is: the caller has reserved the destination.
@ In: r0 = kernel destination, r1 = device tree, r2 = its size
routine uefi_reentry
	mov	kernel_destination, r0
	mov	boot_params, r1
	add	r5, r1, r2		@ the tree's end; the cache layer keeps r5

	address_of r0, cpu_cache_dispatch
	adr	r1, handover_end
	bl	caches_flush

	mrs	r0, cpsr
	msr	spsr_cxsf, r0
	test_for_hyp cpsr, r0
	beq	.Lin_hyp

	@ With the MMU on, the firmware's mapping and caches serve as they are.
	mrc	SCTLR(r0)
	tst	r0, #SCTLR_M
	orreq	kernel_destination, kernel_destination, #CACHES_DEFERRED
	b	.Ljoin

.Lin_hyp:
	mrc	HSCTLR(r0)
	tst	r0, #SCTLR_M
	beq	.Lin_hyp_with_mmu_off

	@ Stay in HYP mode, for the sake of the firmware's mapping and caches.
	bic	r0, r0, #SCTLR_TE
	mcr	HSCTLR(r0)
	adr	r0, hyp_handover_vectors
	mcr	HVBAR(r0)
	isb
	b	.Ljoin

	@ Our own mapping serves only the lower modes, so go on as after a plain start in HYP mode.
.Lin_hyp_with_mmu_off:
	mov	r6, kernel_destination
	bl	hyp_resident_init
	enter_supervisor_mode
	msr	spsr_cxsf, #MODE_HYP
	orr	kernel_destination, r6, #CACHES_DEFERRED

.Ljoin:
	mov	r0, boot_params
	mov	r1, r5
	bl	caches_flush

	address_of sp, stack_top
	mov	machine_type, #NO_MACHINE_TYPE
	b	fixup_and_decompress

handover_end:
