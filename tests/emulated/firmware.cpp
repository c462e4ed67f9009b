// The scripted firmware's services and books. Its devices are in firmware_devices.cpp.
#include "tests/emulated/firmware.h"

#include <algorithm>
#include <utility>

namespace {

// Offsets into the RAM. The stack ends where the firmware's own memory begins.
constexpr uint32_t own_memory = 0x100000;
constexpr uint32_t pool_memory = 0x200000;
constexpr uint32_t image_memory = 0xe01000;
constexpr uint32_t free_memory = 0x1000000;

constexpr uint32_t page = 4096;
// allocate() rounds a block's size down to 8 and adds this, so 9 to 16 bytes after each block
// belong to nobody and check_write() refuses a write that runs on into them.
constexpr uint32_t pool_gap = 16;
constexpr uint32_t descriptor_version = 1;
constexpr uint32_t key_event = 0x4b4559;

// A table of words, of which only some are set.
bytes table_of(size_t size, const std::map<size_t, uint32_t> &words)
{
	bytes table(size, '\0');
	for (const auto &[offset, word] : words)
		table.replace(offset, 4, le32(word));
	return table;
}

} // namespace

// The first region covers the stack, the firmware's own memory, the pool and the image. It is not
// conventional, so is_free() finds no pages there; with the default base they start at 0x41000000.
firmware::firmware(uint32_t ram_base)
	: regions{{4, ram_base, free_memory / page},
              {region::conventional, ram_base + free_memory,
               (emulator::ram_size - free_memory) / page},
              {region::runtime_data, 0x04003000, 3, region::runtime}},
	  cpu(ram_base), next_place_(ram_base + own_memory), next_pool_(ram_base + pool_memory)
{
	cpu.load(small_image(), ram_base + image_memory);
	cpu.system_registers["SCTLR"] |= 0x1005; // MMU and caches on
	// Only stores by the emulated code come through this hook; the firmware's own ram.write() does
	// not, or place() would be refused below. The hook and the services hold this, so the object
	// must stay where it was built.
	cpu.on_write = [this](uint32_t address, uint32_t size) { check_write(address, size); };

	// The 400 bytes at 68 have room for 20 configuration tables, each a 16-byte GUID and a 4-byte
	// address. install() fills them and keeps their count at 64.
	system_table = place(table_of(72, {{36, make_console_input()},
	                                   {44, make_console_output()},
	                                   {56, make_runtime_services()},
	                                   {60, make_boot_services()},
	                                   {68, place(bytes(400, '\0'))}}));
	cpu.ram.write(system_table, "IBI SYST");

	// The device handle comes first because the loaded image protocol names it. It has no
	// protocols until add_files() gives it a volume.
	device_handle_ = add_handle({});
	loaded_image = place(table_of(64, {{12, device_handle_}}));
	image_handle_ =
		add_handle({{guid_bytes("5b1b31a1-9562-11d2-8e3f-00a0c969723b"), loaded_image}});
}

void firmware::set_options(const std::u16string &options)
{
	cpu.ram.write(loaded_image + 24, le32(2 * options.size()) + le32(place(utf16_bytes(options))));
}

void firmware::add_table(const bytes &guid, const bytes &contents)
{
	install(guid, allocate(0, contents));
}

// The occurrence is compared with count(name) once the current call has been listed, so 1 means
// the first call.
void firmware::fail(const std::string &name, int occurrence, uint32_t status)
{
	failures_[{name, occurrence}] = status;
}

std::optional<uint32_t> firmware::start()
{
	const uint32_t image = cpu.address_of("image_header");
	// The word at 0x3c leads to the PE header, and 40 bytes into that is the entry point's offset
	// from the image. With 0x80 at 0x3c, that offset is read from image + 0xa8.
	const uint32_t entry_point = image + cpu.ram.word(image + cpu.ram.word(image + 0x3c) + 40);
	cpu.set_reg(0, image_handle_);
	cpu.set_reg(1, system_table);
	// A true result means that the image returned, with its status in r0. Otherwise it stopped at
	// the kernel or halted, which the bytes at pc tell apart.
	if (cpu.run(entry_point)) {
		require(!exited_, "there is no firmware to return to after the exit");
		return cpu.reg(0);
	}

	const bytes &kernel = small_image().kernel;
	require(cpu.ram.read(cpu.pc(), kernel.size()) == kernel, "the image halted: " + cpu.console);
	require(exited_, "the kernel is entered after the exit");
	require(cpu.reg(0) == 0 && cpu.reg(1) == UINT32_MAX, "the kernel gets r0 = 0 and r1 = -1");
	return {};
}

