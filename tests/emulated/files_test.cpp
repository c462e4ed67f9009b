// What is loaded: device-tree files, when Secure Boot allows, and the initial RAM disk.
#include "tests/emulated/firmware.h"

#include <gmock/gmock.h>

using namespace testing;

namespace {

const bytes file_tree = flatten({"", {}, {{"chosen", {{"from", "file"}}}}});

} // namespace

TEST(tree_files, lie_back_to_back_in_one_block_that_grows_only_when_it_must)
{
	const bytes fills_the_page = filler(4096 - file_tree.size());
	firmware uefi;
	uefi.add_files({{u"boot\\a", file_tree}, {u"b", fills_the_page}, {u"empty", ""}, {u"c", "!"}});
	uefi.most_bytes_per_read = 100;
	uefi.set_options(u"dtb=/boot/a xdtb=b\ndtb=empty dtb=c dtb=c");
	const handover kernel = uefi.boot();

	EXPECT_EQ(kernel.chosen.at("from"), "file");
	EXPECT_THAT(uefi.console, HasSubstr("EFI stub: Using DTB from command line\n"));
	EXPECT_EQ(uefi.cpu.ram.read(0x4fffd000, 4098), file_tree + fills_the_page + "!!");
	EXPECT_EQ(uefi.count("AllocatePages"), 4) << "the kernel, two blocks and the new tree";
	EXPECT_EQ(uefi.count("OpenVolume"), 1);
}

TEST(tree_files, that_hold_nothing_leave_the_choice_to_the_firmware)
{
	for (const bool is_named : {true, false}) {
		firmware uefi;
		uefi.add_files({{u"empty", ""}});
		uefi.set_options(u"dtb=empty");
		if (!is_named) uefi.cpu.ram.set_word(uefi.loaded_image + 28, 0); // null, but with a size
		uefi.boot();

		EXPECT_THAT(uefi.console, HasSubstr("Generating empty DTB"));
		EXPECT_EQ(uefi.count("OpenVolume"), is_named);
	}
}

TEST(tree_files, go_below_the_soft_limit_if_there_is_room)
{
	for (const auto &[soft, address] :
	     {std::pair{0x42000ffeU, 0x41fff000U}, {0x40ffffff, 0x43000000}}) {
		firmware uefi;
		uefi.add_files({{u"a", "data"}});
		uefi.set_options(u"f=a");

		// The result's place comes first, and the prefix takes two registers: its length, its text.
		const uint32_t prefix = uefi.place(utf16_bytes(u"f="));
		uefi.call("load_files_named_in_options",
		          {uefi.cpu.ram.base, uefi.loaded_image, 2, prefix, soft, 0x43000fff});
		EXPECT_THAT(uefi.pages, ElementsAre(address));
	}
}

TEST(tree_files, that_cannot_be_loaded_end_the_boot)
{
	using fault = std::function<void(firmware &)>;
	const auto failing = [](const char *name, int occurrence) -> fault {
		return [=](firmware &f) { f.fail(name, occurrence); };
	};
	const auto reading = [](uint32_t count) -> fault {
		return [=](firmware &f) {
			f.services["Read"] = [=, &f] {
				return f.cpu.ram.set_word(f.cpu.argument(1), count), success;
			};
		};
	};
	const auto second_of_size = [](uint64_t size) -> fault {
		return [=](firmware &f) {
			f.services["GetInfo"] = [=, &f] {
				f.cpu.ram.write(f.cpu.argument(3) + 8, le64(f.count("GetInfo") == 2 ? size : 4));
				return success;
			};
		};
	};
	const std::string no_memory = "Failed to allocate memory for files";

	const struct {
		fault prepare;
		uint32_t status;
		std::string message;
		int reads;
	} cases[] = {
		{failing("HandleProtocol", 2), device_error, "Failed to handle fs_proto", 0},
		{failing("OpenVolume", 1), device_error, "Failed to open volume", 0},
		{failing("Open", 2), device_error, "Failed to open file: dir\\b", 1},
		{failing("GetInfo", 1), device_error, "Failed to get file info", 0},
		{failing("AllocatePages", 2), device_error, no_memory, 0},
		{failing("Read", 2), device_error, "Failed to read file", 2},
		{reading(0), load_error, "Failed to read file", 1},
		{reading(5), load_error, "Failed to read file", 1},
		{second_of_size(0x100000001), out_of_resources, no_memory, 1},
		{second_of_size(0xffffffff), out_of_resources, no_memory, 1},
		{second_of_size(0xffffeffd), out_of_resources, no_memory, 1},
	};
	for (const auto &[prepare, status, message, reads] : cases) {
		SCOPED_TRACE(message);
		firmware uefi;
		uefi.add_files({{u"a", "four"}, {u"dir\\b", "more"}});
		uefi.set_options(u"dtb=a dtb=dir/b");
		prepare(uefi);

		EXPECT_EQ(uefi.start(), status);
		EXPECT_THAT(uefi.console, EndsWith("Kernel...\nEFI stub: ERROR: " + message +
		                                   "\nEFI stub: ERROR: Failed to load device tree!\n"));
		EXPECT_EQ(uefi.count("Read"), reads);
		EXPECT_THAT(uefi.pages, IsEmpty());
		EXPECT_THAT(uefi.open_files, IsEmpty());
	}
}

