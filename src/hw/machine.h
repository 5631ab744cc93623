// The machine's face: booting it from its files, and putting the whole of
// it back to its start-up value. Every front end (the SDL program, the
// headless runner, the libretro core) boots through machine_boot and
// reports its result in its own way.
#pragma once
#include <string>

#include "hw/memory.h"

// The calculator's RAM (MACHINE_RAM_BYTES, hw/memory.h), in KB.
constexpr int MACHINE_RAM_KB = MACHINE_RAM_BYTES / 1024;

// What boot does with the memory file.
enum class MemoryFileUse {
    // Restored; one that cannot be used is moved aside (a file of another
    // ROM at once, a damaged one by the first save) and the calculator
    // boots from the ROM. What the program does at start-up.
    RESTORE,
    // Restored when it can be used; otherwise only named on the output,
    // and the calculator boots from the ROM. Nothing is written or moved.
    READ_ONLY,
    // Not looked at: the calculator boots from the ROM.
    FRESH,
};

struct BootOptions {
    const char* rom = nullptr;  // the ROM image; null: the base directory's ti92.rom
    bool link_device = true;    // the base directory's link device; false: none
    MemoryFileUse memory = MemoryFileUse::RESTORE;
};

struct BootResult {
    // 0 when the machine is up; otherwise the code start-up ends with: 10
    // for a ROM that is missing or of the wrong size, or memory that cannot
    // be had, 100 for a ROM that cannot be read whole.
    int code = 0;
    std::string message;  // the "**Error: " line for code 10, empty otherwise
    bool ok() const { return code == 0; }
};

// Builds the machine's paths from the base directory, checks and loads the
// ROM into a fresh memory map, builds the processor's tables, points the
// LCD at the first byte of RAM, opens the link device, restores the memory
// file (or boots from the ROM) and ends start-up (startup_pending = 0).
// Never ends the process: a failure leaves start-up pending and returns
// its code and message.
BootResult machine_boot(const BootOptions& options);

// The checks boot makes on a ROM before reading it: 0 when `path` names a
// regular file of 1 MB or 2 MB (its size in `size`), else code 10 and its
// message.
int check_rom_image(const char* path, long& size, std::string& message);

// Buffers stay allocated (RAM and the register file are zeroed, the ROM
// image is kept, the dispatch tables stay built) and the front end's hooks
// stay as installed. What start-up does next (machine_boot) is still to be
// done.
void machine_reset();
