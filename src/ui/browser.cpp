#include "ui/browser.h"

// Placeholder until the browser lands: nothing is ever chosen.
int browse_and_load(int) { return 0; }
int list_subdirectories(const char*, int, char**) { return 0; }
