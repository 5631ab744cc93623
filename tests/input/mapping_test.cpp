#include <cstring>
#include <functional>
#include <vector>

#include "input/osk.h"
#include "input_fixture.h"
#include "base/settings.h"

namespace {

// Indexes into the normal, l and r arrays of button_mapping, so the order must match theirs. These
// are not the joystick numbers push_joy takes: X is 6 here but 14 there. Entry 16 is valid though
// unnamed; 17 is out of range.
enum Entry { UP, RIGHT, DOWN, LEFT, Y, B, X, A, SELECT, START, LTRIG, RTRIG, FIRE, JOY_UP, JOY_RIGHT };

struct DispatchStep {
    int entry;
    int pressed;
    // Listed in ascending order, not order of pressing: X then A gives {69, 76}.
    std::vector<int> expect;  // pressed matrix positions afterwards
};
struct DispatchCase {
    const char* name;
    // May be empty. In a mapping, -1 presses nothing, while -2 makes the button act as a trigger:
    // with FIRE set to -2 and held, A presses 55 instead of its normal 69.
    std::function<void()> setup;
    // Run on one continuing state. X pressed as 76 and let go after RTRIG goes down must release
    // 76, not the 30 that X has in the new layer.
    std::vector<DispatchStep> steps;
};
// GoogleTest picks this up by its signature and prints the case name instead of the raw bytes.
void PrintTo(const DispatchCase& c, std::ostream* os) { *os << c.name; }

class Dispatch : public ::testing::TestWithParam<DispatchCase> {
protected:
    void SetUp() override {
        saved_main_menu = open_main_menu;
        open_main_menu = fake_main_menu;
        menu_openings = 0;
    }
    void TearDown() override { open_main_menu = saved_main_menu; }
    int (*saved_main_menu)() = nullptr;
};

TEST_P(Dispatch, MatrixAfterEachStep) {
    // Calling an empty std::function throws, and cases given nullptr hold one.
    if (GetParam().setup) GetParam().setup();
    int i = 0;
    for (const DispatchStep& s : GetParam().steps) {
        EXPECT_EQ(dispatch_button(s.entry, s.pressed), 0);
        EXPECT_EQ(pressed_positions(), s.expect) << "step " << i++;
    }
}

// Matrix positions: 2ND 7, DIAMOND 6, SPACE 37, ENTER1 76, BACKSPACE 69,
// UP 2, F1 49, ) 31, ( 32, APPS 55.
const DispatchCase dispatch_cases[] = {
    {"NormalLayer", nullptr, {{X, 1, {76}}, {A, 1, {69, 76}}, {X, 0, {69}}, {A, 0, {}}}},
    {"LTriggerThenBPresses2ndReleasedAfterTrigger",
     nullptr,
     {{LTRIG, 1, {}}, {B, 1, {7}}, {LTRIG, 0, {7}}, {B, 0, {}}}},
    {"RTriggerLayer", nullptr, {{RTRIG, 1, {}}, {A, 1, {32}}, {A, 0, {}}, {RTRIG, 0, {}}, {A, 1, {69}}}},
    {"LTriggerWhileRTriggerHeld",
     nullptr,
     {{RTRIG, 1, {}}, {LTRIG, 1, {}}, {B, 1, {7}}, {B, 0, {}}, {LTRIG, 0, {}}, {B, 1, {37}}}},
    {"LayerChangeWhileHeldReleasesPressedKey",
     nullptr,
     {{X, 1, {76}}, {RTRIG, 1, {76}}, {X, 0, {}}, {X, 1, {30}}, {RTRIG, 0, {30}}, {X, 0, {}}}},
    {"UnassignedNormalEntryIgnoresLayers",
     [] {
         // The normal entry is decisive: at -1, the 146 in the held L layer is not reached.
         button_mapping.normal[Y] = -1;
         button_mapping.l[Y] = 146;
     },
     {{LTRIG, 1, {}}, {Y, 1, {}}, {Y, 0, {}}}},
    {"NegativeLayerEntryPressesNothing",
     [] { button_mapping.l[A] = -1; },
     {{LTRIG, 1, {}}, {A, 1, {}}, {A, 0, {}}, {LTRIG, 0, {}}, {A, 1, {69}}}},
    {"ValueAboveLastKeyPressesNothing",
     [] {
         button_mapping.normal[A] = 157;
         button_mapping.l[A] = 143;
         // B keeps its normal entry, so with LTRIG held it is the 1000 itself that must be
         // rejected.
         button_mapping.l[B] = 1000;
     },
     {{A, 1, {}}, {LTRIG, 1, {}}, {A, 1, {}}, {B, 1, {}}, {B, 0, {}}}},
    {"TriggerAsKeyInAnotherEntry",
     [] { button_mapping.normal[FIRE] = -2; },
     {{FIRE, 1, {}}, {A, 1, {55}}, {A, 0, {}}, {FIRE, 0, {}}}},
    {"ReleaseBeforeAnyPress", nullptr, {{X, 0, {}}, {B, 0, {}}}},
    {"ReversedDpadUsesJoyEntries",
     [] { settings.psp_reverse_analog = 1; },
     {{UP, 1, {49}}, {UP, 0, {}}, {JOY_UP, 1, {2}}, {JOY_UP, 0, {}}, {LTRIG, 1, {}}, {UP, 1, {2}}}},
    {"JoyEntriesWithoutReverse", nullptr, {{JOY_UP, 1, {49}}, {UP, 1, {2, 49}}}},
    {"SelectOpensMenuThenClearsKeys", nullptr, {{X, 1, {76}}, {LTRIG, 1, {76}}, {SELECT, 1, {}}, {B, 1, {37}}}},
    {"StartPressesNoKey", nullptr, {{START, 1, {}}, {START, 0, {}}}},
    {"EntryOutOfRangeIgnored", nullptr, {{-1, 1, {}}, {17, 1, {}}}},
};
// GoogleTest requires these names to be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Mapping, Dispatch, ::testing::ValuesIn(dispatch_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Mapping, SelectOpensMenuOnPressOnlyAndClearsLayerFlags) {
    open_main_menu = fake_main_menu;
    menu_openings = 0;
    // LTRIG is not released in this test, so only the menu opening can account for the cleared
    // flag.
    dispatch_button(LTRIG, 1);
    EXPECT_EQ(l_layer_active, 1);
    dispatch_button(SELECT, 1);
    EXPECT_EQ(menu_openings, 1);
    EXPECT_EQ(l_layer_active, 0);
    dispatch_button(SELECT, 0);
    EXPECT_EQ(menu_openings, 1);
    settings.psp_reverse_analog = 1;  // the swap leaves SELECT alone
    dispatch_button(SELECT, 1);
    EXPECT_EQ(menu_openings, 2);
}

