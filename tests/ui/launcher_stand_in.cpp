#include "shell/app.h"

// A missing picture ends the program through app_exit; the tests register no
// launcher hook, so these names are only needed to link.
const char* const launcher_dir = "/nonexistent";
const char* const launcher_program = "/nonexistent/launcher";
