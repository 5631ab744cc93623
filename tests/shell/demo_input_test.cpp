// The whole machine, headless, running the project's demo ROM: handheld
// buttons and desktop keys go in as SDL events, and the calculator key they
// press comes back out as the demo's text on the LCD plane.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "cpu/cpu.h"
#include "hw/snapshot.h"
#include "hw/tick.h"
#include "input/keys.h"
#include "input/pad.h"
#include "support/child_process.h"
#include "support/demo_machine.h"
#include "video/lcd.h"

namespace fs = std::filesystem;

namespace {

void push(const SDL_Event& ev) {
    SDL_Event copy = ev;
    ASSERT_EQ(SDL_PushEvent(&copy), 0);
}
SDL_Event joy(int button, bool down) {
    SDL_Event ev{};
    ev.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
    ev.jbutton.button = static_cast<Uint8>(button);
    ev.jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
    return ev;
}
SDL_Event key(SDLKey sym, bool down) {
    SDL_Event ev{};
    ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    ev.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    ev.key.keysym.sym = sym;
    return ev;
}

class DemoInput : public DemoMachine {
protected:
    void SetUp() override {
        DemoMachine::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        hw_set_pacing(false);
        run_frames(4);
    }

    std::vector<int> pressed() const {
        std::vector<int> v;
        for (int p = 0; p < KEY_MATRIX_SIZE; ++p)
            if (key_matrix[p]) v.push_back(p);
        return v;
    }
};

struct Press {
    const char* name;
    std::vector<SDL_Event> down;  // pushed in order, released in reverse
    std::vector<int> positions;   // matrix positions held meanwhile
    const char* shown;            // the demo's row,column and key name
};

// Consecutive cases show different keys, so each one's text is its own.
const std::vector<Press>& presses() {
    static const std::vector<Press> p = {
        {"JoyX", {joy(14, true)}, {76}, "9,6 ENTER1"},
        {"JoyA", {joy(12, true)}, {69}, "8,7 BACKSPACE"},
        {"JoyUp", {joy(0, true)}, {2}, "0,2 UP"},
        {"JoyY", {joy(15, true)}, {63}, "8,1 ESCAPE"},
        {"JoyLeftTriggerB", {joy(10, true), joy(13, true)}, {7}, "0,7 2ND"},
        {"JoyRightTriggerA", {joy(11, true), joy(12, true)}, {32}, "4,2 ("},
        {"KeyX", {key(SDLK_x, true)}, {76}, "9,6 ENTER1"},
        {"KeyB", {key(SDLK_b, true)}, {37}, "4,7 SPACE"},
        {"KeyDown", {key(SDLK_DOWN, true)}, {0}, "0,0 DOWN"},
        {"KeyLeftTriggerUp", {key(SDLK_l, true), key(SDLK_UP, true)}, {49}, "6,3 F1"},
        {"KeySpaceStick", {key(SDLK_SPACE, true)}, {76}, "9,6 ENTER1"},
    };
    return p;
}

TEST_F(DemoInput, EventsPressTheMappedKeyTheRomShows) {
    for (const Press& p : presses()) {
        SCOPED_TRACE(p.name);
        for (const SDL_Event& ev : p.down) {
            push(ev);
            run_frames(2);
        }
        EXPECT_EQ(pressed(), p.positions);
        EXPECT_EQ(text_at(LINE_KEY, COL_VALUE, 20), p.shown) << "held";
        EXPECT_EQ(text_at(LINE_LAST, COL_VALUE, 20), p.shown) << "last pressed";
        for (auto it = p.down.rbegin(); it != p.down.rend(); ++it) {
            SDL_Event up = *it;
            up.type = up.type == SDL_JOYBUTTONDOWN ? SDL_JOYBUTTONUP : SDL_KEYUP;
            push(up);
            run_frames(2);
        }
        EXPECT_EQ(pressed(), std::vector<int>{}) << "released";
        EXPECT_EQ(text_at(LINE_KEY, COL_VALUE, 20), "NONE") << "nothing held after the release";
        EXPECT_EQ(text_at(LINE_LAST, COL_VALUE, 20), p.shown) << "the last key stays";
    }
}

// Closing the desktop window saves the calculator's memory, as the exit
// dialog's "save and exit" does, and ends the program with code 0.
TEST_F(DemoInput, WindowCloseSavesMemoryAndExits) {
    GRAPHITE_SKIP_UNLESS_EXEC();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string mem = dir + "/ti92.mem";
    ASSERT_FALSE(fs::exists(mem));
    EXPECT_EXIT(
        {
            SDL_Event ev{};
            ev.type = SDL_QUIT;
            SDL_PushEvent(&ev);
            run_frames(2);
            std::exit(3);  // not reached when the close is handled
        },
        testing::ExitedWithCode(0), "");
    ASSERT_TRUE(fs::exists(mem));
    EXPECT_EQ(state_load(mem.c_str()), 0);
}

}  // namespace
