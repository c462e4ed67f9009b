#include "efi/file_names.h"

bool take_file_name(std::u16string_view &options, std::u16string_view prefix, file_name &name)
{
	const size_t found = options.find(prefix);
	if (found == std::u16string_view::npos || found + prefix.size() == options.size()) return false;
	options.remove_prefix(found + prefix.size());

	while (!options.empty() && (options.front() == '\\' || options.front() == '/'))
		options.remove_prefix(1);

	size_t length = 0;
	while (!options.empty() && length < name.size() - 1) {
		const char16_t unit = options.front();
		options.remove_prefix(1);
		if (unit == '\0' || unit == ' ' || unit == '\n') break;
		name[length++] = unit == '/' ? u'\\' : unit;
	}
	name[length] = '\0';
	return true;
}
