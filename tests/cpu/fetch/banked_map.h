#pragma once
#include <cstdint>

// Allocates the buffers once and clears them.
void banked_map_reset();
// banked_map_reset, then a freshly built processor in supervisor mode with
// mask 7, A7 = 0x8000 and no events pending.
void banked_cpu_reset();
// Data accesses (calls of the six read and write functions) since the reset.
extern int map_reads, map_writes;
// hw_tick calls since the reset.
extern uint64_t banked_ticks;
