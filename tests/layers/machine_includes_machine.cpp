// Compiled as a file of the machine: its own headers and the ground's are
// there.
#include "base/files.h"
#include "cpu/cpu.h"
#include "hw/memory.h"
#include "link/link.h"
