// The desktop keyboard standing in for the handheld's joystick buttons.
#include <string>

#include "input_fixture.h"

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
