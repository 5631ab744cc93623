// The SDL program: its window and screens brought up, the machine booted
// behind them, its start-up errors, its wiring of the devices and screens to
// the machine, its save-and-exit and the launcher it hands over to.
#pragma once

#include <string>

#include "base/exit.h"
#include "base/paths.h"
#include "base/platform.h"
#include "hw/tick.h"

struct SDL_Surface;

// Everything the SDL program connects to the machine and the devices.
struct FrontEndWiring {
    HwFrameHooks frame;                 // the tick's input, frame and pacing calls
    PlatformHooks platform;             // clock, sleep and pointer
    void (*exit)(int code);             // on the way out (app_exit_hook)
    void (*shown)(const SDL_Surface*);  // told of each flip (screen_shown_hook)
};
// The program's own: input_tick, lcd_frame and pad_fast_forward; SDL's
// clock and pointer with the C library's sleep; SDL's shutdown on the way
// out; no one told of flips.
FrontEndWiring program_wiring();
// Installs a wiring, and with it what every wiring has: the main menu as
// SELECT opens it, the save-and-exit of a closed window, and the on-screen
// keyboard over the LCD.
void wire_front_end(const FrontEndWiring& wiring);
// wire_front_end(program_wiring()): main does it first.
void install_front_end();

// The SDL program as at start-up: drawing and scaling, the display, the
// input devices, the screens and the editor, each through its own reset.
void front_end_reset();
// Everything the SDL program has, as a fresh process starts it: the
// machine, the settings record and the paths, the front end, the platform's
// own hooks, and the program's wiring installed again.
void desktop_state_reset();

int video_init();
// What video_init does once SDL's video runs: the screen and LCD surfaces,
// the pictures, the splash and the keyboard skin. 1, or 0 when a surface
// cannot be made.
int screen_init();
// The machine booted (machine_boot, memory file restored) behind the
// screen, then the LCD's tables and a cleared screen; a failure ends the
// program through startup_error with the boot's code. `rom` replaces the
// base directory's ti92.rom.
void emulator_boot(const char* rom = nullptr);
// emulator_boot, then the machine runs until the program ends.
[[noreturn]] void emulator_init();
// The LCD's tables and colours and a cleared screen, once the machine is
// up: what a front end with the program's screen does after machine_boot.
void screen_boot();

// A fatal start-up error: its message (none for an empty one) printed on
// standard output, shown on the screen when it is open, then app_exit with
// `code`.
[[noreturn]] void startup_error(const char* message, int code);
// The message with the font on a dark screen, left up for three seconds
// (sleeps of the platform seam) or until a button press or a window close.
void show_startup_error(const char* message);
void launcher_hook();

// Set by the executable: where the handheld's launcher lives.
extern const char* const launcher_dir;
extern const char* const launcher_program;
