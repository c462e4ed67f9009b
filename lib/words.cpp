#include "lib/words.h"

#include "lib/char_class.h"

#include <string.h>

bool has_prefix(const char *text, const char *prefix)
{
	return strncmp(text, prefix, strlen(prefix)) == 0;
}

char *skip_whitespace(char *text)
{
	while (is_blank(*text))
		++text;
	return text;
}

char *split_next_arg(char *text, const char **name, const char **value)
{
	const bool word_is_quoted = *text == '"';
	char *const word = text + word_is_quoted;

	char *separator = nullptr;
	char *end = word;
	for (bool quoted = word_is_quoted; *end && (quoted || !is_blank(*end)); ++end) {
		if (*end == '=' && !separator && end != word) separator = end;
		if (*end == '"') quoted = !quoted;
	}

	const bool value_is_quoted = separator && separator[1] == '"';
	*name = word;
	*value = separator ? separator + 1 + value_is_quoted : nullptr;

	if (separator) *separator = '\0';
	if ((word_is_quoted || value_is_quoted) && end[-1] == '"') end[-1] = '\0';
	if (*end) *end++ = '\0';
	return skip_whitespace(end);
}

const char *next_item(const char *item)
{
	while (!ends_item(*item))
		++item;
	return *item ? item + 1 : item;
}

bool item_is(const char *item, const char *word)
{
	return has_prefix(item, word) && ends_item(item[strlen(word)]);
}

bool option_list_has(const char *list, const char *item)
{
	for (; *list; list = next_item(list))
		if (item_is(list, item)) return true;
	return false;
}
