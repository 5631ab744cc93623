/*
 * Runs the hook, if set, then ends the process.
 */
#include "base/exit.h"

#include <cstdlib>

void (*app_exit_hook)(int code);

void app_exit(int code) {
    if (app_exit_hook) app_exit_hook(code);
    // Static destructors run here, after the hook.
    std::exit(code);
}
