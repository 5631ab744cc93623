// startup-bench: the program's own start-up, timed, in the current folder
// (the run folder: pictures, skins, ti92.rom). It runs the bring-up of main
// (settings, video, emulator) and the machine up to the first tick, where
// the main menu opens, and prints the milliseconds from the start of main
// to each step. The menu itself runs as the program would run it, and the
// run ends when it returns.
#include <SDL.h>

#include <chrono>
#include <cstdio>

#include "cpu/cpu.h"
#include "input/keys.h"
#include "shell/app.h"
#include "ui/settings.h"
#include "video/lcd.h"

namespace {

using Clock = std::chrono::steady_clock;
Clock::time_point start;
double ms_since_start() { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

int (*real_menu)();
double menu_opened_ms = -1, menu_closed_ms = -1;

int timed_menu() {
    menu_opened_ms = ms_since_start();
    const int r = real_menu();
    menu_closed_ms = ms_since_start();
    return r;
}

bool menu_done() { return menu_closed_ms >= 0; }

}  // namespace

int main() {
    start = Clock::now();
    settings_init();
    if (!video_init()) {
        std::printf("cannot open the display: %s\n", SDL_GetError());
        return 1;
    }
    const double video_ms = ms_since_start();
    real_menu = open_main_menu;
    open_main_menu = timed_menu;
    emulator_boot();
    const double boot_ms = ms_since_start();
    cpu_wait_hook = menu_done;
    cpu_run();
    std::printf("video_init %.1f ms\nemulator_boot %.1f ms\nmain menu opened %.1f ms\nmain menu returned %.1f ms\n",
                video_ms, boot_ms, menu_opened_ms, menu_closed_ms);
    return 0;
}
