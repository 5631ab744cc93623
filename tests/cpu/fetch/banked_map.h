#pragma once
#include <cstdint>

// Allocates the buffers once and clears them.
void banked_map_reset();
