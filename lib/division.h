// ARMv7-A need not have a divide instruction, so the compiler calls these for / and %.
#pragma once

#include <cstdint>

extern "C" {

uint32_t __aeabi_uidiv(uint32_t dividend, uint32_t divisor);

// The quotient in the low word and the remainder in the high one, that is, in r0 and r1.
uint64_t __aeabi_uidivmod(uint32_t dividend, uint32_t divisor);

// Defined by whoever links this library.
[[noreturn]] void report_division_by_zero();
}
