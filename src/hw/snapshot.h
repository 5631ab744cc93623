// Machine snapshots, the memory file, the five save slots and the resets.
#pragma once
#include <cstdint>

struct SlotInfo {
    int32_t time;
    uint8_t exists;
};

int state_save(const char* path);
int state_load(const char* path);
int slot_save(int n);
int slot_load(int n);
int slot_delete(int n);
void slot_refresh();
int memory_file_save();
void hard_reset();
