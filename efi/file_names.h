// Finding the files that the load options name.
#pragma once

#include <array>
#include <string_view>

// A path from the volume's root, with backslashes and a NUL.
using file_name = std::array<char16_t, 256>;

// Finds the next occurrence of the prefix, be it inside a word or inside quotes, copies the path
// that follows it and takes all that off the options. False when there is none.
bool take_file_name(std::u16string_view &options, std::u16string_view prefix, file_name &name);
