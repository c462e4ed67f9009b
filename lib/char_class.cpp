#include "lib/char_class.h"

namespace {

struct class_range {
	uint8_t first;
	uint8_t last;
	uint8_t classes;
};

constexpr class_range class_ranges[] = {
	{0x00, 0x08, class_control},
	{'\t', '\r', class_control | class_blank},
	{0x0e, 0x1f, class_control},
	{' ', ' ', class_blank | class_space},
	{'!', '/', class_punctuation},
	{'0', '9', class_digit},
	{':', '@', class_punctuation},
	{'A', 'F', class_upper | class_hex_letter},
	{'G', 'Z', class_upper},
	{'[', '`', class_punctuation},
	{'a', 'f', class_lower | class_hex_letter},
	{'g', 'z', class_lower},
	{'{', '~', class_punctuation},
	{0x7f, 0x7f, class_control},
	{0xa0, 0xa0, class_blank | class_space},
	{0xa1, 0xbf, class_punctuation},
	{0xc0, 0xd6, class_upper},
	{0xd7, 0xd7, class_punctuation},
	{0xd8, 0xde, class_upper},
	{0xdf, 0xf6, class_lower},
	{0xf7, 0xf7, class_punctuation},
	{0xf8, 0xff, class_lower},
};

} // namespace

constexpr std::array<uint8_t, 256> char_class_table = [] {
	std::array<uint8_t, 256> table{};
	for (const class_range &range : class_ranges)
		for (unsigned byte = range.first; byte <= range.last; ++byte)
			table[byte] = range.classes;
	return table;
}();
