// What the scripted firmware can be given to offer. Each protocol is a row of words.
#include "tests/emulated/firmware.h"

namespace {

constexpr uint32_t boot_services_data = 4;

// Lines are 8 pixels longer than the picture, so that the two cannot be mistaken.
bytes mode_information(const graphics_mode &mode)
{
	// This comes to 36 bytes, the size that show_mode() states in the mode structure.
	return le_words({0, mode.width, mode.height, mode.format}) + mode.masks + le32(mode.width + 8);
}

} // namespace

void firmware::add_files(const std::map<std::u16string, bytes> &files)
{
	files_ = files;

	const uint32_t open = offer("Open", [this] {
		require(open_files.contains(arg(0)) && wide_arg(4) == 1 && wide_arg(6) == 0,
		        "a file is opened for reading, in an open volume");
		// The name is recorded before the lookup, so opened_names also lists files that are
		// missing.
		const std::u16string name = opened_names.emplace_back(cpu.ram.utf16_text(arg(2)));
		return files_.contains(name) ? answer(1, open_file(files_.at(name))) : not_found;
	});
	const uint32_t close = offer("Close", [this] {
		require(open_files.erase(arg(0)), "only an open file is closed");
		return success;
	});
	const uint32_t read = offer("Read", [this] {
		bytes &unread = unread_.at(arg(0));
		// Each read takes from the front of what is left. With most_bytes_per_read at 4, a 10-byte
		// file comes as 4, 4, 2 and then 0 bytes, which marks its end.
		const bytes piece = unread.substr(0, std::min(cpu.ram.word(arg(1)), most_bytes_per_read));
		// The buffer must hold the whole size requested, even if the piece is shorter. ram.write()
		// does not pass through the CPU's write hook, so the check is made here.
		check_write(arg(2) + cpu.ram.word(arg(1)) - 1, 1);
		cpu.ram.write(arg(2), piece);
		unread.erase(0, piece.size());
		return answer(1, piece.size());
	});
	const uint32_t get_info = offer("GetInfo", [this] {
		require(guid_arg(1) == guid_bytes("09576e92-6d3f-11d2-8e39-00a0c969723b") &&
		            cpu.ram.word(arg(2)) == 592,
		        "there is room for the file's information");
		// The second number is the size of the unread rest, which is the whole file's size only
		// before the first read.
		cpu.ram.write(arg(3), le64(592) + le64(unread_.at(arg(0)).size()) + bytes(576, 'i'));
		return success;
	});
	file_protocol_ = le_words({1, 0, open, close, 0, read, 0, 0, 0, get_info});

	const uint32_t open_volume = offer("OpenVolume", [this] { return answer(1, open_file("")); });
	handles_[device_handle_][guid_bytes("964e5b22-6459-11d2-8e39-00a0c969723b")] =
		place(le_words({1, 0, open_volume}));
}

uint32_t firmware::open_file(const bytes &contents)
{
	// Each opening gets its own copy of the protocol and of the contents, so its address
	// identifies it and two openings of one file are read independently.
	const uint32_t file = place(file_protocol_);
	open_files.insert(file);
	unread_[file] = contents;
	return file;
}

void firmware::add_initrd(const bytes &contents)
{
	const uint32_t load_file = offer("LoadFile", [=, this] {
		require(cpu.ram.word(arg(1)) == 0x0004ff7f && (arg(2) & 0xff) == 0,
		        "the loader is given the rest of the path, and no boot policy");
		// This is judged before answer(3) overwrites the room. A null or short buffer only learns
		// the size, so the image can ask first and load afterwards.
		const bool fits = arg(4) && cpu.ram.word(arg(3)) >= contents.size();
		answer(3, contents.size());
		if (!fits) return buffer_too_small;

		check_write(arg(4) + contents.size() - 1, 1);
		cpu.ram.write(arg(4), contents);
		return success;
	});
	// Until this is set, LocateDevicePath reports that the path is not found.
	initrd_handle_ =
		add_handle({{guid_bytes("4006c0c1-fcb3-403e-996d-4a6c8724e06d"), place(le32(load_file))}});
}

