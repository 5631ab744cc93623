#include "desktop/app.h"

#include <SDL.h>
#include <unistd.h>

#include <cstdio>

#include "base/files.h"
#include "base/settings.h"
#include "editor/editor.h"
#include "gfx/draw.h"
#include "gfx/scale.h"
#include "hw/machine.h"
#include "hw/snapshot.h"
#include "input/keys.h"
#include "input/osk.h"
#include "input/pad.h"
#include "ui/menu.h"
#include "ui/settings.h"
#include "video/lcd.h"

void screen_boot() {
    lcd_init();
    clear_keys();
    lcd_clear_screen();
}

void emulator_boot(const char* rom) {
    BootOptions options;
    options.rom = rom;
    const BootResult booted = machine_boot(options);
    if (!booted.ok()) startup_error(booted.message.c_str(), booted.code);
    if (!booted.notice.empty()) std::fputs(booted.notice.c_str(), stdout);
    screen_boot();
}

void emulator_init() {
    emulator_boot();
    for (;;) machine_run(0);
}

// Closing the desktop window is the same as the exit dialog's "save and
// exit": the settings and the calculator's memory are written before the
// program ends, so closing the window never loses them. When it happens
// inside the comment editor, the comment is saved first, as leaving the
// editor saves it.
// A save that fails says which file and why, and the program ends with
// code 1; the old files stay as they were.
[[noreturn]] static void quit_saving() {
    forget_save_failures();
    editor_save_if_open();
    settings_save();
    app_exit(memory_file_save_reporting() ? 0 : 1);
}

static void sdl_shutdown(int) { SDL_Quit(); }
static uint32_t sdl_ticks_ms() { return SDL_GetTicks(); }
static uint8_t sdl_mouse_state(int* x, int* y) { return SDL_GetMouseState(x, y); }

// The on-screen keyboard over the LCD picture, its top-left corner at
// (85, 35).
static bool keyboard_shown() { return osk_active() != 0; }
static void draw_keyboard_overlay() {
    place_keyboard(-85, -55);
    draw_keyboard(1);
}

FrontEndWiring program_wiring() {
    FrontEndWiring w{};
    w.frame = {input_tick, lcd_frame, pad_fast_forward};
    w.platform = platform_host_hooks();
    w.platform.ticks_ms = sdl_ticks_ms;
    w.platform.mouse_state = sdl_mouse_state;
    w.exit = sdl_shutdown;
    w.shown = nullptr;
    return w;
}

void wire_front_end(const FrontEndWiring& wiring) {
    hw_frame_hooks = wiring.frame;
    platform = wiring.platform;
    app_exit_hook = wiring.exit;
    screen_shown_hook = wiring.shown;
    open_main_menu = main_menu;
    pad_quit = quit_saving;
    lcd_overlay = {keyboard_shown, draw_keyboard_overlay};
}

void install_front_end() { wire_front_end(program_wiring()); }

void launcher_hook() {
    std::fclose(stdout);
    std::fclose(stderr);
    if (chdir(launcher_dir) != 0) {
        // execl below then fails as well, and the exit code stands.
    }
    execl(launcher_program, launcher_program, static_cast<char*>(nullptr));
    // Not executable: the process ends with the code given to exit.
}

void front_end_reset() {
    gfx_reset();
    video_reset();
    input_reset();
    ui_reset();
    editor_reset();
}

void desktop_state_reset() {
    machine_reset();
    settings_reset();
    paths_reset();
    front_end_reset();
    platform_reset_hooks();
    install_front_end();
}
