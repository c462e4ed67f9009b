// Generated and damaged input for all that reads outside bytes. The sanitizers are the judges.
// The seed is fixed; ORVEX_BAD_INPUT_FACTOR=n tries n times as many inputs.
#include "boot/ram_base.h"
#include "boot/xz_stream.h"
#include "efi/file_names.h"
#include "efi/tpm_events.h"
#include "tests/host/host_firmware.h"
#include "tests/support/image.h"
#include "tests/support/tpm.h"
#include "tests/support/tree.h"

#include <gtest/gtest.h>
#include <random>

namespace {

class bad_input : public testing::Test {
protected:
	void repeat(long inputs, const std::function<void()> &try_one)
	{
		if (const char *factor = std::getenv("ORVEX_BAD_INPUT_FACTOR")) inputs *= std::stol(factor);
		for (long input = 0; input < inputs && !HasFailure(); ++input)
			try_one();
		std::cout << inputs << " inputs\n";
	}

	size_t below(size_t limit) { return random_() % limit; }

	// A few bytes and words changed, the latter to numbers that make sizes wrap or stand still.
	bytes damaged(bytes data, bool big_endian = false)
	{
		for (size_t changes = 1 + below(4); changes--;) {
			const uint32_t number = below(2) ? below(32) : (below(2) ? 0 : 1U << 31) - below(80);
			if (below(2))
				data[below(data.size())] = static_cast<char>(below(256));
			else
				data.replace(below(data.size() / 4) * 4, 4,
				             big_endian ? be_cells({number}) : le32(number));
		}
		return data;
	}

	std::vector<uint8_t> damaged_or_cut(const bytes &data)
	{
		const bytes result = below(4) ? damaged(data) : data.substr(0, 1 + below(data.size()));
		return {result.begin(), result.end()};
	}

private:
	std::mt19937 random_{2026};
};

} // namespace

TEST_F(bad_input, load_options)
{
	const std::u16string fragments[] = {
		u" ",
		u"\"",
		u"=",
		u",",
		u"-",
		u"x",
		u"0",
		u"0x",
		u"99999999999",
		u"--",
		u"/",
		u"\t",
		u"\xa0",
		u"\xe0",
		u"€",
		u"\xd800",
		u"\xdc00",
		u"dtb=",
		u" efi=",
		u"debug",
		u" video=efifb:",
		u"mode=",
		u"auto",
		u"rgb",
		std::u16string(250, 'w'),
	};
	repeat(50000, [&] {
		std::u16string options;
		for (size_t count = below(below(8) ? 16 : 200); count--;)
			options += below(50)
			               ? fragments[below(std::size(fragments))]
			               : std::u16string(1, static_cast<char16_t>(below(0x10000) >> below(16)));

		const host_firmware firmware;
		int32_t size = 0;
		const std::string cmdline = cmdline_from(options, &size);
		ASSERT_LT(cmdline.size(), size);
		ASSERT_LE(size, 1024);
		ASSERT_EQ(scan_boot_options(cmdline.c_str()), EFI_SUCCESS);

		const auto units = exactly(options);
		std::u16string_view rest(units.data(), units.size());
		for (file_name name; take_file_name(rest, u"dtb=", name);)
			log_printf("%ls", name.data());
	});
}

TEST_F(bad_input, boot_device_tree)
{
	node usable = memory_node({0, 0x10000000, 0x1000});
	usable.values["orvex,usable-memory"] = be_cells({0, 0x20100000, 0x1000, 1, 0, 0x1000});
	const bytes tree =
		flatten(root_node(2, 1, {{"bus", {}, {usable}}, memory_node({0, 0x60000000, 1})}), 1);

	repeat(200000, [&] {
		// The total size is all that says where a tree ends, so it alone is trusted.
		const auto input = exactly(damaged(tree, true).replace(4, 4, tree, 4, 4));
		ASSERT_EQ(select_ram_base(0x48000000, input.data()) % 0x200000, 0U);
	});
}

TEST_F(bad_input, tpm_log)
{
	const bytes log = tcg2_header + tcg2_event;
	const bytes table = final_events_table(2, tcg2_event + tcg2_event);

	repeat(200000, [&] {
		const auto bad_log = damaged_or_cut(log);
		const auto bad_table = damaged_or_cut(table);
		const auto format =
			below(4) ? EFI_TCG2_EVENT_LOG_FORMAT_TCG_2 : EFI_TCG2_EVENT_LOG_FORMAT_TCG_1_2;
		const uint32_t last = below(4) ? tcg2_header.size() : below(200);

		ASSERT_LE(event_log_size(format, bad_log, last).value_or(0), bad_log.size());
		ASSERT_LE(final_events_size(bad_log, bad_table).value_or(0), bad_table.size());
	});
}

TEST_F(bad_input, xz_stream)
{
	const bytes kernel = filler(3001);
	const bytes stream = xz_stream(kernel, "crc32", "arm");

	// The output has no bound, but a chunk of 6 bytes or more yields 2 MiB at the most.
	const memory output(0, (stream.size() / 6 + 1) << 21);
	auto *out = reinterpret_cast<uint8_t *>(output.at(0, 0));
	static int errors;

	repeat(10000, [&] {
		const auto input = damaged_or_cut(stream);
		errors = 0;
		const int result =
			unpack_xz_stream(input.data(), input.size(), out, [](const char *) { ++errors; });

		ASSERT_EQ(errors, -result);
		ASSERT_TRUE(result != 0 || output.read(0, kernel.size()) == kernel);
	});
}
