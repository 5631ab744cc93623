// The machine's face: booting it from its files, runs that return, and
// putting the whole of it back to its start-up value. Every front end (the
// SDL program, the headless runner, the libretro core) boots through
// machine_boot and reports its result in its own way.
#pragma once
#include <cstddef>
#include <cstdint>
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
    // The ROM image already in memory (a front end that carries one), taken
    // instead of a file and checked as a file is; `rom` then only names it
    // in messages.
    const uint8_t* rom_bytes = nullptr;
    size_t rom_byte_count = 0;
    bool link_device = true;    // the base directory's link device; false: none
    MemoryFileUse memory = MemoryFileUse::RESTORE;
    // The memory file; null: the base directory's ti92.mem. A front end that
    // runs several ROMs from one folder gives each a file of its own.
    const char* memory_file = nullptr;
    // A memory file of the one-file layout, taken over as `memory_file` when
    // that does not exist yet and this one was saved with the ROM being
    // booted (or by a program that recorded no ROM); null: none.
    const char* earlier_memory_file = nullptr;
};

struct BootResult {
    // 0 when the machine is up; otherwise the code start-up ends with: 10
    // for a ROM that is missing or of the wrong size, or memory that cannot
    // be had, 100 for a ROM that cannot be read whole.
    int code = 0;
    std::string message;  // the "**Error: " line for code 10, empty otherwise
    // A machine that is up but whose ROM's reset vectors point outside RAM
    // and ROM: one line naming the file, which the front end shows; empty
    // for an image that looks like a calculator's.
    std::string notice;
    bool ok() const { return code == 0; }
};

// Builds the machine's paths from the base directory, checks and loads the
// ROM into a fresh memory map, builds the processor's tables, points the
// LCD at the first byte of RAM, opens the link device, restores the memory
// file (or boots from the ROM) and ends start-up (startup_pending = 0).
// Never ends the process: a failure leaves start-up pending and returns
// its code and message.
BootResult machine_boot(const BootOptions& options);

// The whole machine back to its start-up value in one call: processor,
// memory map and registers, tick and pacing, key matrix, LCD base, memory
// file bookkeeping, link port and transfer. Buffers stay allocated (RAM
// and the register file are zeroed, the ROM image is kept, the dispatch
// tables stay built) and the front end's hooks stay as installed. What
// start-up does next (machine_boot) is still to be done.
void machine_reset();

// Why machine_run returned.
enum MachineRunEnd {
    MACHINE_RAN_TICKS,  // the ticks asked for have passed
    MACHINE_STOPPED,    // a front end asked it to stop (or a wait hook ended the run)
};

// Runs the machine until `ticks` more hardware ticks have passed (0: no
// limit) or a front end asks it to stop, whichever comes first; when both
// come in the same pass, the ticks are reported. It returns where a pass of
// the run loop ends (or a STOP-wait pass begins): the pass of the last tick
// is whole, and the next run goes on exactly as if this one had not
// returned.
MachineRunEnd machine_run(uint64_t ticks);
// machine_run up to the end of the tick of the `frames`-th frame from now
// (the 16th ticks, which poll the input and sample the LCD); 0: no limit.
MachineRunEnd machine_run_frames(uint64_t frames);
// Asks a running machine to stop: from a frame hook, a fault hook, or
// anything else the run calls. The run returns at the end of the current
// pass, or at the start of the next STOP-wait pass. Asked between runs, it
// ends the next run before its first pass.
void machine_stop();
