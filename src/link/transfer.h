// The computer's side of the link protocol: variable files and backups.
#pragma once

// 1 when the file does not exist, else 0; starts the transfer.
int load_program(const char* path);
