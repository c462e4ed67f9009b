#include "boot/xz_stream.h"

#include <xz.h>

namespace {

xz_ret decode(xz_buf buffer)
{
	xz_dec *decoder = xz_dec_init(XZ_SINGLE, 0);
	if (!decoder) return XZ_MEM_ERROR;

	const xz_ret outcome = xz_dec_run(decoder, &buffer);
	xz_dec_end(decoder);
	return outcome;
}

const char *message_for(xz_ret failure)
{
	switch (failure) {
	case XZ_MEM_ERROR: return "XZ decompressor ran out of memory";
	case XZ_FORMAT_ERROR: return "Input is not in the XZ format (wrong magic bytes)";
	case XZ_OPTIONS_ERROR:
		return "Input was encoded with settings that are not supported by this XZ decoder";
	case XZ_DATA_ERROR:
	case XZ_BUF_ERROR: return "XZ-compressed data is corrupt";
	default: return "Bug in the XZ decompressor";
	}
}

} // namespace

int unpack_xz_stream(const uint8_t *in, uint32_t in_size, uint8_t *out,
                     void (*error)(const char *message))
{
	xz_crc32_init();

	const xz_ret outcome = decode({.in = in,
	                               .in_pos = 0,
	                               .in_size = in_size,
	                               .out = out,
	                               .out_pos = 0,
	                               .out_size = UINT32_MAX});
	if (outcome == XZ_STREAM_END) return 0;

	error(message_for(outcome));
	return -1;
}
