#include "tests/support/bytes.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/mman.h>
#include <unistd.h>

bytes le16(uint16_t value)
{
	return {static_cast<char>(value), static_cast<char>(value >> 8)};
}

bytes le32(uint32_t value)
{
	return le16(value) + le16(value >> 16);
}

bytes le64(uint64_t value)
{
	return le32(value) + le32(value >> 32);
}

bytes le_words(std::initializer_list<uint32_t> values)
{
	bytes data;
	for (const uint32_t value : values)
		data += le32(value);
	return data;
}

bytes be_cells(std::initializer_list<uint32_t> values)
{
	bytes data;
	for (const uint32_t value : values)
		data += le32(__builtin_bswap32(value));
	return data;
}

bytes utf16_bytes(const std::u16string &text)
{
	bytes data;
	for (const char16_t unit : text)
		data += le16(unit);
	return data;
}

bytes guid_bytes(const std::string &text)
{
	const auto field = [&](size_t start, size_t digits) {
		return std::stoul(text.substr(start, digits), nullptr, 16);
	};
	bytes data = le32(field(0, 8)) + le16(field(9, 4)) + le16(field(14, 4));
	for (const size_t start : {19, 21, 24, 26, 28, 30, 32, 34})
		data += static_cast<char>(field(start, 2));
	return data;
}

uint32_t le32_at(const bytes &data, size_t offset)
{
	uint32_t value = 0;
	for (size_t i = 4; i--;)
		value = value << 8 | static_cast<uint8_t>(data.at(offset + i));
	return value;
}

uint64_t le64_at(const bytes &data, size_t offset)
{
	return uint64_t{le32_at(data, offset + 4)} << 32 | le32_at(data, offset);
}

std::string hex(uint64_t value)
{
	std::ostringstream text;
	text << std::hex << value;
	return text.str();
}

bytes filler(size_t size)
{
	std::mt19937 random(1);
	bytes data;
	while (data.size() < size) {
		if (data.size() > 256 && random() % 2)
			data += data.substr(data.size() - 4 * (1 + random() % 64), 32);
		else
			data += le32((random() % 4 ? 0xe5900000 : 0xeb000000) | random() % 0x10000);
	}
	data.resize(size);
	return data;
}

bytes read_file(const std::filesystem::path &path)
{
	bytes data(std::filesystem::file_size(path), '\0');
	if (!std::ifstream(path, std::ios::binary).read(data.data(), std::ssize(data)))
		throw std::runtime_error("cannot read " + path.string());
	return data;
}

void write_file(const std::filesystem::path &path, const bytes &data)
{
	if (!(std::ofstream(path, std::ios::binary) << data << std::flush))
		throw std::runtime_error("cannot write " + path.string());
}

scratch_folder::scratch_folder()
{
	std::string name = std::filesystem::temp_directory_path() / "orvex-XXXXXX";
	if (!mkdtemp(name.data())) throw std::runtime_error("cannot make " + name);
	path_ = name;
}

scratch_folder::~scratch_folder()
{
	std::error_code ignored;
	std::filesystem::remove_all(path_, ignored);
}

memory::memory(uint32_t start, uint32_t length, const std::string &file) : base(start), size(length)
{
	int descriptor = -1;
	if (!file.empty()) {
		write_file(file, "");
		std::filesystem::resize_file(file, size);
		descriptor = open(file.c_str(), O_RDWR | O_CLOEXEC);
	}
	const int sharing = file.empty() ? MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE : MAP_SHARED;
	host_ =
		static_cast<char *>(mmap(nullptr, size, PROT_READ | PROT_WRITE, sharing, descriptor, 0));
	if (descriptor >= 0) close(descriptor);
	if (host_ == MAP_FAILED) throw std::runtime_error("cannot map the RAM");
}

memory::~memory()
{
	munmap(host_, size);
}

char *memory::at(uint64_t address, uint64_t length) const
{
	if (address < base || address - base > size || length > size - (address - base))
		throw std::out_of_range("0x" + hex(length) + " bytes at 0x" + hex(address) +
		                        " are not in RAM");
	return host_ + (address - base);
}

std::u16string memory::utf16_text(uint64_t address) const
{
	std::u16string text;
	while (const auto unit = static_cast<char16_t>(word(address + 2 * text.size())))
		text += unit;
	return text;
}

void memory::write(uint64_t address, const bytes &data) const
{
	std::ranges::copy(data, at(address, data.size()));
}
