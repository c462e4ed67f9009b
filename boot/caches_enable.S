@ Turning the caches on, under a flat mapping or one protection region. The contract is in
@ caches.inc; the table in caches_dispatch.S says which handler serves which processor.
#include "boot/caches.inc"

#define SECTION_SHIFT		20
#define SECTION_SIZE		(1 << SECTION_SHIFT)
#define SECTION_TO_ENTRY	(SECTION_SHIFT - 2)	/* from a base to its place in the directory */
#define SECTION			(1 << 1)
#define SECTION_BUFFERABLE	(1 << 2)
#define SECTION_CACHEABLE	(1 << 3)
#define SECTION_BIT4		(1 << 4)	/* always set before ARMv7; there, execute-never */
#define SECTION_FULL_ACCESS	(3 << 10)

#define V7_CACHED		(SECTION | SECTION_BUFFERABLE | SECTION_CACHEABLE)
#define V4_CACHED		(V7_CACHED | SECTION_BIT4)
#define UNCACHED		(SECTION | SECTION_BIT4)

#define DIRECTORY_ALIGN_SHIFT	14
#define WINDOW_ALIGN_SHIFT	18
#define WINDOW_SIZE		0x10000000

#define REGION_4_GIB_ENABLED	0x3f
#define REGION7_ONLY		(1 << 7)
#define REGION7_FULL_ACCESS	(3 << 14)

	.section .caches.enable, "ax"

@ Turns the caches on.
@ In: kernel_destination, without CACHES_DEFERRED
routine caches_enable
	mov	r3, #ENABLE_SLOT
	b	cpu_cache_dispatch

@ Maps all 4 GiB onto themselves. Only a window of 256 MiB that is sure to begin in RAM and our own
@ code are cacheable: anything else could be a device.
@ In: kernel_destination, r6 = the attributes of a cacheable section
@ Out: r3 = the page directory
@ Changes: r0 to r2, r10
routine build_flat_section_map
	sub	r3, kernel_destination, #page_directory_size
	lsr	r3, r3, #DIRECTORY_ALIGN_SHIFT
	lsl	r3, r3, #DIRECTORY_ALIGN_SHIFT
	lsr	r10, r3, #WINDOW_ALIGN_SHIFT
	lsl	r10, r10, #WINDOW_ALIGN_SHIFT

	@ The test is on the distance from the window's start, since its end may lie past 4 GiB.
	mov	r0, #0
