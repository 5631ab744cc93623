#pragma once
#include <cstdint>

// Allocates the buffers once and clears them.
void banked_map_reset();
// Data accesses (calls of the six read and write functions) since the reset.
extern int map_reads, map_writes;
