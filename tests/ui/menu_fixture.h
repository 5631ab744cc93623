// Menu loops run headless on the dummy screen: scripted pad, patterned
// menu and help pictures, and what the one-second messages showed.
#pragma once
#include <unistd.h>

#include <string>
#include <vector>

#include "support/screen_fixture.h"
#include "support/menu_script.h"
#include "ui/menu.h"

// Reads the text each message pause leaves on screen at one place, in one
// colour (the cells after it read as blanks and are dropped).
struct MessageProbe {
    static inline int x, y;
    static inline uint16_t colour;
    static inline std::vector<std::string> seen;

    static void watch(int px, int py, uint16_t c) {
        x = px;
        y = py;
        colour = c;
        seen.clear();
        script_watch_sleep(record);
    }
    // The one-second pauses of the messages; the screens' short pauses
    // between idle polls show no message.
    static void record(uint32_t us) {
        if (us < 1000000) return;
        std::string s = ScreenTest::text_at(x, y, (320 - x) / 6, colour);
        s.erase(s.find_last_not_of(' ') + 1);
        seen.push_back(s);
    }
};

// Runs the main menu on the script; the script time when it returned.
inline uint32_t run_main_menu(std::vector<ScriptAction> actions) {
    script_start(std::move(actions));
    EXPECT_EQ(main_menu(), 1);
    return script_now_ms();
}

class MenuTest : public ScreenTest {
public:
    void SetUp() override {
        ScreenTest::SetUp();
        show_patterned_menu();
        if (help_picture) SDL_FreeSurface(help_picture);
        help_picture = patterned_picture();
        script_alarm(20);  // a wait that never ends fails instead of hanging
    }
    void TearDown() override {
        alarm(0);
        script_stop();
        ScreenTest::TearDown();
    }
    static uint16_t rgb(int r, int g, int b) { return map_rgb(r, g, b); }
};
