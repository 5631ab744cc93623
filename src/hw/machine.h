// The machine as its front ends drive it: one reset of everything, and runs
// that return.
#pragma once
#include <cstdint>

// The whole machine back to its start-up value in one call: processor,
// memory map and registers, tick and pacing, key matrix, LCD base, memory
// file bookkeeping, link port and transfer. Buffers stay allocated (RAM
// and the register file are zeroed, the ROM image is kept, the dispatch
// tables stay built) and the front end's hooks stay as installed. What
// start-up does next (mem_init, cpu_init, loading the ROM, opening the link
// device, the memory file) is still to be done.
void machine_reset();

// Why machine_run returned.
enum MachineRunEnd {
    MACHINE_RAN_TICKS,  // the ticks asked for have passed
    MACHINE_STOPPED,    // a front end asked it to stop (or a wait hook ended the run)
};

// Runs the machine until `ticks` more hardware ticks have passed (0: no
// limit) or a front end asks it to stop, whichever comes first; when both
// come in the same pass, the ticks are reported. It returns where a pass of
// the run loop ends (or a STOP-wait pass begins): the pass of the last tick
// is whole, and the next run goes on exactly as if this one had not
// returned.
MachineRunEnd machine_run(uint64_t ticks);
// machine_run up to the end of the tick of the `frames`-th frame from now
// (the 16th ticks, which poll the input and sample the LCD); 0: no limit.
MachineRunEnd machine_run_frames(uint64_t frames);
// Asks a running machine to stop: from a frame hook, a fault hook, or
// anything else the run calls. The run returns at the end of the current
// pass, or at the start of the next STOP-wait pass. Asked between runs, it
// ends the next run before its first pass.
void machine_stop();
