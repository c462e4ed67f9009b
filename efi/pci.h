#pragma once

// Keeps the devices behind PCI bridges from writing to memory before the kernel can control them.
// Failures are logged and are no reason to stop.
void stop_bridge_bus_mastering();
