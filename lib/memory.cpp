// The standard memory routines. They never make an unaligned access, since the MMU may be off.
#include <cstdint>
#include <string.h>

namespace {

using any_word [[gnu::may_alias]] = uint32_t;

bool is_word_aligned(const void *address)
{
	return reinterpret_cast<uintptr_t>(address) % sizeof(any_word) == 0;
}

void copy_upward(uint8_t *to, const uint8_t *from, size_t size)
{
	if (is_word_aligned(to) && is_word_aligned(from)) {
		for (; size >= sizeof(any_word); size -= sizeof(any_word)) {
			*reinterpret_cast<any_word *>(to) = *reinterpret_cast<const any_word *>(from);
			to += sizeof(any_word);
			from += sizeof(any_word);
		}
	}
	while (size--)
		*to++ = *from++;
}

} // namespace

void *memcpy(void *destination, const void *source, size_t size)
{
	copy_upward(static_cast<uint8_t *>(destination), static_cast<const uint8_t *>(source), size);
	return destination;
}

void *memmove(void *destination, const void *source, size_t size)
{
	auto *to = static_cast<uint8_t *>(destination);
	const auto *from = static_cast<const uint8_t *>(source);

	if (to <= from) {
		copy_upward(to, from, size);
	} else {
		while (size--)
			to[size] = from[size];
	}
	return destination;
}

void *memset(void *destination, int value, size_t size)
{
	for (auto *to = static_cast<uint8_t *>(destination); size; --size)
		*to++ = value;
	return destination;
}

int memcmp(const void *first, const void *second, size_t size)
{
	const auto *a = static_cast<const uint8_t *>(first);
	const auto *b = static_cast<const uint8_t *>(second);

	for (; size; --size, ++a, ++b)
		if (*a != *b) return *a - *b;
	return 0;
}

void *memchr(const void *memory, int value, size_t size)
{
	for (const auto *byte = static_cast<const uint8_t *>(memory); size; --size, ++byte)
		if (*byte == static_cast<uint8_t>(value)) return const_cast<uint8_t *>(byte);
	return nullptr;
}
