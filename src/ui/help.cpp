#include "ui/help.h"

// Placeholder until the help viewer lands.
int help_viewer() { return 1; }
