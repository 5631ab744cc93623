// The link port: where the bytes of link registers 0x0C, 0x0D and 0x0F go.
// Normally they go to the link device (a file or character device); while
// a file transfer runs they go to the transfer's packet queue and parser.
#pragma once
#include <cstdint>

extern int link_enabled;     // set by the first file transfer, for the rest of the run
extern int transfer_active;  // 1: the port is connected to the transfer

// Opens the link device at `path` once for reading and once for writing
// and resets the transfer. Neither descriptor ever blocks.
void link_open(const char* path);
// Opens the device again, with a line on standard output, when the path
// now names another file than the one open (or names one where nothing
// was), or when the open one has hung up. Called by the tick once every
// 1,024 ticks.
void link_watch_device();
// The port as at program start: the device closed, no byte waiting, the
// link not enabled, the transfer idle.
void link_reset();
int link_poll();    // is a byte waiting for the calculator? (may read the device)
int link_status();  // the same, for the status register
uint8_t link_read();
void link_write(uint8_t byte);
