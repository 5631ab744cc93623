#include "link/link.h"

// The link port is not connected yet: no byte is ever waiting and written
// bytes are dropped.
int link_enabled;
int transfer_active;

void link_open(const char*) {}
int link_poll() { return 0; }
int link_status() { return 0; }
uint8_t link_read() { return 0; }
void link_write(uint8_t) {}
