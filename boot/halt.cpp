#include "boot/halt.h"

#include "lib/division.h"

void write_text(const char *text)
{
	while (*text)
		decompressor_char_out(*text++);
}

// Never inlined, so that one breakpoint catches every failure.
[[gnu::noinline]] void halt_with_message(const char *msg)
{
	write_text("\n\n");
	write_text(msg);
	write_text("\n\n -- System halted");

	// The text has most likely gone nowhere, so whoever attaches a debugger finds it in r0.
	register const char *const r0 asm("r0") = msg;
	for (;;)
		asm volatile("" : : "r"(r0));
}

void report_division_by_zero()
{
	halt_with_message("Attempting division by 0!");
}

void report_stack_corruption()
{
	halt_with_message("stack-protector: Kernel stack is corrupted\n");
}

void report_buffer_overflow(const char * /*name*/)
{
	halt_with_message("detected buffer overflow");
}
