@ Debian builds libfdt with the stack protector. These are the two things that it then expects.
#include "boot/assembly.inc"

	.text

@ libfdt finds the guard through the global offset table, and is called before that is adjusted.
@ This stores the guard's run address in that one word.
@ Changes: r0, r1
routine bind_stack_guard
	address_of r0, __stack_chk_guard
	ldr	r1, 2f
1:	str	r0, [pc, r1]
	bx	lr
2:	.word	__stack_chk_guard(GOT_PREL) + (. - (1b + 8))

routine __stack_chk_fail
	b	report_stack_corruption

	.section .rodata
	.balign	4

@ There is no randomness this early, so the guard is made of the bytes that end a runaway text.
	.global	__stack_chk_guard
__stack_chk_guard:
	.byte	0x00, '\r', '\n', 0xff
