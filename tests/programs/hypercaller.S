@ Tries the resident HYP stub from outside, and has it take us back into HYP mode. There we
@ enter the sample kernel, with r2 at what we found.
@ In: HYP mode, r0 = hyp_resident_init, r1 = hyp_call_jump, r2 = the sample kernel
#include "boot/assembly.inc"

	.section .start, "ax"

routine start
	mov	r8, r1
	mov	r9, r2

	@ Leave the kind of mess that the stub has to clear: a trap on CP15 c0, and a false main ID.
	mov	r1, #1
	mcr	HSTR(r1)
	mcr	VPIDR(r1)
	blx	r0
	enter_supervisor_mode

	mrc	MIDR(r0)
	str	r0, found_main_id

	mov	r0, #2
	mov	r1, #0
	hvc	#0
	str	r0, found_unknown_call

	adr	r0, 1f
	bx	r8

1:	mov	r0, #0
	adr	r2, found_main_id
	bx	r9

found_main_id:
	.word	0
found_unknown_call:
	.word	0
