// The decompressor's messages, and its one way of failing. Nothing here uses global data, so it
// works before the fix-up and from the EFI stub.
#pragma once

extern "C" {

// Where every character of a message goes.
void decompressor_char_out(char c);

[[noreturn]] void halt_with_message(const char *msg);

// The failure hooks of the stack protector and of bounds-tested string operations. The hook of the
// division routines is declared beside them.
[[noreturn]] void report_stack_corruption();
[[noreturn]] void report_buffer_overflow(const char *name);
}

void write_text(const char *text);
