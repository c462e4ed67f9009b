#include "efi/graphics.h"

#include "efi/console.h"
#include "efi/firmware.h"
#include "efi/key_wait.h"
#include "efi/video_option.h"

#include <optional>
#include <span>

namespace {

using graphics_output = EFI_GRAPHICS_OUTPUT_PROTOCOL;
using mode_info = EFI_GRAPHICS_OUTPUT_MODE_INFORMATION;

constexpr uint32_t list_pause_microseconds = 10'000'000;

// The kernel needs a frame buffer that it can write to.
bool is_usable(const mode_info &mode)
{
	return mode.PixelFormat <= PixelBitMask;
}

uint8_t depth_of(const mode_info &mode)
{
	return bits_per_pixel_of(mode.PixelFormat, mode.PixelInformation);
}

bool meets(const mode_info &mode, const video_choice &request)
{
	return mode.HorizontalResolution == request.mode_or_width &&
	       mode.VerticalResolution == request.height &&
	       (request.pixel_format < 0 || request.pixel_format == mode.PixelFormat) &&
	       (request.depth == any_depth || request.depth == depth_of(mode));
}

bool is_better(const mode_info &mode, const mode_info &best)
{
	const uint32_t area = mode.HorizontalResolution * mode.VerticalResolution;
	const uint32_t best_area = best.HorizontalResolution * best.VerticalResolution;
	return area != best_area ? area > best_area : depth_of(mode) > depth_of(best);
}

const char *format_text_of(const mode_info &mode)
{
	switch (mode.PixelFormat) {
	case PixelRedGreenBlueReserved8BitPerColor: return "rgb";
	case PixelBlueGreenRedReserved8BitPerColor: return "bgr";
	case PixelBitMask: return "";
	case PixelBltOnly: return "blt";
	default: return "xxx";
	}
}

// The first usable output that is also a console, or else the first usable one.
graphics_output *choose_output(std::span<EFI_HANDLE> handles, const EFI_GUID &protocol)
{
	graphics_output *first_usable = nullptr;
	for (EFI_HANDLE handle : handles) {
		graphics_output *output = nullptr;
		if (handle_protocol(handle, protocol, output) || !is_usable(*output->Mode->Info)) continue;

		void *console = nullptr;
		if (handle_protocol(handle, EFI_CONSOLE_OUT_DEVICE_GUID, console) == EFI_SUCCESS)
			return output;
		if (!first_usable) first_usable = output;
	}
	return first_usable;
}

std::optional<mode_info> query_mode(graphics_output &output, uint32_t number)
{
	UINTN size = 0;
	mode_info *info = nullptr;
	if (output.QueryMode(&output, number, &size, &info)) return {};

	const pool_buffer<mode_info> owner(info);
	return *info;
}

// A mode that the output could be switched to.
std::optional<mode_info> query_alternative(graphics_output &output, uint32_t number)
{
	if (number == output.Mode->Mode) return {};
	const auto mode = query_mode(output, number);
	return mode && is_usable(*mode) ? mode : std::nullopt;
}

uint32_t choose_by_number(graphics_output &output, uint32_t number)
{
	if (number == output.Mode->Mode) return number;

	if (number >= output.Mode->MaxMode)
		log_printf(LOG_ERROR "ERROR: Requested mode is invalid\n");
	else if (const auto mode = query_mode(output, number); !mode)
		log_printf(LOG_ERROR "ERROR: Couldn't get mode information\n");
	else if (!is_usable(*mode))
		log_printf(LOG_ERROR "ERROR: Invalid PixelFormat\n");
	else
		return number;
	return output.Mode->Mode;
}

uint32_t choose_by_resolution(graphics_output &output, const video_choice &request)
{
	if (meets(*output.Mode->Info, request)) return output.Mode->Mode;

	for (uint32_t number = 0; number < output.Mode->MaxMode; ++number) {
		const auto mode = query_alternative(output, number);
		if (mode && meets(*mode, request)) return number;
	}
	log_printf(LOG_ERROR "ERROR: Couldn't find requested mode\n");
	return output.Mode->Mode;
}

uint32_t choose_best(graphics_output &output)
{
	uint32_t best_number = output.Mode->Mode;
	mode_info best = *output.Mode->Info;

	for (uint32_t number = 0; number < output.Mode->MaxMode; ++number) {
		const auto mode = query_alternative(output, number);
		if (mode && is_better(*mode, best)) {
			best_number = number;
			best = *mode;
		}
	}
	return best_number;
}

void list_modes(graphics_output &output)
{
	log_printf("Available graphics modes are 0-%u\n", output.Mode->MaxMode - 1);
	console_out_utf8("  * = current mode\n  - = unusable mode\n");

	for (uint32_t number = 0; number < output.Mode->MaxMode; ++number) {
		const auto mode = query_mode(output, number);
		if (!mode) continue;
		log_printf("Mode %3u %c%c: Resolution %ux%u-%s%.0hhu\n", number,
		           number == output.Mode->Mode ? '*' : ' ', is_usable(*mode) ? ' ' : '-',
		           mode->HorizontalResolution, mode->VerticalResolution, format_text_of(*mode),
		           mode->PixelFormat == PixelBitMask ? depth_of(*mode) : 0);
	}

	console_out_utf8("\nPress any key to continue (or wait 10 seconds)\n");
	EFI_INPUT_KEY key;
	const EFI_STATUS status = wait_for_key_or_timeout(list_pause_microseconds, &key);
	if (status != EFI_SUCCESS && status != EFI_TIMEOUT) {
		log_printf(LOG_ERROR "ERROR: Unable to read key, continuing in 10 seconds\n");
		boot_services().Stall(list_pause_microseconds);
	}
}

uint32_t choose_mode(graphics_output &output, const video_choice &request)
{
	switch (request.kind) {
	case video_kind::by_number: return choose_by_number(output, request.mode_or_width);
	case video_kind::by_resolution: return choose_by_resolution(output, request);
	case video_kind::automatic: return choose_best(output);
	case video_kind::list_modes: list_modes(output); break;
	case video_kind::keep_mode: break;
	}
	return output.Mode->Mode;
}

} // namespace

EFI_STATUS configure_graphics_output(display_info &record, const EFI_GUID &protocol,
                                     UINTN list_size)
{
	auto handles = allocate_pool<EFI_HANDLE>(EfiLoaderData, list_size);
	if (!handles) return handles.error();
	if (EFI_STATUS status = locate_handles(protocol, list_size, handles->get())) return status;

	graphics_output *output =
		choose_output({handles->get(), list_size / sizeof(EFI_HANDLE)}, protocol);
	if (!output) return EFI_NOT_FOUND;

	const uint32_t number = choose_mode(*output, video_request);
	if (number != output->Mode->Mode && output->SetMode(output, number))
		log_printf(LOG_ERROR "ERROR: Failed to set requested mode\n");

	describe_frame_buffer(record, *output->Mode);
	return EFI_SUCCESS;
}
