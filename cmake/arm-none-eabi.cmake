set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-none-eabi-gcc)
set(CMAKE_CXX_COMPILER arm-none-eabi-g++)
set(CMAKE_ASM_COMPILER arm-none-eabi-gcc)

# There is no start-up code to link a trial program against.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# The user's CFLAGS and the like are meant for the host.
foreach(flags C_FLAGS CXX_FLAGS ASM_FLAGS EXE_LINKER_FLAGS)
	set(CMAKE_${flags} "" CACHE STRING "")
endforeach()
