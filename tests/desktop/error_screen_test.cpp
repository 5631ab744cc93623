// The start-up error as the screen shows it, headless: the message in the
// font on a dark screen, up for three seconds or until a button press.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "input/pad.h"
#include "desktop/app.h"
#include "support/menu_script.h"
#include "support/screen_fixture.h"

namespace {

using StartupErrorScreen = ScreenTest;

TEST_F(StartupErrorScreen, MessageOnADarkScreenUntilThreeSecondsOrAPress) {
    const struct {
        const char* what;
        std::vector<ScriptAction> actions;
        uint64_t min_us, max_us;  // asked of the platform's sleep
    } cases[] = {
        {"nothing pressed", {}, 3000000, 3000000},
        {"X pressed after a second", {{ScriptAction::PRESS, 1000, JOY_X}}, 800000, 1000000},
        {"a key pressed after a second", {{ScriptAction::KEY_DOWN, 1000, SDLK_RETURN}}, 800000, 1000000},
        {"a button held from before counts for nothing", {{ScriptAction::PRESS, 0, JOY_A}}, 3000000, 3000000},
    };
    script_alarm(20);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        script_start(c.actions);
        show_startup_error("**Error: Cant find \"./ti92.rom\"!\n");
        const uint64_t slept = script_slept_us();
        script_stop();
        // Let go of what the case pressed, for the next one.
        for (const ScriptAction& a : c.actions) {
            SDL_Event up{};
            if (a.kind == ScriptAction::PRESS) {
                up.type = SDL_JOYBUTTONUP;
                up.jbutton.button = static_cast<Uint8>(a.value);
            } else {
                up.type = SDL_KEYUP;
                up.key.keysym.sym = static_cast<SDLKey>(a.value);
            }
            SDL_PushEvent(&up);
        }
        wait_for_release();
        EXPECT_GE(slept, c.min_us);
        EXPECT_LE(slept, c.max_us);
    }
    alarm(0);

    const uint16_t dark = map_rgb(24, 24, 40), white = map_rgb(255, 255, 255);
    EXPECT_EQ(pixel(0, 0), dark);
    EXPECT_EQ(pixel(319, 239), dark);
    // "**Error..." from (12, 100), glyph by glyph in the 6x10 font.
    const std::string text = "**Error: Cant find \"./ti92.rom\"!";
    int wrong = 0;
    for (size_t i = 0; i < text.size(); i++)
        for (int row = 0; row < 10; row++)
            for (int col = 0; col < 6; col++) {
                const bool on = glyph_bit(static_cast<uint8_t>(text[i]), row, col);
                wrong += pixel(12 + 6 * static_cast<int>(i) + col, 100 + row) != (on ? white : dark);
            }
    EXPECT_EQ(wrong, 0);
}

}  // namespace
