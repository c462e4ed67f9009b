# How everything that runs on the ARM processor is compiled.
add_compile_options(
	-march=armv7-a -marm
	-mfloat-abi=soft      # the floating-point unit may be off
	-mno-unaligned-access # with the MMU off an unaligned access faults
	-fno-short-enums      # UEFI and libfdt use 32 bits
	-ffreestanding -fpie -Os
	-fdata-sections       # lets the linker script order the variables
	-fno-tree-loop-distribute-patterns # or memcpy becomes a call to itself
	"$<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions;-fno-rtti;-fno-threadsafe-statics>"
)
include_directories(SYSTEM ${libfdt_folder})
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})

# For code that runs before the global offset table is adjusted and the zero-initialised data is
# cleared: it reaches everything relative to the program counter, and its zeros are in the file.
function(runs_before_fixup target)
	target_compile_options(${target} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:-fno-zero-initialized-in-bss>"
		"$<$<COMPILE_LANGUAGE:CXX>:-include${PROJECT_SOURCE_DIR}/cmake/pc_relative.h>")
endfunction()