handover firmware::boot()
{
	require(!start(), "the boot was to succeed, but:\n" + console);
	return {cpu.ram, cpu.reg(2)};
}

uint32_t firmware::call(const std::string &symbol, const std::vector<uint32_t> &arguments)
{
	cpu.ram.set_word(cpu.address_of("uefi_systab"), system_table);
	// The stack starts 0x80000 above the RAM's base, inside the part below own_memory where
	// check_write() allows any write.
	cpu.set_reg(13, cpu.ram.base + own_memory / 2);
	return cpu.call(symbol, arguments);
}

uint32_t firmware::place(const bytes &data)
{
	cpu.ram.write(next_place_, data);
	// The step is always greater than the size: 0 and 4 bytes take 8, 8 bytes take 16. So
	// addresses stay aligned, and even empty data gets one of its own, which handles and events
	// rely on.
	return std::exchange(next_place_, next_place_ + data.size() / 8 * 8 + 8);
}

int firmware::count(const std::string &name) const
{
	return static_cast<int>(std::ranges::count(calls, name));
}

bytes firmware::table_contents(const bytes &guid, uint32_t type) const
{
	require(tables.contains(guid), "the table is installed");
	const pool_block &block = pool.at(tables.at(guid));
	require(block.type == type, "the table has its memory type");
	return cpu.ram.read(tables.at(guid), block.size);
}

uint32_t firmware::answer(int index, uint32_t value) const
{
	cpu.ram.set_word(arg(index), value);
	return success;
}

void firmware::require(bool condition, const std::string &rule)
{
	if (!condition) throw std::runtime_error("broken rule: " + rule);
}

// The placed word only reserves an address for the CPU to recognise. The routine is looked up by
// name at each call, so replacing an entry in services takes effect at once.
uint32_t firmware::offer(const std::string &name, service routine)
{
	services[name] = std::move(routine);
	const uint32_t address = place(le32(0));
	cpu.serve(address, [=, this] { cpu.set_reg(0, dispatch(name)); });
	return address;
}

uint32_t firmware::dispatch(const std::string &name)
{
	require(cpu.reg(13) % 8 == 0, "the stack is on an 8-byte boundary at a call");
	check_allowed_now(name);
	calls.push_back(name);
	// This is set before any failure is looked up, so an exit that is made to fail still counts as
	// tried.
	if (name == "ExitBootServices") exit_tried_ = true;

	// failing_call counts across all services. If it is 3 and the third call is the second
	// AllocatePool, this becomes fail("AllocatePool", 2). Zero matches nothing, as the current
	// call is already listed.
	if (calls.size() == failing_call) fail(name, count(name));
	const auto failure = failures_.find({name, count(name)});
	if (failure == failures_.end()) return services.at(name)();

	// A failed release runs its service for the bookkeeping and drops the result. Any other failed
	// service does not run at all, so it writes no answers.
	const bool withdraws = name == "InstallConfigurationTable" && arg(1) == 0;
	if (withdraws || name.starts_with("Free") || name.starts_with("Close")) services.at(name)();
	return failure->second;
}

void firmware::check_allowed_now(const std::string &name)
{
	require(exited_ == (name == "SetVirtualAddressMap"), name + " is on its side of the exit");
	if (exited_ || !exit_tried_) return;

	// After the first try, the image may read the map and try again as often as it likes. Printing
	// or releasing anything means that it has given up, and a further attempt is then refused.
	if (name == "GetMemoryMap" || name == "ExitBootServices") {
		require(!exit_given_up_, "nothing else is called between two attempts to exit");
	} else {
		require(name == "OutputString" || name.starts_with("Free") ||
		            (name == "InstallConfigurationTable" && arg(1) == 0),
		        name + " is not called once the exit has been tried");
		exit_given_up_ = true;
	}
}

