// `make image`, as a user runs it, in a copy of the project that a test may spoil.
#include "tests/support/bytes.h"
#include "tests/support/process.h"

#include <gmock/gmock.h>

using namespace testing;
namespace fs = std::filesystem;

namespace {

class make_image : public Test {
protected:
	make_image()
	{
		fs::create_directories(project + "build");
		for (const std::string name :
		     {"Makefile", "CMakeLists.txt", "CMakePresets.json", "boot", "cmake", "efi", "lib",
		      "scripts", "tests", "build/libraries"})
			fs::copy(PROJECT_FOLDER "/" + name, project + name, fs::copy_options::recursive);
		write_file(kernel, filler(5000));
	}

	// Returns the exit status.
	int make(const arguments &settings = {})
	{
		arguments command{
			"env",   "-u",    "MAKEFLAGS",        "make",      "--no-print-directory", "-C",
			project, "image", "KERNEL=" + kernel, "OUT=" + out};
		command.insert(command.end(), settings.begin(), settings.end());
		process program(command);
		const int status = program.wait_for_exit();
		output = program.output();
		return status;
	}

	bytes image_made_with(const arguments &settings)
	{
		EXPECT_EQ(make(settings), 0) << output;
		return read_file(out);
	}

	const scratch_folder folder;
	const std::string project = folder / "a project/";
	const std::string kernel = folder / "it's a $kernel";
	const std::string out = folder / "an \"image\"";
	std::string output;
};

} // namespace

TEST_F(make_image, follows_its_input_and_refuses_a_bad_one_in_one_line)
{
	const bytes first = image_made_with({});
	EXPECT_THAT(output, HasSubstr(out + ": " + std::to_string(first.size()) + " bytes"));
	EXPECT_TRUE(image_made_with({"XZ_OPT=--block-size=1000"}) == first);
	EXPECT_TRUE(image_made_with({"ZERO_INIT=0x10"}) == image_made_with({"ZERO_INIT=016"}));
	EXPECT_TRUE(image_made_with({"ZERO_INIT=33528952"}) != first);

	fs::copy(kernel, project + "-"); // a file's name here, not standard input
	EXPECT_TRUE(image_made_with({"KERNEL=-"}) == first);

	// Of the same size, and older than the image.
	const auto written = fs::last_write_time(kernel);
	write_file(kernel, filler(4999) + "!");
	fs::last_write_time(kernel, written);
	const bytes last = image_made_with({});
	EXPECT_TRUE(last != first);

	write_file(folder / "empty", "");
	const std::pair<std::string, std::string> refusals[] = {
		{"KERNEL=", "name both files"},
		{"KERNEL=" + folder / "missing", "is not a file"},
		{"KERNEL=" + folder / "empty", "is empty"},
		{"KERNEL=" + out, "would replace the kernel"},
		{"OUT=" + folder / "a project", "not a file"},
		{"OUT=new/", "not of a folder"},
		{"ZERO_INIT=12k", "must be a number"},
		{"ZERO_INIT=-1", "must be a number"},
		{"ZERO_INIT=18446744073709551616", "must be a number"},
		{"ZERO_INIT=33528953", "33533953 bytes .* only 33533952"},
	};
	for (const auto &[setting, words] : refusals) {
		EXPECT_NE(make({setting}), 0) << setting;
		EXPECT_THAT(output, MatchesRegex("error: [^\n]*" + words + "[^\n]*\nmake[^\n]*\n"));
		EXPECT_TRUE(read_file(out) == last);
	}
}

TEST_F(make_image, says_what_set_up_needs_when_there_is_no_archive)
{
	fs::remove_all(project + "build/libraries");
	write_file(folder / "apt.conf", "Dir::Etc \"" + folder / "" + "\";\n");

	const std::pair<std::string, std::string> cases[] = {
		{"", "name none"},
		{"deb file:/no/such/archive bookworm main\n", "could reach and verify none"},
	};
	for (const auto &[sources, words] : cases) {
		write_file(folder / "sources.list", sources);
		EXPECT_NE(make({"APT_CONFIG=" + folder / "apt.conf"}), 0);
		EXPECT_THAT(output,
		            ContainsRegex("\nerror: [^\n]*Debian 12[^\n]*" + words + "\nmake[^\n]*\n$"));
	}
}

TEST_F(make_image, refuses_a_loader_that_would_fail_in_silence)
{
	const struct {
		const char *file;
		std::string original; // empty to add to the file's end
		std::string spoiled;
		const char *words;
	} faults[] = {
		{"efi/pci.cpp", "", "const char *stored = \"text\";", "absolute address"},
		{"boot/hyp_stub.S", "", "movw r0, #:lower16:stack_top", "absolute address"},
		{"efi/pci.cpp", "",
	     "[[gnu::visibility(\"default\")]] extern int heap_live_count;"
	     "int peek() { return heap_live_count; }",
	     "uses the global offset table"},
		{"efi/pci.cpp", "", "int uncleared;", "has zero-initialised data"},
		{"boot/caches_flush.S", "", ".space 0x200", "reaches past the relocation gap"},
		{"boot/caches_flush.S", "routine v6_caches_flush", ".text\nroutine v6_caches_flush",
	     "prohibited cross reference"},
		{"boot/handover.S", ".section .handover", ".section .startup",
	     "prohibited cross reference"},
		{"boot/image.ld.in", "*(.fixup)", "*(.caches.disable) *(.fixup)",
	     "lies below fixup_and_decompress"},
		{"boot/assembly.inc", ".balign\thyp_vectors_align", ".balign 32\nnop",
	     "off its 32-byte boundary"},
	};
	for (const auto &[file, original, spoiled, words] : faults) {
		SCOPED_TRACE(spoiled);
		const bytes source = read_file(project + file);
		const size_t place = original.empty() ? source.size() : source.find(original);
		write_file(project + file, bytes(source).replace(place, original.size(), spoiled) + "\n");

		EXPECT_NE(make(), 0);
		EXPECT_THAT(output, HasSubstr(words));
		EXPECT_FALSE(fs::exists(out));
		write_file(project + file, source);
	}
	EXPECT_EQ(make(), 0) << output;
}
