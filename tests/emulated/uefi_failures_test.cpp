/*
 * Makes firmware calls fail and checks that the stub either boots or returns a status with nothing
 * held that it should have released. The sweep first boots a firmware that offers every service,
 * takes its list of calls, and then repeats the boot once for each call with that call failing.
 * The helpers examine the pool, pages, files, events, tables and freed memory afterwards. Separate
 * tables pin the exact messages and status of chosen failures and the order in which the last step
 * releases things.
 */
#include "tests/emulated/firmware.h"
#include "tests/support/tpm.h"

#include <gmock/gmock.h>

using namespace testing;

namespace {

// A boot that uses every service.
class full_firmware : public firmware {
public:
	explicit full_firmware(const std::u16string &video)
	{
		// Each option leads the boot into another branch, and the two dtb= files have to be loaded
		// as one.
		set_options(u"efi=disable_early_pci_dma,debug video=efifb:" + video +
		            u" dtb=tree dtb=more");
		add_display({{{640, 480, 1}, {800, 600, 0}}});
		add_files({{u"tree", small_tree}, {u"more", filler(5000)}});
		add_initrd(filler(100));
		// With false the first algorithm is refused, so the generator is called twice and the
		// sweep can fail either call.
		add_rng(false);
		add_table(seed_guid, le32(8) + "SSSSSSSS");
		add_tpm(2, tcg2_header + tcg2_event, tcg2_header.size());
		add_pci(functions_);
		variables = {{u"SecureBoot", {"\1"}}, {u"MokSBStateRT", {"\1"}}};
		// Lets the list of modes end at once instead of after ten seconds.
		key_is_pressed = true;
		// The first exit is refused as stale, so the second attempt belongs to the calls that are
		// swept.
		stale_exits = 1;
	}

private:
	static inline const bytes small_tree = flatten(root_node(1, 1, {}));
	std::vector<pci_function> functions_{{0, 0x0604, 7}, {1, 0x0200, 7}};
};

// Of the pool blocks that are not configuration tables.
std::vector<uint32_t> sizes_of_loose_blocks(const firmware &uefi)
{
	// Works on a copy, from which the blocks that the tables point to are removed by address.
	auto loose = uefi.pool;
	for (const auto &[guid, table] : uefi.tables)
		loose.erase(table);

	std::vector<uint32_t> sizes;
	sizes.reserve(loose.size());
	for (const auto &[address, block] : loose)
		sizes.push_back(block.size);
	return sizes;
}

void expect_nothing_held_without_reason(const firmware &uefi, bool booted)
{
	// 32 descriptors of 40 bytes each.
	constexpr uint32_t map_buffer = 1280;
	std::vector<uint32_t> expected;
	// An entry whose installation failed stays allocated, and the boot goes on.
	if (uefi.console.find("install memreserve") != std::string::npos) expected.push_back(16);
	if (booted) {
		// The word at offset 24 is the size of the load options in bytes. UTF-16 takes two for
		// each character, so 40 bytes become 20 characters and a terminator, 21. This holds for
		// ASCII options only.
		expected.push_back(uefi.cpu.ram.word(uefi.loaded_image + 24) / 2 + 1); // the command line
		expected.push_back(map_buffer);                                        // the runtime array
	}
	// After an attempt to exit, the buffer with the map is kept, whether or not the attempt
	// succeeded.
	if (uefi.count("ExitBootServices")) expected.push_back(map_buffer);
	EXPECT_THAT(sizes_of_loose_blocks(uefi), UnorderedElementsAreArray(expected));

	EXPECT_THAT(uefi.open_files, IsEmpty());
	EXPECT_THAT(uefi.events, IsEmpty());
	if (!booted) {
		EXPECT_THAT(uefi.pages, IsEmpty());
		EXPECT_FALSE(uefi.tables.contains(display_guid));
	}
	// S comes from the earlier seed and D from the generator, so four in a row in a freed block
	// mean that it was not wiped.
	for (const bytes &freed : uefi.freed_pool)
		EXPECT_THAT(freed, Not(AnyOf(HasSubstr("SSSS"), HasSubstr("DDDD")))) << "seed left behind";
}

// The messages of level 3, without their common beginning.
std::vector<std::string> errors_in(const std::string &console)
{
	const std::string start = "EFI stub: ERROR: ";
	std::vector<std::string> errors;
	std::istringstream lines(console);
	for (std::string line; std::getline(lines, line);)
		if (line.starts_with(start)) errors.push_back(line.substr(start.size()));
	return errors;
}

auto failing(const char *name, int occurrence, uint32_t status = device_error)
{
	// The name is captured as a pointer, so it has to be a literal or otherwise outlive the
	// returned function.
	return [=](firmware &uefi) { uefi.fail(name, occurrence, status); };
}

auto with_tree_file(const bytes &tree)
{
	return [=](firmware &uefi) {
		uefi.add_files({{u"t", tree}});
		uefi.set_options(u"dtb=t");
	};
}

// The map grows after it has been read so many times, and again as the exit begins.
auto with_more_regions(int after_call, int count, uint64_t attributes)
{
	return [=](firmware &uefi) {
		// The new service keeps the previous one in read and calls it after adding the regions, so
		// the call that adds them already reports them.
		uefi.services["GetMemoryMap"] = [=, &uefi, read = uefi.services["GetMemoryMap"]] {
			if (uefi.count("GetMemoryMap") == after_call + 1)
				uefi.regions.insert(uefi.regions.end(), count,
				                    {region::runtime_data, 0, 1, attributes});
			return read();
		};
		// One refused exit makes the stub read the map again and try a second time.
		uefi.stale_exits = 1;
	};
}

} // namespace

