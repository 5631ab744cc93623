// The shared menu rhythm: which polls a menu loop gets to act on.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <vector>

#include "support/menu_script.h"
#include "input/menu_input.h"

namespace {

class MenuInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        ASSERT_NE(SDL_SetVideoMode(320, 240, 16, 0), nullptr);
        script_alarm(20);  // a wait that never ends fails instead of hanging
    }
    void TearDown() override {
        alarm(0);
        script_stop();
        SDL_Quit();
    }
    // Times (script ms) of the polls handed to the loop until `until_ms`.
    static std::vector<uint32_t> acted_times(MenuInput& in, uint32_t until_ms, std::vector<uint32_t>* sets = nullptr) {
        std::vector<uint32_t> times;
        PadState pad;
        while (script_now_ms() < until_ms) {
            menu_input_next(&in, &pad);
            times.push_back(pad.time / 1000);
            if (sets) sets->push_back(pad.buttons);
        }
        return times;
    }
};

TEST_F(MenuInputTest, HeldButtonActsAtOnceThenEveryInterval) {
    for (uint32_t interval : {150000u, 100000u}) {
        script_start({{ScriptAction::PRESS, 1000, JOY_DOWN}, {ScriptAction::RELEASE, 1480, JOY_DOWN}});
        MenuInput in;
        menu_input_begin(&in, interval);
        // Idle before the press: the loop is woken every interval to redraw.
        std::vector<uint32_t> sets;
        std::vector<uint32_t> t = acted_times(in, 1700, &sets);
        std::vector<uint32_t> held;
        for (size_t i = 0; i < t.size(); ++i)
            if (sets[i] == BTN_DOWN) held.push_back(t[i]);
        ASSERT_GE(held.size(), 3u) << interval;
        // At once: within one pause and a reading of the press.
        EXPECT_LE(held[0], 1000 + PAD_IDLE_US / 1000 + 5);
        // Then at the first poll past the interval: the poll after an act
        // follows at once (a reading), the others a pause and a reading
        // apart.
        const uint32_t step = 5 + PAD_IDLE_US / 1000, period = 5 + ((interval / 1000 - 5) / step + 1) * step;
        for (size_t i = 1; i < held.size(); ++i) EXPECT_EQ(held[i] - held[i - 1], period) << interval;
        EXPECT_EQ(held.size(), 1 + (1480 - held[0]) / period) << interval;
        script_stop();
    }
}

TEST_F(MenuInputTest, PointerActivityActsOnEveryPoll) {
    script_start({{ScriptAction::TOUCH, 500, 0, 40, 50}, {ScriptAction::LIFT, 600, 0}});
    MenuInput in;
    menu_input_begin(&in);
    PadState pad;
    std::vector<uint32_t> at;
    while (script_now_ms() < 600) {
        menu_input_next(&in, &pad);
        if (pad.pointer_state & POINTER_DOWN) at.push_back(script_now_ms());
    }
    // Every poll in contact is handed to the loop, and the next follows one
    // pause later: a finger resting on a screen acts once a pause.
    ASSERT_GE(at.size(), 100 / (5 + PAD_IDLE_US / 1000));
    for (size_t i = 1; i < at.size(); ++i) EXPECT_EQ(at[i] - at[i - 1], 5 + PAD_IDLE_US / 1000) << i;
}

// Idle, the loop polls a pause apart (it is woken at each interval to
// redraw); unpaused it would poll at every reading of the clock.
TEST_F(MenuInputTest, IdlePollsArePausedThroughThePlatform) {
    script_start({});
    MenuInput in;
    menu_input_begin(&in);
    // Woken at the first poll (nothing acted on yet) and then at every
    // first poll past the interval, 5 + 10 x 15 ms later.
    EXPECT_EQ(acted_times(in, 1000).size(), 1 + 995 / 155u);
    EXPECT_GE(script_slept_us(), 500000u);  // most of the idle time
}

TEST_F(MenuInputTest, BeginWaitsForReleaseAndForgetRestartsTheSet) {
    script_start({{ScriptAction::PRESS, 0, JOY_B}, {ScriptAction::RELEASE, 300, JOY_B}});
    PadState before;
    poll_pad(&before);  // the press as the screen before the menu saw it
    MenuInput in;
    menu_input_begin(&in);
    EXPECT_GE(script_now_ms(), 300u);  // B from before the menu is not acted on

    // A held after a sub-screen: remembered, it waits the interval; forgotten,
    // it acts on the next poll.
    script_add({{ScriptAction::PRESS, 0, JOY_A}});
    PadState pad;
    menu_input_next(&in, &pad);
    ASSERT_EQ(pad.buttons, uint32_t{BTN_A});
    uint32_t first = script_now_ms();
    menu_input_next(&in, &pad);
    EXPECT_GT(script_now_ms() - first, 150u);
    menu_input_forget(&in);
    first = script_now_ms();
    menu_input_next(&in, &pad);
    EXPECT_LE(script_now_ms() - first, 5u);
    EXPECT_EQ(pad.buttons, uint32_t{BTN_A});
}

TEST_F(MenuInputTest, PauseSleepsOneSecondThroughThePlatform) {
    script_start({});
    menu_pause();
    EXPECT_EQ(script_slept_us(), 1000000u);
}

}  // namespace