TEST(Mapping, ResetRestoresDefaults) {
    for (int e = 0; e < MAPPING_ENTRIES; ++e) button_mapping.normal[e] = button_mapping.l[e] = button_mapping.r[e] = 0;
    reset_mapping();
    EXPECT_EQ(0, std::memcmp(&button_mapping, &default_mapping, sizeof button_mapping));
    // Literal values catch a changed default table, which the comparison above would accept.
    EXPECT_EQ(default_mapping.normal[X], 140);
    EXPECT_EQ(default_mapping.l[B], 133);
    EXPECT_EQ(default_mapping.r[Y], 132);
    EXPECT_EQ(default_mapping.normal[16], 151);
}

// ---- The per-tick entry -----------------------------------------------------

class Tick : public SdlInput {};

TEST_F(Tick, FirstCallSeedsEdgesSoHeldButtonsDoNotPress) {
    push_joy(14, true);  // X held at start-up
    // X also maps to 76, so one position shows both that the matrix is cleared and that the held
    // button does not press.
    key_matrix[76] = 1;
    input_tick();
    EXPECT_EQ(menu_openings, 1);  // the main menu greets the user at the first tick
    EXPECT_EQ(pressed_positions(), std::vector<int>{});  // first tick clears the matrix
    EXPECT_EQ(button_edges.previous.buttons, BTN_X);
    for (int i = 0; i < 3; ++i) {
        input_tick();
        EXPECT_EQ(pressed_positions(), std::vector<int>{}) << i;
    }
    push_joy(14, false);
    // One tick sees the release and the next applies it; only then is X pressed afresh.
    input_tick();
    input_tick();
    push_joy(14, true);
    input_tick();
    EXPECT_EQ(pressed_positions(), std::vector<int>{76});
}

TEST_F(Tick, ReleaseAppliedOneTickLater) {
    input_tick();
    push_joy(14, true);
    input_tick();
    EXPECT_EQ(pressed_positions(), std::vector<int>{76});
    push_joy(14, false);
    input_tick();  // release seen
    EXPECT_EQ(pressed_positions(), std::vector<int>{76});
    input_tick();  // release applied
    EXPECT_EQ(pressed_positions(), std::vector<int>{});
}