TEST(secure_boot, lets_a_file_be_opened_only_when_it_is_known_to_be_off)
{
	const variable zero{bytes(1, '\0')};
	const variable one{"\1"};
	const variable too_long{"\1\1"};
	const variable unreadable{.unreadable = true};
	const std::string ignoring = "EFI stub: ERROR: Ignoring DTB from command line.\n";
	const std::string enabled = "EFI stub: UEFI Secure Boot is enabled.\n" + ignoring;
	const std::string unknown =
		"EFI stub: ERROR: Could not determine UEFI Secure Boot status.\n" + ignoring;
	const std::string disabled = "EFI stub: Using DTB from command line\n";

	const std::pair<std::map<std::u16string, variable>, std::string> cases[] = {
		{{}, disabled},
		{{{u"SecureBoot", zero}}, disabled},
		{{{u"SecureBoot", too_long}, {u"MokSBStateRT", one}}, unknown},
		{{{u"SecureBoot", unreadable}}, unknown},
		{{{u"SecureBoot", one}}, enabled},
		{{{u"SecureBoot", one}, {u"SetupMode", zero}}, enabled},
		{{{u"SecureBoot", one}, {u"SetupMode", one}}, disabled},
		{{{u"SecureBoot", one}, {u"SetupMode", too_long}}, enabled},
		{{{u"SecureBoot", one}, {u"MokSBStateRT", one}}, disabled},
		{{{u"SecureBoot", one}, {u"MokSBStateRT", {"\1", true}}}, enabled},
		{{{u"SecureBoot", one}, {u"MokSBStateRT", {"\2"}}}, enabled},
		{{{u"SecureBoot", one}, {u"MokSBStateRT", too_long}}, enabled},
	};
	for (const auto &[variables, words] : cases) {
		firmware uefi;
		uefi.variables = variables;
		uefi.add_files({{u"a", file_tree}});
		uefi.set_options(u"xdtb=a");

		EXPECT_EQ(uefi.boot().chosen.contains("from"), words == disabled);
		EXPECT_EQ(uefi.count("OpenVolume"), words == disabled);
		EXPECT_THAT(uefi.console, HasSubstr("Kernel...\n" + words));
	}
}

TEST(initrd, lies_within_the_kernels_reach)
{
	const std::pair<uint32_t, uint64_t> cases[] = {{0x40000000, 0x60ffffff},
	                                               {0xe0000000, 0xffffffff}};
	for (const auto &[ram_base, limit] : cases) {
		firmware uefi(ram_base);
		uefi.regions[1] = {region::conventional, ram_base + 0x1200000, 0x8000};
		uefi.add_initrd(filler(5000));
		bytes asked;
		uefi.services["AllocatePages"] = [&, allocate = uefi.services["AllocatePages"]] {
			if (uefi.count("AllocatePages") == 2)
				asked = uefi.cpu.ram.read(uefi.cpu.argument(3), 8);
			return allocate();
		};

		EXPECT_TRUE(uefi.boot().initrd() == filler(5000));
		EXPECT_EQ(asked, le64(limit));
	}
}

TEST(initrd, is_reported_missing_only_when_one_was_on_offer)
{
	const auto of_size = [](uint32_t size) {
		return [=](firmware &f) {
			f.services["LoadFile"] = [=, &f] {
				f.cpu.ram.set_word(f.cpu.argument(3), size);
				return buffer_too_small;
			};
		};
	};
	const std::pair<std::function<void(firmware &)>, bool> cases[] = {
		{[](firmware &f) { f.fail("LocateDevicePath", 1, not_found); }, false},
		{[](firmware &f) { f.fail("HandleProtocol", 2, not_found); }, false},
		{[](firmware &f) { f.fail("HandleProtocol", 2, unsupported); }, true},
		{[](firmware &f) { f.fail("LoadFile", 1, success); }, true},
		{[](firmware &f) { f.fail("AllocatePages", 2, not_found); }, true},
		{[](firmware &f) { f.fail("LoadFile", 2, not_found); }, true},
		{of_size(0xfffff001), true},
	};
	for (const auto &[prepare, is_reported] : cases) {
		firmware uefi;
		uefi.add_initrd("disk");
		prepare(uefi);

		EXPECT_FALSE(uefi.boot().chosen.contains("orvex,initrd-start"));
		EXPECT_THAT(uefi.console,
		            HasSubstr(std::string("empty DTB\n") +
		                      (is_reported ? "EFI stub: ERROR: Failed to load initrd!\n" : "") +
		                      "EFI stub: Exiting"));
	}
}
