#include "shell/app.h"

// The input tests end the process through app_exit (closing the desktop
// window); no launcher hook is registered in them, so these are never run.
const char* const launcher_dir = "/nonexistent";
const char* const launcher_program = "/nonexistent/launcher";
