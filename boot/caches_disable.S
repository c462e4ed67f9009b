@ Turning the MMU and the data cache off. The contract is in caches.inc.
#include "boot/caches.inc"

	.section .caches.disable, "ax"

@ The caller has flushed what must survive. The instruction cache stays as it is.
routine caches_disable
	mov	r3, #DISABLE_SLOT
	b	cpu_cache_dispatch

routine v4_caches_disable
	change_sctlr clear=(SCTLR_M | SCTLR_C | SCTLR_W)
	mov	r0, #0
	mcr	IDCIALL(r0)
	mcr	TLBIALL(r0)
	return

routine v7_caches_disable
	change_sctlr clear=(SCTLR_M | SCTLR_C)
	mov	r0, #0
	mcr	TLBIALL(r0)
	mcr	BPIALL(r0)
	mcr	CP15DSB(r0)
	mcr	CP15ISB(r0)
	return

routine mpu94x_caches_disable
	change_sctlr clear=(SCTLR_M | SCTLR_C | SCTLR_W)
	mov	r0, #0
	mcr	CP15DSB(r0)
	mcr	DCIALL(r0)
	mcr	ICIALLU(r0)
	return

routine mpu740_caches_disable
	change_sctlr clear=(SCTLR_M | SCTLR_C | SCTLR_W)
	mov	r0, #0
	mcr	ARM7_CACHE_IALL(r0)
	return
