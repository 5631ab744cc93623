// Machine snapshots, the memory file, the five save slots, the save states
// handed to a front end, and the resets.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/settings.h"
#include "hw/memory.h"

int state_save(const char* path);
// The uncompressed content of a snapshot file (what state_save compresses):
// the RAM size, the RAM, then 144 bytes of registers, processor and timer,
// the pending interrupt level among them.
constexpr size_t snapshot_stream_size_for(uint32_t ram_bytes) { return 4 + size_t{ram_bytes} + 144; }
size_t snapshot_stream_size();
// Whether `data` can be the stream of a machine with `ram_bytes` of RAM: of
// that machine's size, and naming that RAM size in its first word.
bool snapshot_fits(const uint8_t* data, size_t size, uint32_t ram_bytes);
std::vector<uint8_t> snapshot_stream();
// Takes a stream that fits the running machine, else returns 1 and changes
// nothing; 0 once the machine continues from it.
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
// Before the memory file is restored: when there is none at mem_path yet,
// the memory file `earlier` (of a layout with one file for every ROM) is
// moved there with its record, as long as that record does not name
// another ROM than the one loaded; a file without a record describing it
// was saved by a program that recorded none and is taken as before. 0 when
// it was moved (and said so on the output).
int memory_file_take_over(const char* earlier);
// Forgets a memory file that start-up could not load, as at program start.
void memory_file_reset();
void hard_reset();

// Save states for a front end (the libretro core's): the snapshot stream
// behind a header of their own that names the format, its version, the RAM
// size and the stream's CRC-32, so that nothing but an intact state of this
// format for this machine is ever taken.
constexpr size_t SAVE_STATE_HEADER_BYTES = 20;
constexpr size_t save_state_size_for(uint32_t ram_bytes) {
    return SAVE_STATE_HEADER_BYTES + snapshot_stream_size_for(ram_bytes);
}
size_t save_state_size();
// Writes the running machine's state in the first save_state_size() bytes
// of `out`: 0, or 1 (nothing written) when `size` is smaller.
int save_state(uint8_t* out, size_t size);
// 0 when `data` is a save state a machine with `ram_bytes` of RAM takes;
// otherwise 1, with the reason in `why` (when given).
int check_save_state(const uint8_t* data, size_t size, uint32_t ram_bytes, std::string* why);
// Checks the state as check_save_state does for the running machine and
// only then continues from it: 0. A state refused gives 1 and its reason,
// and the machine is left exactly as it was.
int load_save_state(const uint8_t* data, size_t size, std::string* why);