class sweep : public TestWithParam<const char16_t *> {};

// The firmware itself throws at anything freed twice, and at a call or a write that is not allowed.
TEST_P(sweep, whichever_call_fails_the_kernel_boots_or_everything_is_given_back)
{
	// This run has no failure. It proves that the checks hold on the ordinary path and supplies
	// the number and the names of the calls to fail.
	full_firmware faultless(GetParam());
	faultless.boot();
	expect_nothing_held_without_reason(faultless, true);
	// The processor state, the memory reservations, the seed, the TPM log and the display.
	ASSERT_THAT(faultless.tables, SizeIs(5));

	for (size_t call = 1; call <= faultless.calls.size(); ++call) {
		SCOPED_TRACE("call " + std::to_string(call) + ", " + faultless.calls[call - 1]);
		full_firmware uefi(GetParam());
		uefi.failing_call = call;
		std::optional<uint32_t> status;
		ASSERT_NO_THROW(status = uefi.start());

		expect_nothing_held_without_reason(uefi, !status);
		// A status means that the stub returned to the firmware, and then it must also have
		// printed an error; no status means that the kernel was entered.
		if (status) {
			EXPECT_THAT(*status, AnyOf(device_error, load_error, out_of_resources, not_found));
			EXPECT_THAT(errors_in(uefi.console), Not(IsEmpty()));
		} else {
			const bool has_initrd =
				handover(uefi.cpu.ram, uefi.cpu.reg(2)).chosen.contains("orvex,initrd-end");
			const bool has_tree_file = !uefi.opened_names.empty();
			// 8192 pages are for the kernel and 512 for its tree. The 100-byte initial RAM disk
			// takes one, and the two tree files, with over 5000 bytes together, take two. If both
			// are there the sum is 8707.
			EXPECT_EQ(uefi.pages.size(), 8192 + 512 + has_initrd + 2 * has_tree_file);
		}
	}
}

// One run lists the modes and waits for a key, the other switches the mode, so both paths have
// their calls failed.
INSTANTIATE_TEST_SUITE_P(video, sweep, Values(u"list", u"800x600"));

TEST(uefi_failures, a_wrong_signature_is_refused_without_a_call)
{
	firmware uefi;
	// Only the last letter of the signature is wrong. Nothing in such a table can be relied on, so
	// not one call may be made through it.
	uefi.cpu.ram.write(uefi.system_table, "IBI SYSU");
	EXPECT_EQ(uefi.start(), invalid_parameter);
	EXPECT_THAT(uefi.calls, IsEmpty());
}

