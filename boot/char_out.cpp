#include "boot/halt.h"

// No device can be driven on every board, so the characters go nowhere. This has a file to itself
// so that the calls are not optimised away: a debugger can watch them, and a port can fill it in.
void decompressor_char_out(char /*c*/) {}
