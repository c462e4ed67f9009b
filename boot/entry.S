@ The boot from a plain bootloader, top to bottom. The EFI stub joins at fixup_and_decompress, by
@ way of uefi_reentry. Nothing here uses the stack: see the start-up state in assembly.inc.
#include "boot/assembly.inc"

#define SEMIHOSTING_CALL	0x123456
#define SEMIHOSTING_ENTER_SVC	0x17
#define RAM_CANDIDATE_MASK	0xf8000000	/* 128 MiB */
#define COPY_STEP		32		/* eight registers */

@ Loads the address at which the kernel ends. The size is unaligned, so it is read byte by byte.
@ Changes: r2, r3
.macro	load_kernel_end register
	address_of r2, payload_size_trailer
	bic	\register, kernel_destination, #CACHES_DEFERRED
	.irp	byte, 0, 1, 2, 3
	ldrb	r3, [r2, #\byte]
	add	\register, \register, r3, lsl #8 * \byte
	.endr
.endm

@ This section has done its work when the decompression begins, and the kernel may overwrite it.
	.section .startup, "ax"

@ Takes the processor over and chooses the kernel's destination.
@ In: r1 = machine type, r2 = boot parameters, any mode
routine boot_entry
	mrs	r6, cpsr
	bl	hyp_resident_init
	mov	machine_type, r1
	mov	r5, r2			@ not r8 yet: FIQ mode has an r8 of its own

	tst	r6, #MODE_PRIVILEGED
	moveq	r0, #SEMIHOSTING_ENTER_SVC
	svceq	SEMIHOSTING_CALL
	enter_supervisor_mode
	msr	spsr_cxsf, r6
	mov	boot_params, r5

	address_of sp, stack_top
	bl	bind_stack_guard
	adr	r0, boot_entry
	and	r0, r0, #RAM_CANDIDATE_MASK
	mov	r1, boot_params
	bl	select_ram_base
	add	kernel_destination, r0, #kernel_offset

	@ The page directory goes right below the destination. If that could be on top of us, the
	@ caches wait until we have moved. Distances are compared because the limit itself could wrap.
	address_of r1, cache_deferral_limit
1:	adr	r0, 1b
	sub	r1, r1, r0
	subs	r0, kernel_destination, r0
	cmphi	r1, r0
	orrhi	kernel_destination, kernel_destination, #CACHES_DEFERRED
	blls	caches_enable

@ Moves the image above the kernel's end if the kernel would overwrite it, and runs again there.
@ In: the start-up state, without sp
routine placement_restart
	address_of sp, stack_top

	@ Does the kernel, with the page directory, lie above the end of our heap?
	add	r0, sp, #boot_heap_size + page_directory_size
	cmp	kernel_destination, r0
	bhs	fixup_and_decompress

	@ Does it end below the code that has still to run?
	load_kernel_end r0
	address_of r1, fixup_and_decompress
	cmp	r0, r1
	bls	fixup_and_decompress

	@ Neither. The gap keeps the copy off this loop and the cache layer, which must outlive it.
	add	r6, r0, #relocation_gap
	bic	r6, r6, #relocation_align - 1	@ target
	adr	r5, placement_restart
	bic	r5, r5, #COPY_STEP - 1		@ source
	sub	r6, r6, r5			@ how far we move

	@ HYP mode must find its vectors once the kernel has overwritten the present ones.
	test_for_hyp spsr, r0
	address_of r0, hyp_resident_vectors
	add	r0, r0, r6
	bleq	hyp_call_set_vbar

	@ From the top down, since the copy may overlap the original.
	address_of lr, data_end + COPY_STEP - 1
	bic	lr, lr, #COPY_STEP - 1
	add	r6, lr, r6
1:	ldmdb	lr!, {r0-r3, r9-r12}
	stmdb	r6!, {r0-r3, r9-r12}
	cmp	lr, r5
	bhi	1b

	mov	r0, r6				@ target
	sub	r6, r6, r5			@ how far we have moved
	add	r1, sp, r6
	bl	caches_flush
	adr	r0, placement_restart
	add	pc, r0, r6

	.section .fixup, "ax"

@ Makes the image fit to run C++ where it now lies, unpacks the kernel and enters it.
@ In: the start-up state; the caches are on unless CACHES_DEFERRED is set
routine fixup_and_decompress
	@ The image is linked at 0, so where it starts is also by how much the table is off.
	address_of r0, image_header
	cmp	r0, #0
	beq	2f
	address_of r1, got_start
	address_of r2, got_end
1:	ldr	r3, [r1]
	add	r3, r3, r0
	str	r3, [r1], #4
	cmp	r1, r2
	blo	1b
	bl	bind_stack_guard	@ its word held a run address already

	@ The last step may reach into the bottom of the stack, which holds nothing yet.
2:	address_of r5, bss_start
	address_of r6, bss_end
	.irp	register, r0, r1, r2, r3
	mov	\register, #0
	.endr
3:	stmia	r5!, {r0-r3}
	cmp	r5, r6
	blo	3b

	tst	kernel_destination, #CACHES_DEFERRED
	bic	kernel_destination, kernel_destination, #CACHES_DEFERRED
	blne	caches_enable

	mov	r0, kernel_destination
	mov	r1, sp
	add	r2, sp, #boot_heap_size
	mov	r3, machine_type
	bl	unpack_kernel_image

	mov	r0, kernel_destination
	load_kernel_end r1
	bl	caches_flush

	@ Our own data too: a line left dirty could be written back over what the kernel puts there.
	address_of r0, data_start
	add	r1, sp, #boot_heap_size
	bl	caches_flush
	b	hand_over
