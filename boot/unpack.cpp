// The decompression driver: the first C++ that runs after the fix-up.
#include "boot/halt.h"
#include "boot/heap.h"
#include "boot/xz_stream.h"

extern "C" {

// From payload.S. The end lies behind payload_size_trailer.
extern const uint8_t compressed_kernel[];
extern const uint8_t payload_end[];

// Kept for whoever looks with a debugger; nothing reads them back.
uint8_t *output_base;
uint32_t machine_type;

// Returns only when the whole kernel is in place.
int unpack_kernel_image(uint8_t *destination, uintptr_t heap_from, uintptr_t heap_to,
                        uint32_t machine)
{
	output_base = destination;
	heap_start = heap_from;
	heap_end = heap_to;
	machine_type = machine;

	write_text("Uncompressing Orvex...");
	if (unpack_xz_stream(compressed_kernel, payload_end - compressed_kernel, destination,
	                     halt_with_message) != 0)
		halt_with_message("decompressor returned an error");
	write_text(" done, booting the kernel.\n");
	return 0;
}
}
