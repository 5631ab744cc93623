// The single way out of the program. Every part that must end the program
// (a missing picture, the exit dialog, a closed window) calls app_exit; the
// shell installs what has to happen on the way out (SDL shut down), so the
// parts below it never reach up to it.
#pragma once

// Runs before the process ends with `code`; null: nothing to do.
extern void (*app_exit_hook)(int code);

[[noreturn]] void app_exit(int code);
