# Where scripts/fetch-libraries leaves the two libraries, and how XZ Embedded is configured:
# single-call mode, with the branch filter for ARM and no other.
set(libfdt_folder ${PROJECT_SOURCE_DIR}/build/libraries/libfdt)
set(xz_folder ${PROJECT_SOURCE_DIR}/build/libraries/xz-embedded)

set(xz_sources ${xz_folder}/xz_dec_stream.c ${xz_folder}/xz_dec_lzma2.c ${xz_folder}/xz_dec_bcj.c)
set(xz_definitions XZ_DEC_SINGLE XZ_DEC_ARM NOINLINE=)

include_directories(SYSTEM ${xz_folder})