1:	subs	r1, r0, r10
	movlo	r1, #WINDOW_SIZE
	cmp	r1, #WINDOW_SIZE
	orrlo	r1, r0, r6
	orrhs	r1, r0, #UNCACHED
	orr	r1, r1, #SECTION_FULL_ACCESS
	str	r1, [r3, r0, lsr #SECTION_TO_ENTRY]
	adds	r0, r0, #SECTION_SIZE
	bcc	1b

	@ Our code's section and the next, if there is one. They are counted from the start of the
	@ code and not from here, or a boundary in between would leave our caller execute-never.
	ldr	r0, 3f
2:	add	r0, pc, r0
	lsr	r0, r0, #SECTION_SHIFT
	lsl	r0, r0, #SECTION_SHIFT
	orr	r2, r6, #SECTION_FULL_ACCESS
	orr	r1, r0, r2
	str	r1, [r3, r0, lsr #SECTION_TO_ENTRY]
	adds	r0, r0, #SECTION_SIZE
	orrcc	r1, r0, r2
	strcc	r1, [r3, r0, lsr #SECTION_TO_ENTRY]
	return
3:	.word	image_header + image_header_size - (2b + 8)

@ Turns the MMU, the data cache and the write buffer on, before ARMv7.
@ In: r0 = the rest of the new SCTLR, r3 = the page directory
@ Changes: r0, r1
routine mmu_enable_common
	orr	r0, r0, #SCTLR_M | SCTLR_C | SCTLR_W
	mcr	TTBR0(r3)
	mov	r1, #DACR_ALL_MANAGER
	mcr	DACR(r1)

	@ These three share a cache line, so nothing is fetched during the switch. The return uses
	@ the value read back, shifted to nothing, so that it waits for the write.
	.balign	32
	mcr	SCTLR(r0)
	mrc	SCTLR(r0)
	sub	pc, lr, r0, lsr #32

routine v6_caches_enable
	change_sctlr set=SCTLR_U, clear=SCTLR_A
	@ Falls through.

routine v4_caches_enable
	mov	r12, lr
	mov	r6, #V4_CACHED
	bl	build_flat_section_map
	mov	r10, #0
	mcr	CP15DSB(r10)
	mcr	TLBIALL(r10)
	mrc	SCTLR(r0)
	orr	r0, r0, #SCTLR_I | SCTLR_RR
	orr	r0, r0, #SCTLR_P | SCTLR_D
	bl	mmu_enable_common
	mcr	TLBIALL(r10)
	mov	pc, r12

routine fa526_caches_enable
	mov	r12, lr
	mov	r6, #V4_CACHED
	bl	build_flat_section_map
	mov	r10, #0
	mcr	IDCIALL(r10)
	mcr	CP15DSB(r10)
	mcr	TLBIALL(r10)
	mrc	SCTLR(r0)
	orr	r0, r0, #SCTLR_I
	bl	mmu_enable_common
	mcr	TLBIALL(r10)
	mov	pc, r12

routine mpu94x_caches_enable
	mov	r0, #REGION_4_GIB_ENABLED
	mcr	MPU_D_REGION7(r0)
	mcr	MPU_I_REGION7(r0)
	mov	r0, #REGION7_ONLY
	mcr	MPU_D_CACHEABLE(r0)
	mcr	MPU_I_CACHEABLE(r0)
	mcr	MPU_BUFFERABLE(r0)
	mov	r0, #REGION7_FULL_ACCESS
	mcr	MPU_I_ACCESS(r0)
	mcr	MPU_D_ACCESS(r0)

	mov	r10, #0
	mcr	CP15DSB(r10)
	mcr	ICIALLU(r10)
	mcr	DCIALL(r10)
	mrc	SCTLR(r0)
	orr	r0, r0, #SCTLR_M | SCTLR_C | SCTLR_W | SCTLR_D
	orr	r0, r0, #SCTLR_I
	mcr	SCTLR(r0)
	mcr	ICIALLU(r10)
	mcr	DCIALL(r10)
	return

routine mpu740_caches_enable
	mov	r0, #REGION_4_GIB_ENABLED
	mcr	MPU_D_REGION7(r0)
	mov	r0, #REGION7_ONLY
	mcr	MPU_D_CACHEABLE(r0)
	mcr	MPU_BUFFERABLE(r0)
	mov	r0, #REGION7_FULL_ACCESS
	mcr	MPU_D_ACCESS(r0)

	mov	r10, #0
	mcr	ARM7_CACHE_IALL(r10)
	change_sctlr set=(SCTLR_M | SCTLR_C | SCTLR_W)
	mcr	ARM7_CACHE_IALL(r10)
	return

	.arch	armv7-a

@ A processor without an MMU gets its caches and nothing else.
routine v7_caches_enable
	mov	r12, lr
	allow_cp15_barriers r0
	mrc	ID_MMFR0(r11)
	ands	r11, r11, #ID_MMFR0_VMSA
	mov	r6, #V7_CACHED
	blne	build_flat_section_map

	mov	r10, #0
	mcr	CP15DSB(r10)
	cmp	r11, #0			@ from here on, "ne" means that there is an MMU
	mcrne	TLBIALL(r10)

	mrc	SCTLR(r0)
	bic	r0, r0, #SCTLR_TRE
	bic	r0, r0, #SCTLR_A
	orr	r0, r0, #SCTLR_C | SCTLR_W | SCTLR_P | SCTLR_CP15BEN
	orr	r0, r0, #SCTLR_I | SCTLR_RR
	orr	r0, r0, #SCTLR_U
	beq	1f

	orr	r0, r0, #SCTLR_M
	mcr	TTBR0(r3)
	mov	r1, #DACR_DOMAIN0_CLIENT	@ a manager would ignore execute-never
	mcr	DACR(r1)
	mrc	TTBCR(r1)
	bic	r1, r1, #TTBCR_EAE		@ short descriptors...
	bic	r1, r1, #TTBCR_PD0 | TTBCR_N	@ ...and TTBR0 for every address
	mcr	TTBCR(r1)

1:	mcr	CP15ISB(r10)
	mcr	SCTLR(r0)
	mrc	SCTLR(r0)
	mcr	CP15ISB(r10)
	mov	pc, r12