void firmware::check_write(uint32_t address, uint32_t size) const
{
	// The image's share is what its header claims: from BaseOfData up to SizeOfImage.
	const uint32_t offset = address - cpu.ram.base;
	// The subtractions are unsigned, so an address below the base or the image wraps to a huge
	// offset and fails the upper comparison.
	const uint32_t in_image = offset - image_memory;
	const bytes &file = small_image().file;
	if (offset < own_memory ||
	    (in_image >= le32_at(file, 0x70) && in_image < le32_at(file, 0x90)) ||
	    pages.contains(address - address % page))
		return;

	// Only the last block that starts at or before the address can hold it. In a block of 10
	// bytes, a word written at 6 ends at 10 and passes; one at 8 ends at 12 and is refused.
	auto block = pool.upper_bound(address);
	if (block == pool.begin() || (--block, address + size > block->first + block->second.size))
		require(false, "the image writes only to its own memory, not to 0x" + hex(address));
}

uint32_t firmware::add_handle(const std::map<bytes, uint32_t> &protocols)
{
	// The empty placement only yields a unique address. Addresses rise, so handles_ keeps the
	// order of adding and searches meet the earliest handle first.
	const uint32_t handle = place("");
	handles_[handle] = protocols;
	return handle;
}

// Pool memory is never used twice, so a stale pointer cannot pass for a good one.
uint32_t firmware::allocate(uint32_t type, const bytes &contents)
{
	// An allocation moves the key, so a map read before it no longer satisfies ExitBootServices.
	++map_key_;
	cpu.ram.write(next_pool_, contents);
	pool[next_pool_] = {type, static_cast<uint32_t>(contents.size())};
	return std::exchange(next_pool_, next_pool_ + contents.size() / 8 * 8 + pool_gap);
}

void firmware::install(const bytes &guid, uint32_t table)
{
	if (table)
		tables[guid] = table;
	else
		require(tables.erase(guid), "only an installed table is withdrawn");

	// The array is rebuilt whole in GUID order, so an entry may move when another is added or
	// withdrawn.
	bytes entries;
	for (const auto &[name, address] : tables)
		entries += name + le32(address);
	cpu.ram.write(cpu.ram.word(system_table + 68), entries);
	cpu.ram.set_word(system_table + 64, tables.size());
}

bool firmware::is_free(uint64_t start, uint64_t count) const
{
	const uint64_t end = start + count * page;
	// Equal lower bounds mean that no allocated page lies in the range. With 0x41002000 taken, one
	// page at 0x41001000 is free but two are not. The range must also fit in a single region.
	return pages.lower_bound(start) == pages.lower_bound(end) &&
	       std::ranges::any_of(regions, [&](const region &r) {
			   return r.type == region::conventional && r.start <= start &&
		              end <= r.start + r.size();
		   });
}

