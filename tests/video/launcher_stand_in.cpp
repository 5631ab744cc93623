// The shell's exit path names a launcher; these tests never hand over to one.
#include "shell/app.h"

extern const char* const launcher_dir = "/nonexistent";
extern const char* const launcher_program = "/nonexistent/launcher";
