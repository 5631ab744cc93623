/*
 * Resets the debugger server first, then the desktop program's state.
 */
#include "shell/program.h"

#include "debugger/gdb_stub.h"
#include "desktop/app.h"

void program_state_reset() {
    gdb_reset();
    desktop_state_reset();
}
