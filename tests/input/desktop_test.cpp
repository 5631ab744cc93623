// The desktop keyboard standing in for the handheld's joystick buttons.
#include <string>

#include "input_fixture.h"
#include "video/lcd.h"
#include "gfx/scale.h"

namespace {

struct DesktopKeyCase {
    const char* name;
    SDLKey sym;
    int joy_button;  // the joystick button the key stands for
};
void PrintTo(const DesktopKeyCase& c, std::ostream* os) { *os << c.name; }

class DesktopKey : public SdlInput, public ::testing::WithParamInterface<DesktopKeyCase> {};

// A key and its joystick button report the same mask, and each release
// undoes its own press.
TEST_P(DesktopKey, ActsAsItsJoystickButton) {
    const DesktopKeyCase& c = GetParam();
    push_joy(c.joy_button, true);
    const uint32_t joy_mask = poll().buttons;
    push_joy(c.joy_button, false);
    ASSERT_EQ(poll().buttons, 0u);
    ASSERT_NE(joy_mask, 0u);

    push_key(c.sym, true);
    EXPECT_EQ(poll().buttons, joy_mask);
    push_key(c.sym, false);
    EXPECT_EQ(poll().buttons, 0u);
    EXPECT_FALSE(pad_fast_forward());
}

const DesktopKeyCase desktop_keys[] = {
    {"Up", SDLK_UP, 0},         {"Right", SDLK_RIGHT, 6},    {"Down", SDLK_DOWN, 4},
    {"Left", SDLK_LEFT, 2},     {"Home", SDLK_HOME, 1},      {"PageUp", SDLK_PAGEUP, 7},
    {"End", SDLK_END, 3},       {"PageDown", SDLK_PAGEDOWN, 5}, {"A", SDLK_a, 12},
    {"B", SDLK_b, 13},          {"X", SDLK_x, 14},           {"Y", SDLK_y, 15},
    {"L", SDLK_l, 10},          {"R", SDLK_r, 11},           {"Escape", SDLK_ESCAPE, 8},
    {"Return", SDLK_RETURN, 9}, {"Space", SDLK_SPACE, 18},
};
INSTANTIATE_TEST_SUITE_P(Pad, DesktopKey, ::testing::ValuesIn(desktop_keys),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SdlInput, DesktopExpectedMasks) {
    // Spot checks against the logical button bits, independent of the
    // joystick path: Home is up-left, PageDown down-right, a is A.
    const struct {
        SDLKey sym;
        uint32_t mask;
    } cases[] = {{SDLK_HOME, 0x9}, {SDLK_PAGEDOWN, 0x6}, {SDLK_a, BTN_A}, {SDLK_ESCAPE, BTN_SELECT}};
    for (const auto& c : cases) {
        push_key(c.sym, true);
        EXPECT_EQ(poll().buttons, c.mask) << c.sym;
        push_key(c.sym, false);
        EXPECT_EQ(poll().buttons, 0u) << c.sym;
    }
}

TEST_F(SdlInput, DesktopKeyAndDiagonalShareDirection) {
    push_key(SDLK_UP, true);
    push_key(SDLK_HOME, true);
    push_key(SDLK_UP, false);
    poll();
    poll();
    EXPECT_EQ(poll().buttons, 0x9u);
}

TEST_F(SdlInput, UnmappedKeysPressNothing) {
    for (SDLKey sym : {SDLK_F1, SDLK_c, SDLK_LSHIFT, SDLK_KP_ENTER}) {
        push_key(sym, true);
        EXPECT_EQ(poll().buttons, 0u) << sym;
    }
}

TEST_F(SdlInput, TabHeldIsFastForward) {
    EXPECT_FALSE(pad_fast_forward());
    push_key(SDLK_TAB, true);
    EXPECT_EQ(poll().buttons, 0u);
    EXPECT_TRUE(pad_fast_forward());
    push_key(SDLK_UP, true);
    poll();
    EXPECT_TRUE(pad_fast_forward());
    push_key(SDLK_TAB, false);
    EXPECT_EQ(poll().buttons, BTN_UP);
    EXPECT_FALSE(pad_fast_forward());
}

}  // namespace

// Desktop window: mouse motion and the other unused kinds never reach the
// queue, and any that do (pushed, as here) are passed over without using
// up the poll, so a key after a burst of motion shows at the next poll.
TEST_F(SdlInput, KeyAfterAMotionBurstShowsAtTheNextPoll) {
    pad_init_events();
    EXPECT_EQ(SDL_EventState(SDL_MOUSEMOTION, SDL_QUERY), SDL_IGNORE);
    EXPECT_EQ(SDL_EventState(SDL_ACTIVEEVENT, SDL_QUERY), SDL_IGNORE);
    for (Uint8 used : {SDL_JOYBUTTONDOWN, SDL_JOYBUTTONUP, SDL_KEYDOWN, SDL_KEYUP, SDL_QUIT})
        EXPECT_EQ(SDL_EventState(used, SDL_QUERY), SDL_ENABLE) << int(used);
    for (int i = 0; i < 100; i++) {
        SDL_Event ev{};
        ev.type = SDL_MOUSEMOTION;
        ev.motion.x = static_cast<Uint16>(i);
        ASSERT_EQ(SDL_PushEvent(&ev), 0);
    }
    push_key(SDLK_x, true);
    push_key(SDLK_x, false);
    EXPECT_EQ(poll().buttons, BTN_X) << "the press, at once";
    EXPECT_EQ(poll().buttons, 0u) << "and its release one poll later, not merged";
    // SDL keeps these choices across SDL_Quit: later tests of this process
    // get every kind back.
    for (int type = SDL_NOEVENT + 1; type < SDL_NUMEVENTS; type++) SDL_EventState(static_cast<Uint8>(type), SDL_ENABLE);
}

// F12 and Print ask for a screenshot as the menu's entry does: after ten
// drawn frames.
TEST_F(SdlInput, ScreenshotKeysStartTheCountdown) {
    for (SDLKey sym : {SDLK_F12, SDLK_PRINT}) {
        screenshot_countdown = 0;
        push_key(sym, true);
        EXPECT_EQ(poll().buttons, 0u) << "no button of its own";
        EXPECT_EQ(screenshot_countdown, 10);
        push_key(sym, false);
        poll();
        EXPECT_EQ(screenshot_countdown, 10);
    }
}

// In a scaled window the pointer's window pixels are divided back into
// screen pixels.
TEST_F(SdlInput, PointerInAScaledWindowIsInScreenPixels) {
    display_scale = 3;
    FakeHost::mouse_buttons = 1;
    FakeHost::x = 959;
    FakeHost::y = 301;
    PadState s = poll();
    EXPECT_EQ(s.pointer_state, POINTER_DOWN);
    EXPECT_EQ(s.pointer_x, 319);
    EXPECT_EQ(s.pointer_y, 100);
}
