// A scripted UEFI firmware for the emulator, for what real firmware will not do on request. It
// keeps books on all that it hands out and throws at any misuse. Its tables are laid out by number,
// so that it owes nothing to the declarations in efi/uefi.
#pragma once

#include "tests/emulated/emulator.h"
#include "tests/support/handover.h"

#include <optional>
#include <set>

constexpr uint32_t success = 0;
constexpr uint32_t load_error = 0x80000001;
constexpr uint32_t invalid_parameter = 0x80000002;
constexpr uint32_t unsupported = 0x80000003;
constexpr uint32_t buffer_too_small = 0x80000005;
constexpr uint32_t device_error = 0x80000007;
constexpr uint32_t out_of_resources = 0x80000009;
constexpr uint32_t not_found = 0x8000000e;

inline const bytes tree_guid = guid_bytes("b1b621d5-f19c-41a5-830b-d9152c69aae0");
inline const bytes final_events_guid = guid_bytes("1e2ed096-30e2-4254-bd89-863bbef82325");

struct graphics_mode {
	uint32_t width;
	uint32_t height;
	uint32_t format;
	bytes masks = bytes(16, '\0');
};

struct display {
	std::vector<graphics_mode> modes;
	uint32_t current = 0;
	bool is_console = false;
	uint64_t frame_buffer = 0x10000000;
};

struct pci_function {
	uint32_t bus;
	uint16_t device_class;
	uint16_t command;
	bool disconnected = false;

	bool operator==(const pci_function &) const = default;
};

struct variable {
	bytes value;
	bool non_volatile = false;
	bool unreadable = false;
};

class firmware {
public:
	using service = std::function<uint32_t()>;

	// Conventional memory starts 16 MiB into the RAM.
	explicit firmware(uint32_t ram_base = 0x40000000);

	// What it offers.
	void set_options(const std::u16string &options);
	void add_table(const bytes &guid, const bytes &contents); // in the pool
	void add_files(const std::map<std::u16string, bytes> &files);
	void add_initrd(const bytes &contents);
	void add_rng(bool has_raw_algorithm = true); // raw bytes are 'R', others 'D'
	void add_tpm(uint32_t format, const bytes &log, std::optional<int> last_offset);
	void add_display(const display &screen);
	void add_pci(std::vector<pci_function> &functions);

	std::vector<region> regions;
	uint32_t descriptor_size = 40;
	std::map<std::u16string, variable> variables;
	bool key_is_pressed = false;
	uint32_t most_bytes_per_read = UINT32_MAX;

	// What it does wrong. Calls are counted from 1. A failed release still takes place.
	void fail(const std::string &name, int occurrence, uint32_t status = device_error);
	size_t failing_call = 0;
	int stale_exits = 0;                     // how often the map changes as ExitBootServices begins
	std::map<std::string, service> services; // a test may replace any

	// Runs the image. Returns its status, or nothing once the kernel has arrived intact.
	std::optional<uint32_t> start();

	// Starts the image, which must reach the kernel.
	handover boot();

	// Calls a routine of the stub as uefi_image_main might.
	uint32_t call(const std::string &symbol, const std::vector<uint32_t> &arguments);

	// Puts data into the firmware's own memory.
	uint32_t place(const bytes &data);

	// The books.
	struct pool_block {
		uint32_t type;
		uint32_t size;
	};
	std::vector<std::string> calls;
	int count(const std::string &name) const;
	std::string console; // without carriage returns
	std::map<uint32_t, pool_block> pool;
	std::vector<bytes> freed_pool; // as each block was when it was freed
	std::set<uint64_t> pages;      // by address
	std::map<bytes, uint32_t> tables;
	std::set<uint32_t> open_files;
	std::vector<std::u16string> opened_names;
	std::set<uint32_t> events;
	uint64_t microseconds_waited = 0;
	std::optional<std::vector<region>> virtual_map;

	// The whole pool block of a configuration table, which must be of this memory type.
	bytes table_contents(const bytes &guid, uint32_t type) const;

	emulator cpu;
	uint32_t system_table;
	uint32_t loaded_image;

private:
	uint32_t arg(int index) const { return cpu.argument(index); }
	uint64_t wide_arg(int index) const { return uint64_t{arg(index + 1)} << 32 | arg(index); }
	bytes guid_arg(int index) const { return cpu.ram.read(arg(index), 16); }
	uint32_t answer(int index, uint32_t value) const; // through a pointer argument
	static void require(bool condition, const std::string &rule);

	// Returns the address of a function that runs the service.
	uint32_t offer(const std::string &name, service routine);
	uint32_t dispatch(const std::string &name);
	void check_allowed_now(const std::string &name);
	void check_write(uint32_t address, uint32_t size) const;

	uint32_t add_handle(const std::map<bytes, uint32_t> &protocols);
	uint32_t allocate(uint32_t type, const bytes &contents);
	void install(const bytes &guid, uint32_t table);
	bool is_free(uint64_t start, uint64_t count) const;
	uint32_t open_file(const bytes &contents);
	void show_mode(uint32_t protocol, uint32_t number);

	uint32_t make_boot_services();
	uint32_t make_runtime_services();
	uint32_t make_console_input();
	uint32_t make_console_output();

	uint32_t allocate_pages();
	uint32_t free_pages();
	uint32_t get_memory_map();
	uint32_t free_pool();
	uint32_t locate_handle();
	uint32_t exit_boot_services();
	uint32_t get_variable();

	uint32_t next_place_;
	uint32_t next_pool_;
	uint32_t image_handle_;
	uint32_t device_handle_;
	uint32_t initrd_handle_ = 0;
	uint32_t map_key_ = 1;
	uint64_t timer_ticks_ = 0;
	bool exit_tried_ = false;
	bool exit_given_up_ = false;
	bool exited_ = false;
	std::map<std::pair<std::string, int>, uint32_t> failures_;
	std::map<uint32_t, std::map<bytes, uint32_t>> handles_;
	std::map<std::u16string, bytes> files_;
	bytes file_protocol_;
	std::map<uint32_t, bytes> unread_;       // by open file
	std::map<uint32_t, display> displays_;   // by protocol
	std::map<uint32_t, pci_function *> pci_; // by protocol and by handle
};
