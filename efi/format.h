// The stub's one text formatter, in the manner of snprintf.
//
//   flags        - 0 + space #          width, precision   digits or *
//   lengths      hh h l (32 bits) ll    conversions        c s d i u o x X p %
//
// %ls and %lc take UTF-16 and write UTF-8; their width and precision count bytes. Any other
// conversion ends the output. At most size - 1 bytes and a NUL are stored, and the result is the
// length that the whole output has.
#pragma once

#include <cstdarg>
#include <cstdint>

int format_to_buffer(char *buffer, uint32_t size, const char *format, va_list arguments);
int format_string(char *buffer, uint32_t size, const char *format, ...);
