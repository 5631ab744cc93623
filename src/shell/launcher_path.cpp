#include "desktop/app.h"

// Fixed per executable by the build (the handheld's launcher, or a test's
// stand-in).
const char* const launcher_dir = GRAPHITE_LAUNCHER_DIR;
const char* const launcher_program = GRAPHITE_LAUNCHER;
