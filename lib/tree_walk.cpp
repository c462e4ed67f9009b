#include "lib/tree_walk.h"

#include <libfdt.h>

bool tags_lead_forward(const void *tree, int offset, uint32_t last_tag)
{
	for (int at = offset, next = 0;; at = next) {
		const uint32_t tag = fdt_next_tag(tree, at, &next);
		if (tag == FDT_END || (tag == last_tag && at != offset)) return true;
		if (next <= at) return false;
	}
}