void firmware::add_rng(bool has_raw_algorithm)
{
	const uint32_t get_rng = offer("GetRNG", [=, this] {
		if (arg(1) && !(has_raw_algorithm &&
		                guid_arg(1) == guid_bytes("e43176d7-b6e8-4827-b784-7ffdc4b68561")))
			return unsupported;
		check_write(arg(3), arg(2));
		cpu.ram.write(arg(3), bytes(arg(2), arg(1) ? 'R' : 'D'));
		return success;
	});
	add_handle(
		{{guid_bytes("3152bca5-eade-433d-862e-c01cdc291f44"), place(le_words({0, get_rng}))}});
}

void firmware::add_tpm(uint32_t format, const bytes &log, std::optional<int> last_offset)
{
	const uint32_t location = place(log);
	const uint32_t get_event_log = offer("GetEventLog", [=, this] {
		cpu.ram.write(arg(2), le64(arg(1) == format ? location : 0));
		// Another format still succeeds, but with zero addresses. A last_offset of 0 means an
		// entry at the log's very start; only an absent one gives a zero address.
		cpu.ram.write(arg(3), le64(arg(1) == format && last_offset ? location + *last_offset : 0));
		cpu.ram.write(arg(4), bytes(1, '\0'));
		return success;
	});
	add_handle({{guid_bytes("607f766c-7455-42be-930b-e4d76db2720f"),
	             place(le_words({0, get_event_log}))}});
}

void firmware::add_display(const display &screen)
{
	const uint32_t query_mode = offer("QueryMode", [this] {
		const bytes information = mode_information(displays_.at(arg(0)).modes.at(arg(1)));
		answer(2, information.size());
		// The information comes from the pool, so it stays in the books until the image frees it.
		return answer(3, allocate(boot_services_data, information));
	});
	const uint32_t set_mode = offer("SetMode", [this] {
		show_mode(arg(0), arg(1));
		return success;
	});
	const uint32_t protocol = place(le_words({query_mode, set_mode, 0, 0}));
	displays_[protocol] = screen;
	show_mode(protocol, screen.current);

	std::map<bytes, uint32_t> protocols{
		{guid_bytes("9042a9de-23dc-4a38-96fb-7aded080516a"), protocol}};
	if (screen.is_console) protocols[guid_bytes("d3b36f2c-d551-11d4-9a46-0090273fc14d")] = 0;
	add_handle(protocols);
}

void firmware::show_mode(uint32_t protocol, uint32_t number)
{
	const display &screen = displays_.at(protocol);
	const uint32_t information = place(mode_information(screen.modes.at(number)));
	// Each change places a new mode structure and redirects the pointer at offset 12, so a
	// structure found earlier still describes the old mode.
	cpu.ram.set_word(protocol + 12,
	                 place(le32(screen.modes.size()) + le_words({number, information, 36}) +
	                       le64(screen.frame_buffer) + le32(0)));
}

// Pointers to the caller's elements are kept, so the vector must outlive their use and must not
// reallocate. What the image writes shows up there directly.
void firmware::add_pci(std::vector<pci_function> &functions)
{
	const uint32_t read = offer("Pci.Read", [this] {
		require(arg(1) == 1 && arg(3) == 1 && (arg(2) == 4 || arg(2) == 10),
		        "one known word is read");
		const pci_function &function = *pci_.at(arg(0));
		cpu.ram.write(arg(4), le16(arg(2) == 4 ? function.command : function.device_class));
		return success;
	});
	const uint32_t write = offer("Pci.Write", [this] {
		require(arg(1) == 1 && arg(3) == 1 && arg(2) == 4, "only the command word is written");
		pci_.at(arg(0))->command = cpu.ram.word(arg(4));
		return success;
	});
	const uint32_t get_location = offer("GetLocation", [this] {
		// The other three answers get 9, so that mistaking one for the bus shows.
		for (const int other : {1, 3, 4})
			answer(other, 9);
		return answer(2, pci_.at(arg(0))->bus);
	});

	for (pci_function &function : functions) {
		const uint32_t protocol =
			place(bytes(24, '\0') + le_words({read, write}) + bytes(24, '\0') + le32(get_location));
		const uint32_t handle =
			add_handle({{guid_bytes("4cf5b200-68b8-4ca5-9eec-b23e3f50029a"), protocol}});
		// Protocol calls pass the protocol's address, while DisconnectController passes the
		// handle, so both lead to the function.
		pci_[protocol] = pci_[handle] = &function;
	}
}
