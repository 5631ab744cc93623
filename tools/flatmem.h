// A flat, zero-filled 16 MiB memory that stands in for the calculator's
// memory map, so the processor core can be run on its own (conformance
// runs, core tests, fuzzing). It provides every memory and hardware entry
// point the core calls; the hardware tick and link re-check do nothing.
#pragma once
#include <cstdint>

constexpr uint32_t FLAT_SIZE = 1u << 24;
extern uint8_t* flat_memory;

// Allocates on first use and zero-fills.
void flatmem_reset();
// Number of hw_tick calls seen (the core's tick still runs on schedule).
extern uint64_t flat_tick_calls;
