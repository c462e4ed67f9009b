@ The kernel. scripts/pack-image assembles this for each image, in the folder where it has written
@ kernel.xz, and defines kernel_size. Neither part is aligned.
	.section .payload, "a"
	.global	compressed_kernel, payload_size_trailer, payload_end

compressed_kernel:
	.incbin	"kernel.xz"
payload_size_trailer:
	.4byte	kernel_size
payload_end:
