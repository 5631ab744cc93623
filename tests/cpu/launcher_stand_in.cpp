#include "shell/app.h"

// The processor tests on the full memory map link the start-up code too;
// they never end through the launcher hook.
const char* const launcher_dir = "/nonexistent";
const char* const launcher_program = "/nonexistent/launcher";
