// The whole machine back to its start-up value in one call: processor,
// memory map and registers, tick and pacing, key matrix, LCD base, memory
// file bookkeeping, link port and transfer.
#pragma once

// Buffers stay allocated (RAM and the register file are zeroed, the ROM
// image is kept, the dispatch tables stay built) and the front end's hooks
// stay as installed. What start-up does next (mem_init, cpu_init, loading
// the ROM, opening the link device, the memory file) is still to be done.
void machine_reset();