// F11 switches the PC keyboard to typing calculator keys: while the
// calculator runs, a key types the calculator key of the character the
// layout gave it (shift included), stays in the matrix a tick after its
// release, and presses no button; Escape is the calculator's. F11 again
// gives the handheld's buttons back.
TEST_F(Tick, F11SwitchesThePcKeyboardToTypingCalculatorKeys) {
    input_tick();  // the first tick's menu
    const int menus = menu_openings;
    push_key(SDLK_F11, true);
    push_key(SDLK_F11, false);
    input_tick();
    input_tick();
    EXPECT_TRUE(pad_typing());
    const struct {
        SDLKey sym;
        uint16_t character;
        std::vector<int> positions;
    } cases[] = {
        {SDLK_2, '2', {9}},           {SDLK_9, '(', {32}},        {SDLK_a, 'A', {5, 75}},
        {SDLK_x, 'x', {21}},          {SDLK_RETURN, '\r', {76}},  {SDLK_ESCAPE, 27, {63}},
        {SDLK_BACKSPACE, 8, {69}},    {SDLK_UP, 0, {2}},          {SDLK_F1, 0, {49}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sym);
        push_key(c.sym, true, c.character);
        input_tick();
        EXPECT_EQ(pressed_positions(), c.positions);
        EXPECT_EQ(button_edges.previous.buttons, 0u);
        push_key(c.sym, false);
        input_tick();  // the release seen
        EXPECT_EQ(pressed_positions(), c.positions);
        input_tick();  // and applied
        EXPECT_EQ(pressed_positions(), std::vector<int>{});
    }
    EXPECT_EQ(menu_openings, menus) << "Escape went to the calculator";
    // The menus read the keys as buttons all the same.
    push_key(SDLK_x, true, 'x');
    EXPECT_EQ(poll().buttons, BTN_X);
    push_key(SDLK_x, false);
    EXPECT_EQ(poll().buttons, 0u);

    // A key held across the switch back is let go.
    push_key(SDLK_2, true, '2');
    input_tick();
    EXPECT_EQ(pressed_positions(), std::vector<int>{9});
    push_key(SDLK_F11, true);
    input_tick();
    EXPECT_FALSE(pad_typing());
    input_tick();
    EXPECT_EQ(pressed_positions(), std::vector<int>{});
    push_key(SDLK_2, false);
    push_key(SDLK_F11, false);
    input_tick();
    input_tick();
    // Handheld buttons again: x is X (ENTER1 by default), Escape the menu.
    push_key(SDLK_x, true, 'x');
    input_tick();
    EXPECT_EQ(pressed_positions(), std::vector<int>{76});
    push_key(SDLK_x, false);
    input_tick();
    input_tick();
    push_key(SDLK_ESCAPE, true, 27);
    input_tick();
    EXPECT_EQ(menu_openings, menus + 1);
    push_key(SDLK_ESCAPE, false);
}

// The window's title says which the PC keyboard is; the handheld's own
// title stays as it was.
TEST_F(Tick, TheWindowTitleShowsTheKeyboardsMode) {
    auto title = [] {
        char* t = nullptr;
        char* icon = nullptr;
        SDL_WM_GetCaption(&t, &icon);
        return std::string(t ? t : "");
    };
    SDL_WM_SetCaption("Graphite", "Graphite");
    push_key(SDLK_F11, true);
    poll();
    EXPECT_EQ(title(), "Graphite - typing calculator keys (F11: handheld buttons)");
    push_key(SDLK_F11, false);
    push_key(SDLK_F11, true);
    poll();
    poll();
    EXPECT_EQ(title(), "Graphite");
}

TEST_F(Tick, PressAndReleaseBurstStillLastsATick) {
    // Uses up the seeding tick; a button pushed before it would count as held at start-up.
    input_tick();
    // All three events are queued before one tick. Taking them all at once would lose B's press,
    // as its release is already waiting.
    push_joy(13, true);
    push_joy(13, false);
    push_joy(12, true);
    input_tick();
    EXPECT_EQ(pressed_positions(), std::vector<int>{37});  // B: SPACE
    input_tick();
    EXPECT_EQ(pressed_positions(), std::vector<int>{37});
    input_tick();  // SPACE let go, A (BACKSPACE) pressed in the same tick
    EXPECT_EQ(pressed_positions(), std::vector<int>{69});
}

TEST_F(Tick, DiagonalPressesBothDirections) {
    input_tick();
    push_joy(5, true);  // down-right
    input_tick();
    EXPECT_EQ(pressed_positions(), (std::vector<int>{0, 1}));
}

TEST_F(Tick, DesktopKeyPressesMappedKey) {
    input_tick();
    push_key(SDLK_l, true);
    // The layer must be on before B arrives, or B would press 37.
    input_tick();
    push_key(SDLK_b, true);
    input_tick();
    EXPECT_EQ(pressed_positions(), std::vector<int>{7});  // L layer: 2ND
    push_key(SDLK_l, false);
    push_key(SDLK_b, false);
    for (int i = 0; i < 4; ++i) input_tick();
    EXPECT_EQ(pressed_positions(), std::vector<int>{});
}

// After the reset the input is as at start-up: no button held, no layer,
// the default mapping, the on-screen keyboard closed, and the next tick is
// a first tick again (it opens the main menu).
TEST_F(Tick, ResetMakesTheNextTickAFirstTickAgain) {
    input_tick();
    // Asserted so that the later count of 2 can only come from a second opening after the reset.
    ASSERT_EQ(menu_openings, 1);
    push_joy(10, true);  // LTRIGGER, held
    input_tick();
    ASSERT_EQ(l_layer_active, 1);
    button_mapping.normal[X] = 0;
    osk_input_step();
    ASSERT_EQ(osk_active(), 1);

    input_reset();
    EXPECT_EQ(l_layer_active, 0);
    EXPECT_EQ(std::memcmp(&button_mapping, &default_mapping, sizeof button_mapping), 0);
    EXPECT_EQ(osk_active(), 0);
    EXPECT_EQ(poll().buttons, 0u) << "the held trigger is forgotten";
    input_tick();
    EXPECT_EQ(menu_openings, 2);
}

}  // namespace
