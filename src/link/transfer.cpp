#include "link/transfer.h"

// Placeholder until the transfer lands.
int load_program(const char*) { return 1; }
