#include "lib/division.h"

#include <bit>

uint64_t __aeabi_uidivmod(uint32_t dividend, uint32_t divisor)
{
	if (divisor == 0) report_division_by_zero();

	// Long division, from the highest place at which the divisor can fit.
	uint32_t quotient = 0;
	uint32_t remainder = dividend;
	for (int place = std::countl_zero(divisor) - std::countl_zero(dividend); place >= 0; --place) {
		if (remainder >= divisor << place) {
			remainder -= divisor << place;
			quotient |= 1U << place;
		}
	}
	return uint64_t{remainder} << 32 | quotient;
}

uint32_t __aeabi_uidiv(uint32_t dividend, uint32_t divisor)
{
	return static_cast<uint32_t>(__aeabi_uidivmod(dividend, divisor));
}
