@ Records the state in which the sample kernel was entered, before anything can change it.
#include "boot/assembly.inc"

	.section .start, "ax"

routine start
	adr	r3, start
	mrs	r4, cpsr
	test_for_hyp cpsr, r5
	mrceq	HSCTLR(r5)
	mrcne	SCTLR(r5)

	@ The stack goes where the page directory was, so the kernel's own bytes stay as they came.
	mov	sp, r3
	push	{r0-r5}
	mov	r0, sp
	bl	report_entry

1:	wfi
	b	1b
