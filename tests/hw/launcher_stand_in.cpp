#include "shell/app.h"

// The hardware tests link the start-up code for its flags and paths; they
// never end through the launcher hook.
const char* const launcher_dir = "/nonexistent";
const char* const launcher_program = "/nonexistent/launcher";
