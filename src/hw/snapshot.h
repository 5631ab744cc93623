// Machine snapshots, the memory file, the five save slots and the resets.
#pragma once
#include <cstdint>

#include "base/settings.h"

int state_save(const char* path);
int state_load(const char* path);
int slot_save(int n);
int slot_load(int n);
int slot_delete(int n);
void slot_refresh();
int memory_file_save();
// Start-up: restores the memory file, or boots the calculator from its ROM
// (hard_reset) when there is none, it cannot be loaded, or it was saved
// with another ROM (then it is moved aside with a notice). 0 when restored.
int memory_file_load();
// Forgets a memory file that start-up could not load, as at program start.
void memory_file_reset();
void hard_reset();
