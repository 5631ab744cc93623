#include "shell/app.h"

// The benchmark links the whole machine but never ends through the
// launcher hook.
const char* const launcher_dir = "/nonexistent";
const char* const launcher_program = "/nonexistent/launcher";
