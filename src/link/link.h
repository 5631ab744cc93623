// The link port: where the bytes of link registers 0x0C, 0x0D and 0x0F go.
#pragma once
#include <cstdint>

extern int link_enabled;
extern int transfer_active;

void link_open(const char* path);
int link_poll();
int link_status();
uint8_t link_read();
void link_write(uint8_t byte);
