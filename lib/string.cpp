// The standard string routines that the loader and libfdt use.
#include <cstdint>
#include <string.h>

size_t strnlen(const char *text, size_t limit)
{
	size_t length = 0;
	while (length < limit && text[length])
		++length;
	return length;
}

size_t strlen(const char *text)
{
	return strnlen(text, SIZE_MAX);
}

int strncmp(const char *first, const char *second, size_t limit)
{
	for (; limit; --limit) {
		const auto a = static_cast<uint8_t>(*first++);
		const auto b = static_cast<uint8_t>(*second++);
		if (a != b) return a < b ? -1 : 1;
		if (a == 0) break;
	}
	return 0;
}

int strcmp(const char *first, const char *second)
{
	return strncmp(first, second, SIZE_MAX);
}

char *strrchr(const char *text, int character)
{
	const char *last = nullptr;
	do {
		if (*text == static_cast<char>(character)) last = text;
	} while (*text++);
	return const_cast<char *>(last);
}

char *strstr(const char *text, const char *needle)
{
	const size_t length = strlen(needle);
	do {
		if (strncmp(text, needle, length) == 0) return const_cast<char *>(text);
	} while (*text++);
	return nullptr;
}
