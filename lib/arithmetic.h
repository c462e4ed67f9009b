#pragma once

#include <concepts>
#include <cstdint>
#include <type_traits>

consteval uint32_t operator""_KiB(unsigned long long count)
{
	return count << 10;
}

consteval uint32_t operator""_MiB(unsigned long long count)
{
	return count << 20;
}

// The alignment is a power of two.
template <std::unsigned_integral T>
constexpr T align_down(T value, std::type_identity_t<T> alignment)
{
	return value & ~(alignment - 1);
}

// The result wraps to 0 when T holds no further multiple of the alignment.
template <std::unsigned_integral T>
constexpr T align_up(T value, std::type_identity_t<T> alignment)
{
	return align_down<T>(value + (alignment - 1), alignment);
}
