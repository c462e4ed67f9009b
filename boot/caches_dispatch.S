@ Which handlers serve which processor. The contract is in caches.inc.
#include "boot/caches.inc"

@ A slot is one instruction. It does not link, so the handler returns to the operation's caller.
.macro	slot family, operation
	.ifc	\family, none
	return
	.else
	b	\family\()_caches_\operation
	.endif
.endm

.macro	cpu_cache_row id, mask, enable, disable, flush
	.word	\id, \mask
	slot	\enable, enable
	slot	\disable, disable
	slot	\flush, flush
.endm

	.section .caches.dispatch, "ax"

@ Continues in a slot of the first row that matches this processor.
@ In: r3 = the slot's place in a row
@ Out, to the handler: r9 = MIDR, r12 = the row, r2 = its mask; r0 and r11 as they came
routine cpu_cache_dispatch
	mrc	MIDR(r9)
	adr	r12, cpu_cache_table
1:	ldm	r12, {r1, r2}
	eor	r1, r1, r9
	tst	r1, r2
	addeq	pc, r12, r3
	add	r12, r12, #ROW_SIZE
	b	1b

cpu_cache_table:
	@             id          mask        enable  disable flush
	cpu_cache_row 0x41000000, 0xff00f000, none,   none,   none	@ ARM, before the ARM7
	cpu_cache_row 0x41007000, 0xfff8fe00, none,   none,   none	@ ARM700, ARM710
	cpu_cache_row 0x41807200, 0xffffff00, v4,     v4,     none	@ ARM720T
	cpu_cache_row 0x41007400, 0xff00ff00, mpu740, mpu740, mpu740	@ ARM740T
	cpu_cache_row 0x41009400, 0xff00ff00, mpu94x, mpu94x, mpu94x	@ ARM940T, ARM946E-S
	cpu_cache_row 0x41069260, 0xff0ffff0, v4,     v4,     v5tej	@ ARM926EJ-S
	cpu_cache_row 0x00007000, 0x0000f000, none,   none,   none	@ any other ARM7
	cpu_cache_row 0x4401a100, 0xffffffe0, v4,     v4,     v4	@ StrongARM SA-110
	cpu_cache_row 0x6901b110, 0xfffffff0, v4,     v4,     v4	@ StrongARM SA-1100
	cpu_cache_row 0x56056900, 0xffffff00, v4,     v4,     v4	@ Marvell, parts 0x69x
	cpu_cache_row 0x56158000, 0xfffff000, v4,     v4,     v5tej	@ Marvell, parts 0x8xx
	cpu_cache_row 0x56050000, 0xff0f0000, v4,     v4,     v5tej	@ Marvell, any ARMv5TE
	cpu_cache_row 0x66015261, 0xff01fff1, fa526,  v4,     fa526	@ Faraday FA526
	cpu_cache_row 0x00020000, 0x000f0000, v4,     v4,     v4	@ ARMv4T
	cpu_cache_row 0x00050000, 0x000f0000, v4,     v4,     v4	@ ARMv5TE
	cpu_cache_row 0x00060000, 0x000f0000, v4,     v4,     v5tej	@ ARMv5TEJ
	cpu_cache_row 0x0007b000, 0x000ff000, v6,     v4,     v6	@ ARMv6, the ARM11 family
	cpu_cache_row 0x000f0000, 0x000f0000, v7,     v7,     v7	@ ARMv7 and later
	cpu_cache_row 0x00000000, 0x00000000, none,   none,   none	@ everything else
