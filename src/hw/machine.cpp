/*
 * Resets the machine by delegating to each module's own reset function.
 */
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
    // Nulls the LCD base, which mem_reset leaves set.
    io_reset();
    tick_reset();
    key_matrix_reset();
    memory_file_reset();
    link_reset();
}