uint32_t firmware::make_boot_services()
{
	const auto allocate_pool = [this] {
		if (arg(1) > image_memory - pool_memory) return out_of_resources;
		return answer(2, allocate(arg(0), bytes(arg(1), '\xcd')));
	};
	const auto create_event = [this] {
		require(arg(0) == 0x80000000 && !arg(1) && !arg(2) && !arg(3),
		        "the event is a plain timer");
		return answer(4, *events.insert(place("")).first);
	};
	const auto set_timer = [this] {
		require(events.contains(arg(0)) && arg(1) == 2, "the timer exists and is relative");
		// All timers share this count, so the last one set decides. Ticks are 100 ns: WaitForEvent
		// books 50000000 of them as 5000000 microseconds, without really waiting.
		timer_ticks_ = wide_arg(2);
		return success;
	};
	const auto wait_for_event = [this] {
		require(arg(0) == 2 && cpu.ram.word(arg(1)) == key_event &&
		            events.contains(cpu.ram.word(arg(1) + 4)),
		        "the wait is for the key, then the timer");
		if (!key_is_pressed) microseconds_waited += timer_ticks_ / 10;
		return answer(2, key_is_pressed ? 0 : 1);
	};
	const auto close_event = [this] {
		require(events.erase(arg(0)), "only an open event is closed");
		return success;
	};
	const auto handle_protocol = [this] {
		const auto &protocols = handles_.at(arg(0));
		return protocols.contains(guid_arg(1)) ? answer(2, protocols.at(guid_arg(1))) : unsupported;
	};
	const auto locate_device_path = [this] {
		const uint32_t path = cpu.ram.word(arg(1));
		// A node of 20 bytes, as its length 0x14 says, then the word that ends the path. On a
		// match the caller's pointer moves on to that word, where LoadFile expects it.
		const bytes expected = bytes("\x04\x03\x14\x00", 4) +
		                       guid_bytes("5568e427-68fc-4f3d-ac74-ca555231cc68") +
		                       le32(0x0004ff7f);
		if (!initrd_handle_ || cpu.ram.read(path, 24) != expected) return not_found;
		answer(1, path + 20);
		return answer(2, initrd_handle_);
	};
	const auto install_table = [this] {
		install(guid_arg(0), arg(1));
		return success;
	};
	const auto stall = [this] {
		microseconds_waited += arg(0);
		return success;
	};
	const auto disconnect = [this] {
		require(!arg(1) && !arg(2), "every driver is disconnected");
		pci_.at(arg(0))->disconnected = true;
		return success;
	};
	const auto locate_protocol = [this] {
		for (const auto &[handle, protocols] : handles_)
			if (protocols.contains(guid_arg(0))) return answer(2, protocols.at(guid_arg(0)));
		return not_found;
	};

	return place(
		table_of(200, {
						  {32, offer("AllocatePages", [this] { return allocate_pages(); })},
						  {36, offer("FreePages", [this] { return free_pages(); })},
						  {40, offer("GetMemoryMap", [this] { return get_memory_map(); })},
						  {44, offer("AllocatePool", allocate_pool)},
						  {48, offer("FreePool", [this] { return free_pool(); })},
						  {52, offer("CreateEvent", create_event)},
						  {56, offer("SetTimer", set_timer)},
						  {60, offer("WaitForEvent", wait_for_event)},
						  {68, offer("CloseEvent", close_event)},
						  {88, offer("HandleProtocol", handle_protocol)},
						  {100, offer("LocateHandle", [this] { return locate_handle(); })},
						  {104, offer("LocateDevicePath", locate_device_path)},
						  {108, offer("InstallConfigurationTable", install_table)},
						  {128, offer("ExitBootServices", [this] { return exit_boot_services(); })},
						  {136, offer("Stall", stall)},
						  {148, offer("DisconnectController", disconnect)},
						  {172, offer("LocateProtocol", locate_protocol)},
					  }));
}

uint32_t firmware::make_runtime_services()
{
	const auto set_virtual_address_map = [this] {
		require(arg(1) == descriptor_size && arg(2) == descriptor_version,
		        "the map is of our kind");
		virtual_map = parse_regions(cpu.ram.read(arg(3), arg(0)), descriptor_size);
		return success;
	};
	return place(table_of(80, {{40, offer("SetVirtualAddressMap", set_virtual_address_map)},
	                           {48, offer("GetVariable", [this] { return get_variable(); })}}));
}

uint32_t firmware::make_console_input()
{
	return place(
		le_words({0, offer("ReadKeyStroke", [this] { return answer(1, 0x200000); }), key_event}));
}

uint32_t firmware::make_console_output()
{
	const auto output_string = [this] {
		for (const char16_t unit : cpu.ram.utf16_text(arg(1)))
			if (unit != '\r') console += static_cast<char>(unit);
		return success;
	};
	return place(le_words({0, offer("OutputString", output_string)}));
}

uint32_t firmware::allocate_pages()
{
	const bool at_address = arg(0) == 2;
	const uint64_t count = arg(2);
	require((at_address || arg(0) == 1) && arg(1) == region::loader_data && count > 0,
	        "pages are loader data, at or below an address");

	uint64_t start = le64_at(cpu.ram.read(arg(3), 8), 0);
	if (at_address) {
		if (start % page || !is_free(start, count)) return not_found;
	} else {
		// The limit is the last address allowed, hence the + 1 before rounding down: 0x47ffffff
		// and 0x48000000 both give 0x48000000 if the RAM reaches that far.
		const uint64_t end =
			std::min(start + 1, uint64_t{cpu.ram.base} + cpu.ram.size) / page * page;
		// This keeps the start from falling below the RAM. The search then steps down page by
		// page, so the highest free range is taken.
		if (end < cpu.ram.base + count * page) return out_of_resources;
		for (start = end - count * page; !is_free(start, count); start -= page)
			if (start == cpu.ram.base) return out_of_resources;
	}

	++map_key_;
	for (uint64_t i = 0; i < count; ++i)
		pages.insert(start + i * page);
	cpu.ram.write(arg(3), le64(start));
	return success;
}

