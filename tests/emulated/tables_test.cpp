// The random seed, the TPM log, and the PCI bridges.
#include "tests/emulated/firmware.h"
#include "tests/support/tpm.h"

#include <gmock/gmock.h>

using namespace testing;

namespace {

// The kernel still reads these tables after boot services have ended, so the tests insist on this
// memory type.
constexpr uint32_t acpi_reclaim = 9;

// A seed table is its length in four bytes and then the seed. The letter tells the source: S for
// the earlier seed, R for the generator and D for its default algorithm.
bytes seed_of(uint32_t size)
{
	return le32(size) + bytes(size, 'S');
}

} // namespace

TEST(seed, carries_an_earlier_one_of_up_to_512_bytes_and_wipes_it)
{
	// The limit is inclusive: 512 bytes are carried and give a length of 32 + 512 = 544, while 513
	// are left out altogether.
	for (const auto &[earlier, carried] : {std::pair{0, 0}, {1, 1}, {512, 512}, {513, 0}}) {
		firmware uefi;
		uefi.add_rng();
		uefi.add_table(seed_guid, seed_of(earlier));
		// The boot puts its own table under this GUID, so the earlier address has to be noted
		// first.
		const uint32_t earlier_table = uefi.tables[seed_guid];
		uefi.boot();

		EXPECT_EQ(uefi.table_contents(seed_guid, acpi_reclaim),
		          le32(32 + carried) + bytes(32, 'R') + bytes(carried, 'S'));
		// A carried seed is overwritten before its block is freed, and only the length word
		// remains. One that is not carried must be left untouched.
		if (carried)
			EXPECT_THAT(uefi.freed_pool, Contains(le32(earlier) + bytes(earlier, '\0')));
		else
			EXPECT_EQ(uefi.cpu.ram.read(earlier_table, 4 + earlier), seed_of(earlier));
	}
}

TEST(seed, falls_back_on_the_default_algorithm)
{
	firmware uefi;
	uefi.add_rng(false);
	uefi.boot();
	EXPECT_EQ(uefi.table_contents(seed_guid, acpi_reclaim), le32(32) + bytes(32, 'D'));
}

TEST(seed, a_failure_leaves_the_earlier_one)
{
	const std::string no_seed = "EFI stub: WARNING: Failed to obtain seed from EFI_RNG_PROTOCOL\n";
	// There is no newline at the end, so the next message of the stub follows on the same line, as
	// the search below expects.
	const std::string retaining = "EFI stub: WARNING: Retaining bootloader-supplied seed only";
	// An occurrence counts calls of that name over the whole boot, so an added call earlier in the
	// stub shifts these numbers. The first row is silent: firmware without a generator is no
	// error.
	const struct {
		const char *call;
		int occurrence;
		bool has_earlier;
		std::string words;
	} cases[] = {
		{"LocateProtocol", 2, true, ""},
		{"AllocatePool", 5, true,
	     "EFI stub: WARNING: Failed to allocate memory for RNG seed.\n" + retaining},
		{"GetRNG", 1, true, no_seed + retaining},
		{"GetRNG", 1, false, no_seed},
		{"InstallConfigurationTable", 2, true, no_seed + retaining},
	};
	for (const auto &[call, occurrence, has_earlier, words] : cases) {
		SCOPED_TRACE(call);
		firmware uefi;
		uefi.add_rng();
		if (has_earlier) uefi.add_table(seed_guid, seed_of(16));
		uefi.fail(call, occurrence);
		uefi.boot();

		// The words are enclosed by the messages before and after them, so an extra warning would
		// fail too.
		EXPECT_THAT(uefi.console, HasSubstr("empty DTB\n" + words + "EFI stub: Exiting"));
		EXPECT_EQ(uefi.tables.contains(seed_guid) ? uefi.table_contents(seed_guid, 0) : "",
		          has_earlier ? seed_of(16) : "");
	}
}

