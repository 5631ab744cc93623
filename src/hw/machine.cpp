#include "hw/machine.h"

#include "cpu/cpu.h"
#include "hw/io.h"
#include "hw/keyboard.h"
#include "hw/memory.h"
#include "hw/snapshot.h"
#include "hw/tick.h"
#include "link/link.h"

void machine_reset() {
    cpu_state_reset();
    mem_reset();
    io_reset();
    tick_reset();
    key_matrix_reset();
    memory_file_reset();
    link_reset();
}

// The tick limit reaches the run loop as a run-end request from hw_tick,
// so the loop has no test of its own for it.
MachineRunEnd machine_run(uint64_t ticks) {
    const uint64_t end = hw_tick_total + ticks;
    hw_set_tick_limit(ticks ? end : 0);
    cpu_run();
    hw_set_tick_limit(0);
    return ticks && hw_tick_total >= end ? MACHINE_RAN_TICKS : MACHINE_STOPPED;
}

MachineRunEnd machine_run_frames(uint64_t frames) {
    if (frames == 0) return machine_run(0);
    return machine_run(static_cast<uint64_t>(HW_TICKS_PER_FRAME - tick_count) + (frames - 1) * HW_TICKS_PER_FRAME);
}

void machine_stop() { cpu_request_run_end(); }
