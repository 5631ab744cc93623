// Machine snapshots, the memory file, the five save slots and the resets.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/settings.h"

int state_save(const char* path);
// The uncompressed content of a snapshot file (what state_save compresses),
// of a size fixed by the RAM size. Loading takes a stream of exactly that
// size with the running machine's RAM size, else returns 1 and changes
// nothing; 0 once the machine continues from it.
size_t snapshot_stream_size();
size_t snapshot_stream_size_for(uint32_t ram_bytes);
std::vector<uint8_t> snapshot_stream();
int snapshot_stream_load(const uint8_t* data, size_t size);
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
// The memory file without touching it: restored when it can be used;
// otherwise (saved with another ROM, damaged, cut short) only named on the
// output, and the calculator boots from the ROM. 0 when restored.
int memory_file_load_read_only();
// memory_file_save, then every save that failed since forget_save_failures
// named on the output with its reason; true when none failed.
bool memory_file_save_reporting();
// Forgets a memory file that start-up could not load, as at program start.
void memory_file_reset();
void hard_reset();
