@ What stays behind in HYP mode while the decompressor works in supervisor mode, and the calls
@ that reach it: HVC with the function in r0 and its argument in r1.
#include "boot/assembly.inc"

#define HYP_CALL_SET_VBAR	0
#define HYP_CALL_JUMP		1
hyp_call_unknown = 0x0badca11

	.text

hyp_vectors hyp_resident_vectors, trap=hyp_resident_call

@ In HYP mode, installs the stub and clears whatever would trap or mislead supervisor mode. In any
@ other mode it does nothing.
@ Changes: r7
routine hyp_resident_init
	test_for_hyp cpsr, r7
	bxne	lr

	adr	r7, hyp_resident_vectors
	mcr	HVBAR(r7)

	mov	r7, #0
	mcr	HCR(r7)
	mcr	HCPTR(r7)
	mcr	HSTR(r7)
	mcr	HSCTLR(r7)

	mrc	HDCR(r7)
	and	r7, r7, #HDCR_HPMN
	mcr	HDCR(r7)

	mrc	SCTLR(r7)
	orr	r7, r7, #SCTLR_CP15BEN
	bic	r7, r7, #SCTLR_ITD | SCTLR_SED
	bic	r7, r7, #SCTLR_WXN | SCTLR_UWXN
	mcr	SCTLR(r7)

	@ Supervisor mode reads these in place of the real identification.
	mrc	MIDR(r7)
	mcr	VPIDR(r7)
	mrc	MPIDR(r7)
	mcr	VMPIDR(r7)

	@ Let supervisor mode use a GICv3's system registers, without the virtual interface.
	mrc	ID_PFR1(r7)
	tst	r7, #ID_PFR1_GIC
	bxeq	lr
	mrc	ICC_HSRE(r7)
	orr	r7, r7, #ICC_HSRE_SRE | ICC_HSRE_ENABLE
	mcr	ICC_HSRE(r7)
	isb
	mrc	ICC_HSRE(r7)
	tst	r7, #ICC_HSRE_SRE	@ secure firmware may hold it at 0
	bxeq	lr
	mov	r7, #0
	mcr	ICH_HCR(r7)
	bx	lr

@ Serves a call, in HYP mode.
@ Out: r0 = 0, or hyp_call_unknown
routine hyp_resident_call
	cmp	r0, #HYP_CALL_JUMP
	bxeq	r1
	cmp	r0, #HYP_CALL_SET_VBAR
	bne	1f
	mcr	HVBAR(r1)
	eret
1:	movw	r0, #:lower16:hyp_call_unknown
	movt	r0, #:upper16:hyp_call_unknown
	eret

@ Points HVBAR at the vectors at r0.
@ Changes: r0, r1
routine hyp_call_set_vbar
	mov	r1, r0
	mov	r0, #HYP_CALL_SET_VBAR
	hvc	#0
	bx	lr

@ Continues at r0 in HYP mode. It returns only if other vectors than ours choose to.
routine hyp_call_jump
	mov	r1, r0
	mov	r0, #HYP_CALL_JUMP
	hvc	#0
	bx	lr
