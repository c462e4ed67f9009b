#include "efi/files.h"

#include "efi/cmdline.h"
#include "efi/console.h"
#include "efi/file_names.h"

#include <string.h>

namespace {

void close_file(EFI_FILE_PROTOCOL *file)
{
	file->Close(file);
}

using open_file = owned<EFI_FILE_PROTOCOL, close_file>;

// The name is assembled in the room that GetInfo needs for it afterwards.
struct file_info_buffer {
	EFI_FILE_INFO info;
	file_name name;
};
static_assert(sizeof(file_info_buffer) == 592);

struct address_limits {
	uint32_t soft;
	uint32_t hard;
};

result<open_file> open_volume(EFI_HANDLE device)
{
	EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *fs_proto = nullptr;
	if (EFI_STATUS status =
	        handle_protocol(device, EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, fs_proto)) {
		log_printf(LOG_ERROR "ERROR: Failed to handle fs_proto\n");
		return status;
	}

	EFI_FILE_PROTOCOL *root = nullptr;
	if (EFI_STATUS status = fs_proto->OpenVolume(fs_proto, &root)) {
		log_printf(LOG_ERROR "ERROR: Failed to open volume\n");
		return status;
	}
	return open_file(root);
}

result<page_block> allocate_within(address_limits limits, uint32_t size)
{
	if (limits.soft < limits.hard) {
		auto pages = alloc_pages_below(size, limits.soft);
		if (pages.error() != EFI_OUT_OF_RESOURCES) return pages;
	}
	return alloc_pages_below(size, limits.hard);
}

// Moves the block to larger pages, unless its last page has room for so many more bytes.
EFI_STATUS make_room(loaded_data &block, uint64_t more, address_limits limits)
{
	if (more > max_pages_size - block.size) return EFI_OUT_OF_RESOURCES;
	const uint32_t total = block.size + more;
	if (pages_for(total) == pages_for(block.size)) return EFI_SUCCESS;

	auto larger = allocate_within(limits, total);
	if (!larger) return larger.error();
	memcpy(larger->data(), block.pages.data(), block.size);
	block.pages = std::move(*larger);
	return EFI_SUCCESS;
}

EFI_STATUS read_whole(EFI_FILE_PROTOCOL &file, uint8_t *destination, uint32_t missing)
{
	while (missing) {
		UINTN count = missing;
		if (EFI_STATUS status = file.Read(&file, &count, destination)) return status;
		if (count == 0 || count > missing) return EFI_LOAD_ERROR;
		destination += count;
		missing -= count;
	}
	return EFI_SUCCESS;
}

EFI_STATUS append_file(loaded_data &block, EFI_FILE_PROTOCOL &volume, file_info_buffer &buffer,
                       address_limits limits)
{
	EFI_FILE_PROTOCOL *file = nullptr;
	if (EFI_STATUS status =
	        volume.Open(&volume, &file, buffer.name.data(), EFI_FILE_MODE_READ, 0)) {
		log_printf(LOG_ERROR "ERROR: Failed to open file: %ls\n", buffer.name.data());
		return status;
	}
	const open_file file_owner(file);

	UINTN buffer_size = sizeof buffer;
	if (EFI_STATUS status = file->GetInfo(file, &EFI_FILE_INFO_ID, &buffer_size, &buffer)) {
		log_printf(LOG_ERROR "ERROR: Failed to get file info\n");
		return status;
	}
	if (EFI_STATUS status = make_room(block, buffer.info.FileSize, limits)) {
		log_printf(LOG_ERROR "ERROR: Failed to allocate memory for files\n");
		return status;
	}
	if (EFI_STATUS status =
	        read_whole(*file, block.pages.data() + block.size, buffer.info.FileSize)) {
		log_printf(LOG_ERROR "ERROR: Failed to read file\n");
		return status;
	}
	block.size += buffer.info.FileSize;
	return EFI_SUCCESS;
}

} // namespace

result<loaded_data> load_files_named_in_options(const EFI_LOADED_IMAGE_PROTOCOL &image,
                                                std::u16string_view prefix, uint32_t soft_limit,
                                                uint32_t hard_limit)
{
	const void *options = image.LoadOptions;
	uint32_t options_size = image.LoadOptionsSize;
	load_options_hook(&options, &options_size);
	std::u16string_view text = load_options_text(options, options_size);

	loaded_data block;
	file_info_buffer buffer;
	if (!take_file_name(text, prefix, buffer.name)) return block;

	auto volume = open_volume(image.DeviceHandle);
	if (!volume) return volume.error();
	do {
		if (EFI_STATUS status =
		        append_file(block, *volume->get(), buffer, {soft_limit, hard_limit}))
			return status;
	} while (take_file_name(text, prefix, buffer.name));
	return block;
}
