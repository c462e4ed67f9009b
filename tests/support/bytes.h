// Bytes, in strings and in the memory of an emulated machine.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>

using bytes = std::string;

bytes le16(uint16_t value);
bytes le32(uint32_t value);
bytes le64(uint64_t value);
bytes le_words(std::initializer_list<uint32_t> values);
bytes be_cells(std::initializer_list<uint32_t> values);
bytes utf16_bytes(const std::u16string &text);
bytes guid_bytes(const std::string &text);

uint32_t le32_at(const bytes &data, size_t offset);
uint64_t le64_at(const bytes &data, size_t offset);

std::string hex(uint64_t value);

// The same for every call, compressible, and with words that the branch filter takes for calls.
bytes filler(size_t size);

bytes read_file(const std::filesystem::path &path);
void write_file(const std::filesystem::path &path, const bytes &data);

// A folder that goes, with all that is in it, when its owner does.
class scratch_folder {
public:
	scratch_folder();
	scratch_folder(const scratch_folder &) = delete;
	~scratch_folder();

	std::string operator/(const std::string &name) const { return path_ / name; }

private:
	std::filesystem::path path_;
};

// A machine's RAM, mapped into the test. An access outside it throws.
class memory {
public:
	// Backed by the file if there is one, so that another process can share it.
	memory(uint32_t start, uint32_t length, const std::string &file = "");
	memory(const memory &) = delete;
	~memory();

	char *at(uint64_t address, uint64_t length) const;
	bytes read(uint64_t address, uint64_t length) const { return {at(address, length), length}; }
	uint32_t word(uint64_t address) const { return le32_at(read(address, 4), 0); }
	std::u16string utf16_text(uint64_t address) const;

	void write(uint64_t address, const bytes &data) const;
	void set_word(uint64_t address, uint32_t value) const { write(address, le32(value)); }

	const uint32_t base;
	const uint32_t size;

private:
	char *host_;
};