TEST(uefi_failures, each_has_its_messages_and_its_status)
{
	const std::string no_room = "Unable to allocate memory for uncompressed kernel.";
	const std::string no_place = "Failed to relocate kernel";
	const std::string no_tree = "Unable to construct new device tree.";
	const std::string no_exit = "Exit boot services failed.";
	const std::string last_step = "Failed to update FDT and exit boot services";
	const bytes tree = flatten({"", {{"filler", filler(2000)}}});
	// A length of -12 leads from the property back to its own tag.
	const bytes circular_tree =
		bytes(tree).replace(tree.find(be_cells({2000})), 4, be_cells({-12U}));
	// The tree's buffer is 512 pages, or 2 MiB. A tree with that much data does not fit at all,
	// and one 200 bytes shorter leaves no room for what the stub adds.
	const auto tree_of_size = [](size_t size) {
		return flatten({"", {{"filler", bytes(size, 'x')}}});
	};
	constexpr std::nullopt_t boots = std::nullopt;

	// An occurrence counts calls of that name from the start of the boot, so a new allocation
	// earlier in the stub moves the later rows. Rows with the status boots report a problem that
	// the stub survives.
	const struct {
		std::function<void(firmware &)> prepare;
		std::optional<uint32_t> status;
		std::vector<std::string> errors;
	} cases[] = {
		{failing("AllocatePool", 1), device_error, {"allocate_pool() failed"}},
		{failing("InstallConfigurationTable", 1),
	     device_error,
	     {"install_configuration_table() failed"}},
		{[](firmware &f) { f.cpu.system_registers["MMFR0"] = 4; },
	     unsupported,
	     {"This LPAE kernel is not supported by your CPU"}},
		{failing("HandleProtocol", 1), device_error, {"Failed to get loaded image protocol"}},
		{failing("AllocatePool", 2),
	     out_of_resources,
	     {"getting command line via LOADED_IMAGE_PROTOCOL"}},
		{failing("AllocatePool", 3), device_error, {"Failed to parse options"}},
		{failing("GetMemoryMap", 1), device_error, {no_room, no_place}},
		{failing("AllocatePages", 1), not_found, {no_room, no_place}},
		{[](firmware &f) { f.add_table(tree_guid, bytes(64, 'x')); },
	     boots,
	     {"Invalid header detected on UEFI supplied FDT, ignoring ..."}},
		{failing("AllocatePool", 5), boots, {"Failed to allocate memreserve entry!"}},
		{failing("InstallConfigurationTable", 2),
	     boots,
	     {"Failed to install memreserve config table!"}},
		{failing("GetMemoryMap", 2),
	     device_error,
	     {"Unable to retrieve UEFI memory map.", last_step}},
		{failing("AllocatePages", 2),
	     load_error,
	     {"Unable to allocate memory for new device tree.", last_step}},
		{with_tree_file(bytes(64, 'x')),
	     load_error,
	     {"Device Tree header not valid!", no_tree, last_step}},
		{with_tree_file(tree.substr(0, 1000)),
	     load_error,
	     {"Truncated device tree! foo!", no_tree, last_step}},
		{with_tree_file(circular_tree), load_error, {no_tree, last_step}},
		{with_tree_file(tree_of_size(2 << 20)), load_error, {no_tree, last_step}},
		{with_tree_file(tree_of_size((2 << 20) - 200)), load_error, {no_tree, last_step}},
		{failing("GetMemoryMap", 3), load_error, {no_exit, last_step}},
		{failing("ExitBootServices", 1), load_error, {no_exit, last_step}},
		{[](firmware &f) { f.stale_exits = 2; }, load_error, {no_exit, last_step}},
		// The runtime array has 32 slots, of which the firmware's own regions take two.
		{with_more_regions(2, 30, region::runtime), boots, {}},
		{with_more_regions(2, 31, region::runtime), load_error, {no_exit, last_step}},
		// The map outgrows its buffer between the two attempts.
		{with_more_regions(3, 29, 0), load_error, {no_exit, last_step}},
	};
	for (const auto &[prepare, status, errors] : cases) {
		SCOPED_TRACE(PrintToString(errors));
		firmware uefi;
		prepare(uefi);
		EXPECT_EQ(uefi.start(), status);
		// Compares the whole list in order, so a missing, extra or misplaced message fails.
		EXPECT_EQ(errors_in(uefi.console), errors);
		// This refusal must leave the pool empty, including what was allocated before the
		// processor was checked.
		if (status == unsupported) {
			EXPECT_THAT(uefi.pool, IsEmpty());
		}
	}
}

TEST(uefi_failures, the_last_step_releases_in_the_reverse_order_and_leaves_the_tables)
{
	full_firmware uefi(u"");
	// The stub tries to exit twice, so two refusals make the last step fail when everything is
	// already allocated.
	uefi.stale_exits = 2;
	std::vector<uint32_t> page_counts;
	uefi.services["FreePages"] = [&, free = uefi.services["FreePages"]] {
		// Only releases after the first exit attempt are recorded. The address fills arguments 0
		// and 1, being 64 bits wide, so the page count is argument 2.
		if (uefi.count("ExitBootServices")) page_counts.push_back(uefi.cpu.argument(2));
		return free();
	};
	EXPECT_EQ(uefi.start(), load_error);

	// The new tree, the initial RAM disk, the tree's file and the kernel; the display; the command
	// line.
	EXPECT_THAT(page_counts, ElementsAre(512, 1, 2, 8192));
	EXPECT_THAT(std::vector(uefi.calls.end() - 4, uefi.calls.end()),
	            ElementsAre("FreePages", "InstallConfigurationTable", "FreePool", "FreePool"));
	// The display's table is missing here because the InstallConfigurationTable call above removed
	// it before its block was freed.
	EXPECT_THAT(uefi.tables, UnorderedElementsAre(Key(cpu_state_guid), Key(tpm_log_guid),
	                                              Key(seed_guid), Key(mem_reserve_guid)));
}
