// startup-bench: the program's own start-up, timed, in the current folder
// (the run folder: pictures, skins, ti92.rom). It runs the bring-up of main
// (settings, video, emulator) and the machine up to the first tick, where
// the main menu opens, and prints the milliseconds from the start of main
// to each step. There the menu's first frame is drawn as main_menu draws it
// (draw_main_menu, flip_screen) and the run ends, instead of waiting for a
// button.
#include <SDL.h>

#include <chrono>
#include <cstdio>

#include "cpu/cpu.h"
#include "input/keys.h"
#include "desktop/app.h"
#include "gfx/draw.h"
#include "ui/menu.h"
#include "ui/settings.h"
#include "video/lcd.h"

namespace {

using Clock = std::chrono::steady_clock;
Clock::time_point start;
double ms_since_start() { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

double menu_opened_ms = -1, menu_drawn_ms = -1;

int first_menu_frame() {
    menu_opened_ms = ms_since_start();
    draw_main_menu();
    flip_screen();
    menu_drawn_ms = ms_since_start();
    return 1;
}

bool menu_done() { return menu_drawn_ms >= 0; }

}  // namespace

int main() {
    start = Clock::now();
    install_front_end();
    settings_init();
    if (!video_init()) {
        std::printf("cannot open the display: %s\n", SDL_GetError());
        return 1;
    }
    const double video_ms = ms_since_start();
    open_main_menu = first_menu_frame;
    emulator_boot();
    const double boot_ms = ms_since_start();
    cpu_wait_hook = menu_done;
    cpu_run();
    std::printf("video_init %.1f ms\nemulator_boot %.1f ms\nmain menu opened %.1f ms\nmain menu drawn %.1f ms\n",
                video_ms, boot_ms, menu_opened_ms, menu_drawn_ms);
    return 0;
}
