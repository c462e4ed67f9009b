@ The first 4 KiB of the image: at once ARM code, an MS-DOS header and a PE/COFF header.
#include "boot/assembly.inc"

image_magic		= 0x016f2818
endian_marker		= 0x04030201
info_table_magic	= 0x45454545

#define MACHINE_ARM_MIXED	0x01c2
#define FILE_EXECUTABLE		0x0002
#define FILE_NO_LINE_NUMBERS	0x0004
#define FILE_32_BIT		0x0100
#define FILE_NO_DEBUG		0x0200
#define MAGIC_PE32		0x010b
#define SUBSYSTEM_EFI_APP	10
#define DATA_DIRECTORIES	6
#define SECTION_CODE		0x00000020
#define SECTION_DATA		0x00000040
#define SECTION_EXECUTE		0x20000000
#define SECTION_READ		0x40000000
#define SECTION_WRITE		0x80000000

@ An offset or a size that the linker works out. The image starts at 0, so the subtraction changes
@ nothing, but it tells scripts/check-relocations that this is no absolute address.
.macro	linked symbol
	.word	\symbol - image_header
.endm

.macro	section_header name, start, virtual_size, file_size, characteristics
0:	.ascii	"\name"
	.org	0b + 8
	linked	\virtual_size		@ VirtualSize
	linked	\start			@ VirtualAddress
	linked	\file_size		@ SizeOfRawData
	linked	\start			@ PointerToRawData
	.word	0, 0			@ PointerToRelocations, PointerToLinenumbers
	.hword	0, 0			@ NumberOfRelocations, NumberOfLinenumbers
	.word	\characteristics
.endm

	.section .header, "ax"

@ A plain bootloader jumps here. The first instruction is chosen for its encoding, which begins
@ with "MZ", and the second undoes it.
routine image_header
	eor	r5, r5, #0x4d000
	eor	r5, r5, #0x4d000
	.rept	6
	mov	r0, r0
	.endr
	b	boot_entry

	@ For bootloaders; the image itself reads none of these.
	.word	image_magic
	.word	0			@ start address: any
	linked	data_end		@ end address: the size of the file
	.word	endian_marker
	.word	info_table_magic
	linked	image_info_table
	linked	pe_signature		@ e_lfanew of the MS-DOS header

pe_signature:
	.ascii	"PE\0\0"

	.hword	MACHINE_ARM_MIXED	@ Machine
	.hword	2			@ NumberOfSections
	.word	0			@ TimeDateStamp
	.word	0, 0			@ PointerToSymbolTable, NumberOfSymbols
	.hword	section_table - optional_header	@ SizeOfOptionalHeader
	.hword	FILE_EXECUTABLE | FILE_NO_LINE_NUMBERS | FILE_32_BIT | FILE_NO_DEBUG

optional_header:
	.hword	MAGIC_PE32		@ Magic
	.byte	2, 20			@ MajorLinkerVersion, MinorLinkerVersion
	linked	text_size		@ SizeOfCode
	linked	data_virtual_size	@ SizeOfInitializedData
	.word	0			@ SizeOfUninitializedData
	linked	uefi_image_main		@ AddressOfEntryPoint
	linked	text_start		@ BaseOfCode
	linked	data_start		@ BaseOfData
	.word	0			@ ImageBase
	.word	section_alignment	@ SectionAlignment
	.word	file_alignment		@ FileAlignment
	.hword	0, 0			@ Major and MinorOperatingSystemVersion
	.hword	1, 0			@ Major and MinorImageVersion
	.hword	0, 0			@ Major and MinorSubsystemVersion
	.word	0			@ Win32VersionValue
	linked	image_end		@ SizeOfImage
	.word	image_header_size	@ SizeOfHeaders
	.word	0			@ CheckSum
	.hword	SUBSYSTEM_EFI_APP	@ Subsystem
	.hword	0			@ DllCharacteristics
	.word	0, 0, 0, 0		@ SizeOfStack and SizeOfHeap, Reserve and Commit
	.word	0			@ LoaderFlags
	.word	DATA_DIRECTORIES	@ NumberOfRvaAndSizes
	.fill	DATA_DIRECTORIES, 8, 0	@ no exports, imports, signature or relocations

section_table:
	section_header .text, text_start, text_size, text_size, \
		(SECTION_CODE | SECTION_EXECUTE | SECTION_READ)
	section_header .data, data_start, data_virtual_size, data_file_size, \
		(SECTION_DATA | SECTION_READ | SECTION_WRITE)

	nop
	nop
	.org	image_header_size
