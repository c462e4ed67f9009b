// What follows "video=efifb:" on the command line.
#pragma once

#include <cstdint>

enum class video_kind : uint32_t {
	keep_mode,
	by_number,     // mode=N
	by_resolution, // WIDTHxHEIGHT, then perhaps -rgb, -bgr or -DEPTH
	automatic,     // auto
	list_modes,    // list
};

constexpr int32_t any_pixel_format = -1;
constexpr uint8_t any_depth = 0;

// Only the fields that the kind names have a meaning.
struct video_choice {
	video_kind kind;
	uint32_t mode_or_width;
	uint32_t height;
	int32_t pixel_format;
	uint8_t depth;
};

extern video_choice video_request;

// Applies the items of a comma-separated list in turn, passing over those that it cannot read.
void parse_graphics_options(const char *text);
