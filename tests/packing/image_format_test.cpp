// The bytes that bootloaders and firmware read.
#include "tests/support/image.h"
#include "tests/support/process.h"

#include <gtest/gtest.h>

TEST(image_format, the_header_is_code_and_a_pe_header_that_covers_the_heap)
{
	const boot_image image(filler(10000));
	const auto file_size = static_cast<uint32_t>(image.file.size());
	const uint32_t data = (image["payload_size_trailer"] + 4 + 0xfff) & ~0xfff;
	const uint32_t text_size = data - 0x1000;
	const uint32_t data_size = (file_size + 1048 + 0x1000 + 0x10000 + 0x1ff - data) & ~0x1ff;
	constexpr uint32_t nop = 0xe1a00000;

	bytes expected =
		le_words({0xe2255a4d, 0xe2255a4d, nop, nop, nop, nop, nop, nop, 0xea0003f6}) +
		le_words(
			{0x016f2818, 0, file_size, 0x04030201, 0x45454545, image["image_info_table"], 0x40}) +
		le_words({0x4550, 0x000201c2, 0, 0, 0, 0x03060090}) +
		le_words({0x1402010b, text_size, data_size, 0, image["uefi_image_main"], 0x1000, data, 0}) +
		le_words({0x1000, 0x200, 0, 1, 0, 0, data + data_size, 0x1000, 0, 10, 0, 0, 0, 0, 0, 6}) +
		bytes(48, '\0') + bytes(".text\0\0\0", 8) +
		le_words({text_size, 0x1000, text_size, 0x1000, 0, 0, 0, 0x60000020}) +
		bytes(".data\0\0\0", 8) + le_words({data_size, data, 0x200, data, 0, 0, 0, 0xc0000040}) +
		le_words({0xe320f000, 0xe320f000});
	expected.resize(0x1000);

	EXPECT_EQ(image.file.substr(0, 0x1000), expected);
	EXPECT_EQ(file_size, data + 0x200);
	EXPECT_EQ(image["got_start"], data);
	EXPECT_LE(image["stack_top"] + 0x10000, data + data_size);
	EXPECT_LE(image["compressed_kernel"], 65536U) << "the loader has outgrown its budget";
}

TEST(image_format, the_information_table_leads_to_the_kernel)
{
	const boot_image image(filler(10001), 233100);
	const uint32_t table = le32_at(image.file, 0x38);
	const uint32_t trailer = le32_at(image.file, table + 8);
	EXPECT_EQ(table % 4, 0U);
	EXPECT_EQ(image.file.substr(table, 28),
	          le32(6) + "KLSZ" + le_words({trailer, 233100, 0x8000, 0x10000, 0}));
	EXPECT_EQ(le32_at(image.file, trailer), 10001U);

	// CRC32; then the block's header: the ARM filter, and LZMA2 with a dictionary of 32 MiB.
	const bytes stream =
		image.file.substr(image["compressed_kernel"], trailer - image["compressed_kernel"]);
	EXPECT_EQ(stream.substr(6, 2), bytes("\0\1", 2));
	EXPECT_EQ(stream.substr(12, 8), bytes("\x02\x01\x07\x00\x21\x01\x1a\x00", 8));

	const scratch_folder folder;
	write_file(folder / "kernel.xz", stream);
	EXPECT_TRUE(output_of({"xz", "--decompress", "--stdout", folder / "kernel.xz"}) ==
	            image.kernel);
}
