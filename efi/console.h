// Text for the firmware's console. It serves only while boot services do.
#pragma once

#include "efi/uefi/base.h"

// A format that begins with one of these is shown only if its level is below log_threshold, and
// then after "EFI stub: ".
#define LOG_MARKER "\x01"
#define LOG_ERROR LOG_MARKER "3"
#define LOG_WARNING LOG_MARKER "4"
#define LOG_INFO LOG_MARKER "6"
#define LOG_DEBUG LOG_MARKER "7"

constexpr int32_t log_errors_only = 4;
constexpr int32_t log_all_but_debug = 7;
constexpr int32_t log_everything = 10;

extern int32_t log_threshold;

EFI_STATUS console_out_utf16(const CHAR16 *text);

// Puts a carriage return before each line feed. Bytes that are not UTF-8 are shown as Latin-1.
void console_out_utf8(const char *text);

// Formats as efi/format.h describes. Returns the length, 0 for a message that is not shown, or -1
// for one that had to be cut.
int log_printf(const char *format, ...);
