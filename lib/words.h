// Taking a command line apart: words between blanks, and items between commas.
#pragma once

bool has_prefix(const char *text, const char *prefix);

// The first position from here on that holds no blank.
char *skip_whitespace(char *text);

// Cuts the word at text into its name and its value, which is null when there is no '=', by
// writing NULs. Quotes group blanks, and are removed from around a whole word or a whole value.
// Returns the start of the next word, or the end of the text.
char *split_next_arg(char *text, const char **name, const char **value);

// True at the comma or the NUL that ends an item of a list.
constexpr bool ends_item(char c)
{
	return c == ',' || c == '\0';
}

// The start of the item that follows this one, or the end of the list.
const char *next_item(const char *item);

// True when the item that begins here is the word and nothing more.
bool item_is(const char *item, const char *word);

bool option_list_has(const char *list, const char *item);
