@ The least that a bootloader does: it copies an image into place and jumps, with the MMU off.
@ The test writes its orders into the words at the end.
#include "boot/assembly.inc"

	.section .start, "ax"

routine start
	adr	r9, orders
	ldm	r9, {r0-r6}
1:	subs	r6, r6, #4
	ldr	r9, [r4, r6]
	str	r9, [r5, r6]
	bne	1b

	@ Unmasked, so that the masks that the kernel finds are the image's work.
	cpsie	aif
	bx	r3

orders:
	.word	0, 0, 0		@ r0 to r2
	.word	0		@ where to jump
	.word	0, 0, 0		@ the image: from, to, size
