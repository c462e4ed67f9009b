#include "efi/cmdline.h"

#include "efi/console.h"
#include "efi/format.h"
#include "efi/unicode.h"
#include "lib/char_class.h"

namespace {

// How many bytes of UTF-8 the command line takes.
uint32_t measure_cmdline(std::u16string_view text)
{
	uint32_t count = 0;
	uint32_t safe_cut = 0;
	bool quoted = false;

	for (size_t i = 0; i < text.size(); ++i) {
		char32_t character = text[i];
		if (character == '\0' || character == '\n') break;
		if (character == '"') quoted = !quoted;
		if (!quoted && character < 0x80 && is_blank(static_cast<char>(character))) safe_cut = count;

		if (is_high_surrogate(character)) {
			if (i + 1 == text.size()) break;
			if (is_low_surrogate(text[i + 1])) character = join_surrogates(character, text[++i]);
		}

		count += utf8_length(character);
		if (count > max_cmdline_length) {
			log_printf(LOG_ERROR "ERROR: Command line is too long: truncated to %d bytes\n",
			           safe_cut);
			return safe_cut;
		}
	}
	return count;
}

} // namespace

std::u16string_view load_options_text(const void *options, uint32_t size)
{
	if (!options) return {};
	return {static_cast<const CHAR16 *>(options), size / sizeof(CHAR16)};
}

pool_buffer<char> load_options_to_cmdline(const EFI_LOADED_IMAGE_PROTOCOL &image,
                                          int32_t *cmdline_size)
{
	const uint32_t count =
		measure_cmdline(load_options_text(image.LoadOptions, image.LoadOptionsSize));

	auto cmdline = allocate_pool<char>(EfiLoaderData, count + 1);
	if (!cmdline) return {};

	format_string(cmdline->get(), count + 1, "%.*ls", count, image.LoadOptions);
	*cmdline_size = static_cast<int32_t>(count + 1);
	return std::move(*cmdline);
}

void load_options_hook(const void ** /*options*/, uint32_t * /*size*/) {}
