// The CRC-32 that XZ Embedded leaves to its user.
#include <array>
#include <cstdint>
#include <xz.h>

// Computed at run time, which keeps a kilobyte out of the image.
std::array<uint32_t, 256> crc32_table;

namespace {

constexpr uint32_t reflected_polynomial = 0xedb88320;

using any_word [[gnu::may_alias]] = uint32_t;

uint32_t shift_out_byte(uint32_t crc)
{
	return crc32_table[crc & 0xff] ^ (crc >> 8);
}

} // namespace

void xz_crc32_init()
{
	for (uint32_t byte = 0; byte < crc32_table.size(); ++byte) {
		uint32_t crc = byte;
		for (int bit = 0; bit < 8; ++bit)
			crc = (crc >> 1) ^ (crc & 1 ? reflected_polynomial : 0);
		crc32_table[byte] = crc;
	}
}

uint32_t xz_crc32(const uint8_t *buf, size_t size, uint32_t crc)
{
	crc = ~crc;

	// The whole kernel passes through here, and it is aligned: take it a word at a time.
	if (reinterpret_cast<uintptr_t>(buf) % sizeof(any_word) == 0) {
		const auto *word = reinterpret_cast<const any_word *>(buf);
		for (const auto *end = word + size / sizeof(any_word); word != end; ++word)
			crc = shift_out_byte(shift_out_byte(shift_out_byte(shift_out_byte(crc ^ *word))));
		buf = reinterpret_cast<const uint8_t *>(word);
		size %= sizeof(any_word);
	}
	while (size--)
		crc = shift_out_byte(crc ^ *buf++);

	return ~crc;
}