uint32_t firmware::free_pages()
{
	++map_key_;
	require(arg(2) > 0, "some pages are freed");
	for (uint64_t i = 0; i < arg(2); ++i)
		require(pages.erase(wide_arg(0) + i * page), "only allocated pages are freed");
	return success;
}

uint32_t firmware::get_memory_map()
{
	// descriptor_size must be at least 40; 48 adds 8 bytes of 0xee, which upset an image that
	// steps by 40. Allocations change the map's key but not its entries, which come from regions
	// alone.
	bytes map;
	for (const region &r : regions)
		map += le64(r.type) + le64(r.start) + le64(r.virtual_start) + le64(r.pages) +
		       le64(r.attributes) + bytes(descriptor_size - 40, '\xee');

	// The room is read first because answer(0) overwrites the same word. Even a call that only
	// learns the size must name a pool block.
	const uint32_t room = cpu.ram.word(arg(0));
	require(room <= pool.at(arg(1)).size, "the map's buffer is as large as it is said to be");
	answer(0, map.size());
	answer(3, descriptor_size);
	if (map.size() > room) return buffer_too_small;

	cpu.ram.write(arg(1), map);
	answer(2, map_key_);
	return answer(4, descriptor_version);
}

uint32_t firmware::free_pool()
{
	require(pool.contains(arg(0)), "only allocated pool is freed");
	for (const auto &[guid, table] : tables)
		require(table != arg(0), "a table is withdrawn before it is freed");

	++map_key_;
	const uint32_t size = pool.extract(arg(0)).mapped().size;
	// The contents are saved before 0xdd covers them; the filling exposes reads through stale
	// pointers.
	freed_pool.push_back(cpu.ram.read(arg(0), size));
	cpu.ram.write(arg(0), bytes(size, '\xdd'));
	return success;
}

uint32_t firmware::locate_handle()
{
	require(arg(0) == 2, "handles are located by protocol");
	bytes list;
	for (const auto &[handle, protocols] : handles_)
		if (protocols.contains(guid_arg(1))) list += le32(handle);
	if (list.empty()) return not_found;

	const uint32_t room = cpu.ram.word(arg(3));
	answer(3, list.size());
	if (list.size() > room) return buffer_too_small;
	// This is checked only once the list fits, so a call that just asks for the size needs no
	// buffer, unlike GetMemoryMap.
	require(room <= pool.at(arg(4)).size, "the list's buffer is as large as it is said to be");
	cpu.ram.write(arg(4), list);
	return success;
}

uint32_t firmware::exit_boot_services()
{
	require(arg(0) == image_handle_, "the exit names the image");
	require(arg(1) == map_key_, "nothing is allocated or freed after the map has been read");
	// With stale_exits at 2, two calls fail and the third succeeds. Each failure adds a region, at
	// 0x05030000 if there were three, so the next map is one descriptor longer and may outgrow the
	// old buffer.
	if (stale_exits-- > 0) {
		++map_key_;
		regions.push_back(
			{region::runtime_data, 0x05000000 + regions.size() * 0x10000, 1, region::runtime});
		return invalid_parameter;
	}
	exited_ = true;
	return success;
}

uint32_t firmware::get_variable()
{
	const std::u16string name = cpu.ram.utf16_text(arg(0));
	const bytes vendor =
		guid_bytes(name == u"MokSBStateRT" ? "605dab50-e046-4300-abb6-3dd810dd8b23"
	                                       : "8be4df61-93ca-11d2-aa0d-00e098032b8c");
	if (!variables.contains(name) || guid_arg(1) != vendor) return not_found;

	const variable &found = variables.at(name);
	if (found.unreadable) return device_error;

	const uint32_t room = cpu.ram.word(arg(3));
	answer(3, found.value.size());
	if (found.value.size() > room) return buffer_too_small;

	// The attributes pointer may be null. The two values differ in the lowest bit, the
	// non-volatile one.
	if (arg(2)) answer(2, found.non_volatile ? 7 : 6);
	cpu.ram.write(arg(4), found.value);
	return success;
}
