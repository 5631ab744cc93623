#include "ui/splash.h"

#include <cstdint>

#include "base/platform.h"
#include "gfx/draw.h"
#include "input/pad.h"

namespace {
constexpr char VERSION_TEXT[] = "1.1.0";
// Buttons that end the splash screen early: X and START.
constexpr uint32_t SPLASH_SKIP_MASK = BTN_X | BTN_START;
// The picture stays up for this many polls, a pause apart: 0.6 s unless
// skipped, long enough to be seen.
constexpr int SPLASH_POLLS = 50;
constexpr uint32_t SPLASH_POLL_US = 12000;
}  // namespace

void show_splash() {
    uint16_t colour = map_rgb(160, 160, 160);
    // Once for each display buffer.
    for (int i = 0; i < 2; i++) {
        show_splash_background();
        draw_text(140, 224, VERSION_TEXT, colour);
        flip_screen();
    }
    for (int i = 0; i < SPLASH_POLLS; i++) {
        PadState pad;
        poll_pad(&pad);
        if (pad.buttons & SPLASH_SKIP_MASK) break;
        platform_sleep_us(SPLASH_POLL_US);
    }
}
