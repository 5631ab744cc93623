#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/platform.h"
#include "desktop/app.h"
#include "gfx/draw.h"
#include "input/pad.h"

// How long a start-up error stays on the screen, in sleeps of the platform
// seam, unless a button is pressed first.
static constexpr uint32_t ERROR_SLEEP_US = 50000;
static constexpr int ERROR_SLEEPS = 60;  // 3 s

void show_startup_error(const char* message) {
    std::string text = message;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    for (int i = 0; i < 2; i++) {
        fill_screen(map_rgb(24, 24, 40));
        draw_text(12, 100, text.c_str(), map_rgb(255, 255, 255));
        draw_text(12, 200, "Graphite will close.", map_rgb(160, 160, 160));
        flip_screen();
    }
    if (pad_quit_signalled()) return;
    PadState pad;
    poll_pad(&pad);
    uint32_t held = pad.buttons;
    for (int i = 0; i < ERROR_SLEEPS; i++) {
        // Closing the window ends it too, with the error's code rather than
        // through the pad's save-and-exit.
        SDL_Event quit;
        SDL_PumpEvents();
        if (SDL_PeepEvents(&quit, 1, SDL_GETEVENT, SDL_QUITMASK) > 0 || pad_quit_signalled()) break;
        poll_pad(&pad);
        if (pad.buttons & ~held) break;  // a button pressed since the message appeared
        held = pad.buttons;
        platform_sleep_us(ERROR_SLEEP_US);
    }
}

// A program started from a launcher or a desktop icon has no terminal: the
// message goes to the screen as well, when one is open that someone sees
// (SDL's dummy driver shows nothing to anyone).
void startup_error(const char* message, int code) {
    if (!*message) app_exit(code);
    // The message's own lines, without the last newline the report adds.
    std::string text = message;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    report(ReportKind::ERROR, "%s", text.c_str());
    char driver[16] = "";
    const bool dummy = SDL_VideoDriverName(driver, sizeof driver) && std::strcmp(driver, "dummy") == 0;
    if (screen_surface && !dummy) show_startup_error(message);
    app_exit(code);
}
