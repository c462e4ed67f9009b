ENTRY(start)

SECTIONS
{
	.text 0 : { *(.start) *(.text .text.* .rodata .rodata.*) }
	/DISCARD/ : { *(.ARM.exidx*) }
}