TEST(tpm_log, is_copied_up_to_the_end_of_its_last_event)
{
	// An event of this format has a 32-byte header, so with 100 bytes of data it takes 132, the
	// offset at which a second one starts.
	const bytes old_event = tcg1_event(1, bytes(100, 'd'));
	// It names a digest algorithm of unknown size, so its length cannot be worked out and counting
	// stops in front of it.
	const bytes unknown_event = tcg2_event_start(1, 0, sha1_digest + le16(0x99));
	const int second = static_cast<int>(tcg2_header.size());
	// The log starts at byte 9, but the block is 12 bytes longer than the log, which leaves three
	// zero bytes at the end.
	const auto record = [](char format, const bytes &log, uint32_t final_bytes) {
		return le32(log.size()) + le32(final_bytes) + format + log + bytes(3, '\0');
	};
	// Only the two events before the unknown one count, 2 * 88 = 176 bytes; the known one after it
	// is out of reach.
	const bytes two_then_unknown = tcg2_event + tcg2_event + unknown_event + tcg2_event;

	// The field last is the offset of the last event in the log, and without it the log is empty.
	// Sizes are added in 32 bits: 32 + 0xffffffe0 wraps to 0, so that event adds nothing and 132
	// bytes are copied. Where a total wraps no table is installed. Format 1 ignores the final
	// events and records 0 for them.
	const struct {
		const char *name;
		uint32_t format;
		bytes log;
		std::optional<int> last;
		bytes final_events;
		bytes table;
	} cases[] = {
		{"TCG 1.2", 1, old_event + old_event, 132, tcg2_event, record(1, old_event + old_event, 0)},
		{"TCG 2", 2, tcg2_header + tcg2_event, second, two_then_unknown,
	     record(2, tcg2_header + tcg2_event, 176)},
		{"empty", 2, tcg2_header, {}, unknown_event, record(2, "", 0)},
		{"no log", 3, "", {}, "", ""},
		{"the last entry below the first", 2, tcg2_header, -1, "", ""},
		{"an event's size wraps", 1, old_event + bytes(28, 'x') + le32(0xffffffe0), 132, "",
	     record(1, old_event, 0)},
		{"the total wraps", 2, tcg2_header + tcg2_event_start(1, 0xffffffa0), second, "", ""},
		{"the final total wraps", 2, tcg2_header, 0, tcg2_event + tcg2_event_start(1, 0xffffffa0),
	     ""},
	};
	for (const auto &row : cases) {
		SCOPED_TRACE(row.name);
		firmware uefi;
		uefi.add_tpm(row.format, row.log, row.last);
		if (!row.final_events.empty())
			uefi.add_table(final_events_guid, final_events_table(4, row.final_events));
		uefi.boot();

		EXPECT_EQ(uefi.tables.contains(tpm_log_guid)
		              ? uefi.table_contents(tpm_log_guid, acpi_reclaim)
		              : "",
		          row.table);
		EXPECT_THAT(uefi.console, Not(HasSubstr("ERROR")));
	}
}

TEST(tpm_log, that_is_too_large_is_reported)
{
	firmware uefi;
	// The event claims 256 MiB, more than the firmware can allocate.
	uefi.add_tpm(2, tcg2_header + tcg2_event_start(1, 0x10000000), tcg2_header.size());
	uefi.boot();
	EXPECT_THAT(uefi.console,
	            HasSubstr("EFI stub: ERROR: Unable to allocate memory for event log\n"));
}

TEST(pci, drivers_behind_bridges_are_stopped_and_then_the_bridges)
{
	// Each entry is a bus, a class and a command register, and the boot's changes appear in this
	// vector. 0x0604 is a PCI bridge and 0x0300 a VGA display.
	std::vector<pci_function> functions{{0, 0x0604, 0x0547}, {0, 0x0200, 7}, {1, 0x0300, 7},
	                                    {1, 0x0380, 7},      {1, 0x0604, 7}, {2, 0x0604, 3}};
	firmware uefi;
	uefi.add_pci(functions);
	uefi.set_options(u"efi=disable_early_pci_dma");
	uefi.boot();

	// Clearing bit 2, bus mastering, turns 0x0547 into 0x0543 and 7 into 3. The last bridge has
	// the bit clear already, so only two writes follow. Functions on bus 0 and the VGA display
	// keep their drivers.
	EXPECT_EQ(functions, (std::vector<pci_function>{{0, 0x0604, 0x0543},
	                                                {0, 0x0200, 7},
	                                                {1, 0x0300, 7},
	                                                {1, 0x0380, 7, true},
	                                                {1, 0x0604, 3, true},
	                                                {2, 0x0604, 3, true}}));
	// With the other calls removed, the order shows: no bridge is switched off until the drivers
	// behind the bridges have been disconnected.
	std::erase_if(uefi.calls,
	              [](auto &call) { return call != "Pci.Write" && call != "DisconnectController"; });
	EXPECT_THAT(uefi.calls, ElementsAre("DisconnectController", "DisconnectController",
	                                    "DisconnectController", "Pci.Write", "Pci.Write"));
}

TEST(pci, failures_are_reported_and_the_boot_goes_on)
{
	const std::string unlisted = "EFI stub: ERROR: Failed to locate PCI I/O handles'\n";
	// The second LocateHandle asks for the size of the list and the third fetches it. When the
	// write to the first bridge fails, the second must still be switched off, going from 7 to 3.
	const struct {
		const char *call;
		int occurrence;
		uint32_t status;
		std::string words;
		uint16_t second_command;
	} cases[] = {
		{"LocateHandle", 2, not_found, "", 7},
		{"LocateHandle", 2, device_error, unlisted, 7},
		{"AllocatePool", 7, device_error,
	     "EFI stub: ERROR: Failed to allocate memory for 'pci_handle'\n", 7},
		{"LocateHandle", 3, device_error, unlisted, 7},
		{"Pci.Write", 1, device_error, "EFI stub: ERROR: Failed to disable PCI busmastering\n", 3},
	};
	for (const auto &[call, occurrence, status, words, second_command] : cases) {
		std::vector<pci_function> bridges(2, {0, 0x0604, 7});
		firmware uefi;
		uefi.add_pci(bridges);
		uefi.set_options(u"efi=disable_early_pci_dma");
		uefi.fail(call, occurrence, status);
		uefi.boot();

		EXPECT_THAT(uefi.console, EndsWith("Exiting boot services...\n" + words));
		EXPECT_EQ(bridges[1].command, second_command);
	}
}
