// Compiled as a file of the machine: a screen's header is not there to be
// included, so this does not build.
#include "hw/memory.h"
#include "ui/menu.h"
