@ Tries the resident HYP stub from outside, and ends by having it enter the sample kernel in HYP
@ mode, with r2 at what it found.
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

	adr	r2, found_main_id
	mov	r0, r9
	bx	r8

found_main_id:
	.word	0
found_unknown_call:
	.word	0
