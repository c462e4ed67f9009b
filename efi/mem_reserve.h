// The table in which the kernel keeps its own memory reservations.
#pragma once

// Installs the table, empty. A failure is logged and is no reason to stop.
void install_mem_reserve_table();
