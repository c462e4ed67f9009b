# The front door. README.md describes these commands; CMake and scripts/ do the work.
.PHONY: help image run test bench lint clean loader host-programs
.NOTPARALLEL:
.SILENT:

# File names reach the scripts through the environment, with nothing in them expanded.
override KERNEL := $(value KERNEL)
override OUT := $(value OUT)
export KERNEL OUT ZERO_INIT

help:
	echo 'make image KERNEL=file OUT=file [ZERO_INIT=bytes]   pack a kernel into a boot image'
	echo 'make run     boot the sample kernel in QEMU, plainly and under UEFI'
	echo 'make test    run every test'
	echo 'make bench   measure the speed and the size of the loader'
	echo 'make lint    check the formatting and run the linter'
	echo 'make clean   remove what was built, but keep the fetched libraries'

image: loader
	scripts/pack-image "$$KERNEL" "$$OUT" "$${ZERO_INIT:-0}" build/image.elf

run: packages-run loader
	scripts/run-sample

test: packages-test host-programs
	ctest --preset host --parallel "$$(nproc)"

bench: packages-bench host-programs
	build/host/tests/bench

lint: packages-lint host-programs
	scripts/lint

clean:
	rm -rf build/arm build/host build/image.elf build/sample.*

loader: packages-loader
	scripts/fetch-libraries build/libraries
	scripts/build arm

host-programs: packages-host loader
	scripts/build host

packages-%:
	scripts/install-packages $*
