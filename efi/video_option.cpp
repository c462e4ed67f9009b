#include "efi/video_option.h"

#include "efi/uefi/graphics_output.h"
#include "lib/char_class.h"
#include "lib/numbers.h"
#include "lib/words.h"

#include <string.h>

video_choice video_request{};

namespace {

// These move the text past what they take, and leave it alone when it is not there.

bool take_word(const char *&text, const char *word)
{
	if (!has_prefix(text, word)) return false;
	text += strlen(word);
	return true;
}

bool take_decimal(const char *&text, uint32_t &number)
{
	if (!is_digit(*text)) return false;
	number = parse_unsigned_number(text, &text, 10);
	return true;
}

void apply_mode_number(const char *text)
{
	const uint32_t mode = parse_unsigned_number(text, &text, 0);
	if (!ends_item(*text)) return;

	video_request.kind = video_kind::by_number;
	video_request.mode_or_width = mode;
}

void apply_resolution(const char *text)
{
	uint32_t width = 0;
	uint32_t height = 0;
	if (!take_decimal(text, width) || !take_word(text, "x") || !take_decimal(text, height)) return;

	int32_t format = any_pixel_format;
	uint32_t depth = any_depth;
	if (take_word(text, "-rgb"))
		format = PixelRedGreenBlueReserved8BitPerColor;
	else if (take_word(text, "-bgr"))
		format = PixelBlueGreenRedReserved8BitPerColor;
	else if (take_word(text, "-") && !take_decimal(text, depth))
		return;

	if (ends_item(*text))
		video_request = {video_kind::by_resolution, width, height, format,
		                 static_cast<uint8_t>(depth)};
}

void apply_item(const char *item)
{
	if (take_word(item, "mode="))
		apply_mode_number(item);
	else if (is_digit(*item))
		apply_resolution(item);
	else if (item_is(item, "auto"))
		video_request.kind = video_kind::automatic;
	else if (item_is(item, "list"))
		video_request.kind = video_kind::list_modes;
}

} // namespace

void parse_graphics_options(const char *text)
{
	for (; *text; text = next_item(text))
		apply_item(text);
}
