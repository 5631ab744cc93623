// Start-up order, file paths and the single way out.
#pragma once

#include <string>

#include "base/exit.h"
#include "base/paths.h"
#include "hw/memory.h"

// Connects the front end to the machine and the devices: the tick's input,
// frame and pacing calls, the main menu as SELECT opens it, the
// save-and-exit of a closed window, and SDL's shutdown on the way out.
// main does it first; nothing else installs these.
void install_front_end();

// Saves the memory file, then names on the output every save that failed
// since forget_save_failures, with its reason; true when none failed.
bool save_memory_reporting();

// The front end as at start-up: the debugger server, drawing and scaling,
// the display, the input devices, the screens and the editor, each through
// its own reset.
void front_end_reset();
// Everything as a fresh process starts it: the machine, the settings record
// and the paths, the front end, the platform's own hooks and the front end
// wired to the machine as start-up wires it (every test begins here).
void program_state_reset();

int video_init();
// What video_init does once SDL's video runs: the screen and LCD surfaces,
// the pictures, the splash and the keyboard skin. 1, or 0 when a surface
// cannot be made.
int screen_init();
[[noreturn]] void emulator_init();
// The ROM at rom_path checked and read into a fresh memory map, the
// processor's tables built; a missing or wrongly sized ROM ends the program
// through startup_error with code 10, one that cannot be read whole with
// code 100.
void load_rom_image();
// Everything emulator_init does before it enters the run loop; tests run
// the loop themselves afterwards. `rom` (at most 127 characters) replaces
// the base directory's ti92.rom.
void emulator_boot(const char* rom = nullptr);
// The checks load_rom_image makes before reading: 0 when `path` names a
// regular file of 1 MB or 2 MB (its size in `size`), else the exit code
// start-up ends with and its message.
int check_rom_image(const char* path, long& size, std::string& message);
// The calculator's RAM, in KB.
constexpr int MACHINE_RAM_KB = MACHINE_RAM_BYTES / 1024;
// A fatal start-up error with a message: printed on standard output, shown
// on the screen when it is open, then app_exit with `code`.
[[noreturn]] void startup_error(const char* message, int code);
// The message with the font on a dark screen, left up for three seconds
// (sleeps of the platform seam) or until a button press or a window close.
void show_startup_error(const char* message);
void launcher_hook();

// Set by the executable: where the handheld's launcher lives.
extern const char* const launcher_dir;
extern const char* const launcher_program;
