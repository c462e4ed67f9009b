@ Getting written data to memory, and stale instructions out of the way. The contract is in
@ caches.inc.
#include "boot/caches.inc"

#define V4_DEFAULT_SPAN		0x10000
#define V4_DEFAULT_LINE		32
#define V4_LONGEST_LINE		64

#define MPU94X_SEGMENT_SHIFT	5
#define MPU94X_LAST_SEGMENT	7
#define MPU94X_INDEX_SHIFT	26
#define MPU94X_LAST_INDEX	63

.macro	return_if_deferred
	tst	kernel_destination, #CACHES_DEFERRED
	return	ne
.endm

	.section .caches.flush, "ax"

@ Cleans the data cache, unless CACHES_DEFERRED says that it is not ours yet. Only ARMv7 looks at
@ the range; the others work on the whole cache.
@ In: r0 = start, r1 = end (exclusive), which the handler finds in r11
routine caches_flush
	mov	r11, r1
	mov	r3, #FLUSH_SLOT
	b	cpu_cache_dispatch

@ There is no operation that cleans, so reading twice the cache's size pushes the dirty lines out.
routine v4_caches_flush
	return_if_deferred
	mov	r2, #V4_DEFAULT_SPAN
	mov	r11, #V4_DEFAULT_LINE
	mrc	CTR(r3)
	teq	r3, r9			@ a processor without CTR answers with MIDR
	beq	1f

	lsr	r1, r3, #CTR_DSIZE_SHIFT
	and	r1, r1, #CTR_DSIZE_MASK
	mov	r2, #2 * 512
	lsl	r2, r2, r1
	tst	r3, #CTR_DM
	addne	r2, r2, r2, lsr #1
	lsr	r1, r3, #CTR_DLEN_SHIFT
	and	r1, r1, #CTR_DLEN_MASK
	mov	r11, #8
	lsl	r11, r11, r1

1:	bic	r1, pc, #V4_LONGEST_LINE - 1
	add	r2, r1, r2
2:	ldr	r3, [r1], r11
	teq	r1, r2
	bne	2b

	mov	r10, #0
	mcr	ICIALLU(r10)
	mcr	DCIALL(r10)
	mcr	CP15DSB(r10)
	return

routine v5tej_caches_flush
	return_if_deferred
1:	mrc	DCTCI(APSR_nzcv)
	bne	1b
	mov	r10, #0
	mcr	ICIALLU(r10)
	mcr	CP15DSB(r10)
	return

routine v6_caches_flush
	mov	r10, #0
	tst	kernel_destination, #CACHES_DEFERRED
	mcreq	DCCIALL(r10)
	mcr	ICIALLU(r10)
	mcreq	UCCIALL(r10)
	mcr	CP15DSB(r10)
	return

routine fa526_caches_flush
	return_if_deferred
	mov	r10, #0
	mcr	DCCIALL(r10)
	mcr	ICIALLU(r10)
	mcr	CP15DSB(r10)
	return

routine mpu94x_caches_flush
	return_if_deferred
	mov	r2, #1
	mov	r1, #MPU94X_LAST_SEGMENT << MPU94X_SEGMENT_SHIFT
1:	orr	r3, r1, #MPU94X_LAST_INDEX << MPU94X_INDEX_SHIFT
2:	mcr	DCCISW(r3)
	subs	r3, r3, r2, lsl #MPU94X_INDEX_SHIFT
	bhs	2b
	subs	r1, r1, r2, lsl #MPU94X_SEGMENT_SHIFT
	bhs	1b

	mov	r10, #0
	mcr	DCIALL(r10)
	mcr	ICIALLU(r10)
	mcr	CP15DSB(r10)
	return

@ This cache writes through, so it holds nothing to clean.
routine mpu740_caches_flush
	return_if_deferred
	mov	r10, #0
	mcr	ARM7_CACHE_IALL(r10)
	return

	.arch	armv7-a

routine v7_caches_flush
	allow_cp15_barriers r1
	mov	r10, #0
	tst	kernel_destination, #CACHES_DEFERRED
	bne	.Linstructions

	mrc	ID_MMFR1(r1)
	tst	r1, #ID_MMFR1_L1_HARVARD
	mcrne	DCCIALL(r10)
	bne	.Linstructions

	mrc	CTR(r2)
	ubfx	r2, r2, #CTR_DMINLINE_SHIFT, #CTR_DMINLINE_BITS
	mov	r1, #4
	lsl	r1, r1, r2		@ the size of a line
	sub	r2, r1, #1
	cmp	r0, r11
	beq	.Linstructions

	@ Up to the last line, inclusive: the end itself is 0 for a range that reaches 4 GiB.
	bic	r0, r0, r2
	sub	r11, r11, #1
	bic	r11, r11, r2
1:	mcr	DCCIMVAC(r0)
	cmp	r0, r11
	add	r0, r0, r1
	blo	1b

.Linstructions:
	mcr	CP15DSB(r10)
	mcr	ICIALLU(r10)
	mcr	CP15DSB(r10)
	mcr	CP15ISB(r10)
	return
