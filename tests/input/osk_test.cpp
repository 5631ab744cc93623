// The on-screen keyboard: choosing and loading a skin, pad and pointer
// selection, drawing, and the emulation mode that presses calculator keys.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "input/keys.h"
#include "input/osk.h"
#include "input/pad.h"
#include "input_fixture.h"
#include "support/child_process.h"
#include "support/skin_files.h"
#include "support/test_support.h"
#include "gfx/draw.h"
#include "base/settings.h"
#include <cstring>

namespace fs = std::filesystem;

namespace {

// Character codes of the named keys the cases pick.
constexpr int CODE_LN = 129;
constexpr int CODE_COS = 131;
constexpr int CODE_BACKSPACE = 182;
constexpr int CODE_ENTER1 = 183;
constexpr int CODE_F3 = 193;
constexpr int CODE_F5 = 195;
constexpr int CODE_F6 = 196;
constexpr int CODE_F7 = 197;

// A folder of skins as the working directory, the keyboard attached to the
// 320x240 screen.
class OskTest : public SdlInput {
protected:
    std::string dir;
    char old_cwd[4096] = {};

    void SetUp() override {
        SdlInput::SetUp();
        ASSERT_NE(getcwd(old_cwd, sizeof old_cwd), nullptr);
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        dir = make_temp_dir(std::string("osk-") + info->name());
        ASSERT_EQ(chdir(dir.c_str()), 0);
        screen_surface = SDL_GetVideoSurface();
    }
    void TearDown() override {
        free_skin();
        ASSERT_EQ(chdir(old_cwd), 0);
        SdlInput::TearDown();
    }
    void load_flat(const char* name = "default") {
        ASSERT_TRUE(write_flat_skin(dir, name));
        ASSERT_EQ(load_skin(), 1);
        attach_keyboard(SDL_GetVideoSurface());
    }

    static PadState pad(uint32_t buttons) {
        PadState p{};
        p.buttons = buttons;
        return p;
    }
    static PadState touch(uint16_t state, int x, int y) {
        PadState p{};
        p.pointer_state = state;
        p.pointer_x = static_cast<uint16_t>(x);
        p.pointer_y = static_cast<uint16_t>(y);
        return p;
    }
    // One pick from a fresh press: everything released first.
    static int pick(uint32_t buttons) {
        PadState none = pad(0);
        pad_select(&none);
        PadState p = pad(buttons);
        return pad_select(&p);
    }
    static uint16_t colour(SkinColour c) { return map_rgb(c.r, c.g, c.b); }
    static uint16_t px(int x, int y) {
        SDL_Surface* s = SDL_GetVideoSurface();
        return reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch)[x];
    }
};

// --- choosing and loading the skin ---------------------------------------------

// The skin the settings remember comes first, where it is still there (its
// name as written); then "default" without regard to case; then the first.
TEST_F(OskTest, ChoosesTheRememberedSkinElseDefaultWithoutRegardToCaseElseTheFirst) {
    GRAPHITE_SKIP_UNLESS_FORK();
    struct {
        std::vector<std::string> folders;
        const char* remembered;
        const char* chosen;
    } cases[] = {
        {{"alpha", "DeFault", "zeta"}, "", "DeFault/"},
        {{"beta", "alpha"}, "", "alpha/"},
        {{"alpha", "default", "zeta"}, "zeta", "zeta/"},
        {{"alpha", "default", "zeta"}, "gone", "default/"},
        {{"alpha", "default", "Zeta"}, "zeta", "default/"},
        {{"beta", "alpha"}, "gone", "alpha/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.chosen) + " remembering " + c.remembered);
        // Each case in a process of its own: the choice is made once a run.
        EXPECT_EXIT(
            {
                std::strcpy(settings.keyboard_skin, c.remembered);
                const std::string folder = dir + "/case" + std::to_string(&c - cases);
                for (const std::string& f : c.folders) write_flat_skin(folder, f);
                if (chdir(folder.c_str()) != 0) std::exit(2);
                load_skin();
                std::exit(std::string(skin_name(current_skin())) == c.chosen && skin_count() == int(c.folders.size())
                              ? 0
                              : 3);
            },
            testing::ExitedWithCode(0), "");
    }
}

// A skin switched to is what the settings remember, by its folder's name.
TEST_F(OskTest, SwitchingSkinsIsRememberedInTheSettings) {
    for (const char* name : {"default", "sunlight"}) ASSERT_TRUE(write_flat_skin(dir, name));
    ASSERT_EQ(load_skin(), 1);
    EXPECT_STREQ(settings.keyboard_skin, "") << "nothing chosen yet";
    ASSERT_EQ(std::string(skin_name(1)), "sunlight/");
    ASSERT_EQ(switch_skin(1), 0);
    EXPECT_STREQ(settings.keyboard_skin, "sunlight");
    set_current_skin(0);
    EXPECT_STREQ(settings.keyboard_skin, "default");
}

// Picture paths are built in a 128-byte buffer: a skin whose name would not
// fit is not offered, rather than loaded from a cut-short path.
TEST_F(OskTest, SkinNamesTooLongForThePathBufferAreLeftOut) {
    const std::string fits(105 - 1, 'a');  // with its "/", the longest that fits
    const std::string too_long(105, 'b');
    for (const std::string& name : {fits, too_long}) ASSERT_TRUE(write_flat_skin(dir, name));
    ASSERT_EQ(load_skin(), 1);
    EXPECT_EQ(skin_count(), 1);
    EXPECT_EQ(std::string(skin_name(current_skin())), fits + "/");
}

TEST_F(OskTest, NoSkinFolderEndsWithItsMessageAndCodeOne) {
    GRAPHITE_SKIP_UNLESS_FORK();
    fs::create_directories(dir + "/graphics");
    EXPECT_EXIT(
        {
            dup2(2, 1);  // the message goes to standard output
            load_skin();
        },
        testing::ExitedWithCode(1), "^no keyboard skin in \\./graphics/ directory !\n$");
}

// --- pad selection -------------------------------------------------------------

TEST_F(OskTest, PadPicksTheCellOfTheDpadWithThePlaceOfTheFaceButton) {
    struct {
        const char* name;
        uint32_t buttons;
        int code;
    } cases[] = {
        {"left cell, X bottom", BTN_LEFT | BTN_X, '('},
        {"X ranks before B", BTN_LEFT | BTN_X | BTN_B, '('},
        {"A ranks before X", BTN_A | BTN_X, CODE_F5},
        {"A ranks before X and B", BTN_RIGHT | BTN_A | BTN_X | BTN_B, CODE_F6},
        {"a direction alone picks nothing", BTN_UP | BTN_LEFT, 0},
        {"top-left, Y top", BTN_UP | BTN_LEFT | BTN_Y, '{'},
        {"centre, B right", BTN_B, '5'},
        {"centre, A left is F5", BTN_A, CODE_F5},
        {"both of an axis give the middle", BTN_UP | BTN_DOWN | BTN_B, '5'},
        {"bottom-right, A left", BTN_DOWN | BTN_RIGHT | BTN_A, CODE_F3},
        {"Y ranks before all", BTN_Y | BTN_A | BTN_X | BTN_B, CODE_ENTER1},
    };
    for (const auto& c : cases) EXPECT_EQ(pick(c.buttons), c.code) << c.name;
}

TEST_F(OskTest, TriggersTurnThePagesAndThreeShiftsComeBack) {
    // The left entry of the top-left cell tells the page: F7 on the digits,
    // a and A on the letters.
    const uint32_t top_left_a = BTN_UP | BTN_LEFT | BTN_A;
    EXPECT_EQ(pick(top_left_a), CODE_F7);  // F7, page 0
    EXPECT_EQ(pick(BTN_LTRIGGER), 0);
    EXPECT_EQ(pick(top_left_a), 'a');  // page 2
    EXPECT_EQ(pick(BTN_RTRIGGER), 0);
    EXPECT_EQ(pick(top_left_a), 'A');  // page 3
    for (int i = 0; i < 3; i++) EXPECT_EQ(pick(BTN_LTRIGGER), 0);
    EXPECT_EQ(pick(top_left_a), 'A');  // three shifts: page 3 again
    EXPECT_EQ(pick(BTN_RTRIGGER), 0);
    EXPECT_EQ(pick(top_left_a), 'a');  // page 2
    EXPECT_EQ(pick(BTN_LTRIGGER), 0);
    EXPECT_EQ(pick(BTN_LTRIGGER), 0);
    EXPECT_EQ(pick(top_left_a), CODE_F7);  // page 0
    EXPECT_EQ(pick(BTN_SELECT), 1);
    EXPECT_EQ(pick(BTN_START), 2);
}

TEST_F(OskTest, AnActionFiresOncePerPressWhileTheCellFollowsTheDpad) {
    const struct {
        uint32_t buttons;
        int code;
    } steps[] = {
        {BTN_Y, CODE_ENTER1},             // centre top
        {BTN_Y, 0},                       // still held
        {BTN_Y | BTN_LEFT, 0},            // cell moves, Y still held
        {BTN_LEFT | BTN_X, 0},            // Y let go but X held
        {BTN_LEFT, 0},                    // all released
        {BTN_LEFT | BTN_Y, '-'},          // a new press, on the cell now held
        {BTN_LEFT | BTN_Y | BTN_JOY_FIRE, 0},
        {0, 0},
        {BTN_JOY_FIRE, 0},                // no action of its own
        {BTN_JOY_FIRE | BTN_Y, 0},        // and it blocks the next one
    };
    for (const auto& s : steps) {
        PadState p = pad(s.buttons);
        EXPECT_EQ(pad_select(&p), s.code) << std::hex << s.buttons;
    }
}

TEST_F(OskTest, OpeningRemembersTheButtonsThatOpenedIt) {
    PadState start = pad(BTN_START | BTN_UP);
    osk_open(&start);
    PadState p = pad(BTN_START | BTN_B);
    EXPECT_EQ(pad_select(&p), 0);
    PadState up = pad(0);
    EXPECT_EQ(pad_select(&up), 0);
    p = pad(BTN_START);
    EXPECT_EQ(pad_select(&p), 2);

    // A direction held at the opening is not remembered: a face button
    // pressed with it picks at once.
    PadState up_only = pad(BTN_UP);
    osk_open(&up_only);
    p = pad(BTN_UP | BTN_Y);
    EXPECT_EQ(pad_select(&p), CODE_COS);  // the top cell's top
}

// --- pointer selection ---------------------------------------------------------

TEST_F(OskTest, TapPicksTheCharacterOfTheSubCellAndSwipesTurnPages) {
    load_flat();
    place_keyboard(-85, -55);  // origin (85, 35)
    const uint16_t tap = POINTER_RELEASED | POINTER_TAP;
    struct {
        const char* name;
        uint16_t state;
        int x, y, code;
    } cases[] = {
        {"top of the top-middle cell", tap, 85 + 50 + 25, 35 + 5, CODE_COS},
        {"centre of the top-middle cell", tap, 85 + 75, 35 + 25, 0},
        {"corner of a cell", tap, 85 + 5, 35 + 5, 0},
        {"left of the centre cell", tap, 85 + 55, 35 + 75, CODE_F5},  // F5
        {"bottom of the bottom-left cell", tap, 85 + 25, 35 + 145, '['},
        {"right of the bottom-right cell", tap, 85 + 145, 35 + 125, '3'},
        {"on the keyboard's edge", tap, 85, 35 + 75, 0},
        {"outside", tap, 84 + 151, 35 + 75, 0},
        {"a release without a tap", POINTER_RELEASED, 85 + 50 + 25, 35 + 5, 0},
        {"swipe left: letters", POINTER_RELEASED | SWIPE_LEFT, 100, 100, 0},
        {"top-left of the letters", tap, 85 + 25, 35 + 5, 'b'},
        {"swipe up: capitals", POINTER_RELEASED | SWIPE_UP, 100, 100, 0},
        {"top-left of the capitals", tap, 85 + 25, 35 + 5, 'B'},
        {"swipe right: back a shift", POINTER_RELEASED | SWIPE_RIGHT, 100, 100, 0},
        {"top-left of the mathematics", tap, 85 + 25, 35 + 5, CODE_LN},
        {"a swipe outside does nothing", POINTER_RELEASED | SWIPE_LEFT, 10, 10, 0},
        {"top-left still the mathematics", tap, 85 + 25, 35 + 5, CODE_LN},
    };
    for (const auto& c : cases) {
        PadState p = touch(c.state, c.x, c.y);
        EXPECT_EQ(pointer_select(&p), c.code) << c.name;
    }
}

TEST_F(OskTest, PointerInsideMeansStrictlyInsideTheSquare) {
    load_flat();  // offset (0, 0): origin (170, 90)
    struct {
        int x, y, inside;
    } cases[] = {{170, 150, 0}, {171, 150, 1}, {319, 91, 1}, {320, 150, 0}, {200, 90, 0}, {200, 239, 1}};
    for (const auto& c : cases) {
        PadState p = touch(POINTER_DOWN, c.x, c.y);
        EXPECT_EQ(pointer_in_keyboard(&p), c.inside) << c.x << "," << c.y;
    }
}

// --- drawing -------------------------------------------------------------------

TEST_F(OskTest, DrawsBaseOrTranslucentPictureAndTheSelectedSquare) {
    load_flat();
    place_keyboard(-85, -55);
    const int ox = 85, oy = 35;
    const uint16_t under = map_rgb(250, 250, 250);
    struct {
        const char* name;
        uint32_t buttons;  // held when the cell is chosen
        int mode;
        int page_picture;
        // What three points of the keyboard show: left half, right half
        // and the middle of the selected cell's square.
        int col, row;
        bool base, lit;
    } cases[] = {
        {"resting, opaque", 0, 0, 1, 1, 1, true, true},
        {"resting, over the screen", 0, 1, 1, 1, 1, false, false},
        {"bottom-left over the screen", BTN_DOWN | BTN_LEFT, 1, 1, 0, 2, false, true},
        {"top-right opaque", BTN_UP | BTN_RIGHT, 0, 1, 2, 0, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fill_screen(under);
        PadState p = pad(c.buttons);
        pad_select(&p);
        draw_keyboard(c.mode);
        const int n = c.page_picture;
        // A point of the left and right halves away from the lit square.
        const int lx = c.col == 0 && c.row != 1 ? ox + 60 : ox + 10, ly = c.row == 0 ? oy + 140 : oy + 10;
        const int rx = ox + (c.col == 2 && c.row == 0 ? 90 : 140), ry = c.row == 0 ? oy + 140 : oy + 10;
        EXPECT_EQ(px(lx, ly), colour(c.base ? base_colour(n) : translucent_colour(n)));
        EXPECT_EQ(px(rx, ry), c.base ? colour(base_colour(n)) : under) << "right half";
        const int sx = ox + 43 * c.col + 32, sy = oy + 43 * c.row + 32;
        if (c.lit)
            EXPECT_EQ(px(sx, sy), colour(square_colour(n, c.col, c.row)));
        else
            EXPECT_NE(px(sx, sy), colour(square_colour(n, c.col, c.row)));
        // The square's own corners come from the selection picture too.
        if (c.lit) {
            EXPECT_EQ(px(ox + 43 * c.col, oy + 43 * c.row), colour(square_colour(n, c.col, c.row)));
            EXPECT_EQ(px(ox + 43 * c.col + 63, oy + 43 * c.row + 63), colour(square_colour(n, c.col, c.row)));
        }
        EXPECT_EQ(px(ox - 1, oy + 10), under) << "nothing left of the keyboard";
        EXPECT_EQ(px(ox + 10, oy - 1), under) << "nothing above it";
    }
}

TEST_F(OskTest, EachPageDrawsItsOwnPictures) {
    load_flat();
    // The page is mode + 2 shift (mod 6): LTRIGGER steps the shift, RTRIGGER
    // the mode. Pages 0-5 show keys1, keys4, keys3, keys2, keys5, keys1.
    const struct {
        uint32_t turn;
        int picture;
    } walk[] = {{0, 1},           {BTN_LTRIGGER, 3}, {BTN_RTRIGGER, 2}, {BTN_LTRIGGER, 1},
                {BTN_RTRIGGER, 5}, {BTN_LTRIGGER, 1}, {BTN_RTRIGGER, 4}};
    for (const auto& w : walk) {
        if (w.turn) pick(w.turn);
        PadState none = pad(0);
        pad_select(&none);
        draw_keyboard(0);
        EXPECT_EQ(px(170 + 10, 90 + 10), colour(base_colour(w.picture))) << "keys" << w.picture;
    }
}

// --- emulation mode ------------------------------------------------------------

class OskEmulationTest : public OskTest {
protected:
    // One emulation step at host time ms.
    static void step_at(uint32_t ms) {
        FakeHost::ms = ms;
        osk_input_step();
    }
    static void press(int joy) { push_joy(joy, true); }
    static void release(int joy) { push_joy(joy, false); }
};

TEST_F(OskEmulationTest, UpperCaseAPressesShiftAndAThenReleasesBothAfterTenMs) {
    step_at(1000);  // the mode starts
    ASSERT_EQ(osk_active(), 1);
    // Page 3 (capitals): LTRIGGER then RTRIGGER.
    press(10), step_at(1001), release(10), step_at(1002);
    press(11), step_at(1003), release(11), step_at(1004);
    // The top-left cell with the up-left diagonal, its left entry with A.
    press(1), step_at(1005);
    // A with it, more than 10 ms after the stamp of 1000: the stamp becomes
    // 1020 and the key stays down until a step more than 10 ms after that.
    press(12), step_at(1020);
    EXPECT_EQ(pressed_positions(), (std::vector<int>{5, 75}));
    step_at(1025);
    step_at(1030);
    EXPECT_EQ(pressed_positions(), (std::vector<int>{5, 75}));
    step_at(1031);
    EXPECT_EQ(pressed_positions(), std::vector<int>{});
    // Holding A picks nothing more; a new press of A does.
    step_at(1045);
    EXPECT_EQ(pressed_positions(), std::vector<int>{});
    release(12), step_at(1046);
    press(12), step_at(1047);
    EXPECT_EQ(pressed_positions(), (std::vector<int>{5, 75}));
}

TEST_F(OskEmulationTest, AKeyPickedSoonAfterTheStampMayLastOneStep) {
    step_at(1000);  // stamp 1000
    press(13);      // B: '5' on the centre cell
    step_at(1008);  // not 10 ms yet: the stamp stays 1000
    EXPECT_EQ(pressed_positions(), std::vector<int>{16});
    step_at(1011);
    EXPECT_EQ(pressed_positions(), std::vector<int>{});
}

TEST_F(OskEmulationTest, StartHeldKeepsItOpenAndASecondStartClosesIt) {
    input_tick();  // the first tick opens the main menu
    press(9);
    input_tick();
    EXPECT_EQ(osk_active(), 1);
    input_tick();
    input_tick();
    EXPECT_EQ(osk_active(), 1) << "START still held from opening";
    release(9);
    input_tick();
    EXPECT_EQ(osk_active(), 1);
    press(9);
    release(9);  // queued, so the wait for release ends
    input_tick();
    EXPECT_EQ(osk_active(), 0);
    // Back to the mapping: X presses ENTER1 again.
    press(14);
    input_tick();
    EXPECT_EQ(pressed_positions(), std::vector<int>{76});
}

TEST_F(OskEmulationTest, SelectLeavesForTheMainMenuWithTheKeysCleared) {
    step_at(1000);
    press(13), step_at(1020);
    ASSERT_EQ(pressed_positions(), std::vector<int>{16});
    release(13), step_at(1040);  // releases the key; nothing is selected
    step_at(1041);
    press(8), release(8), step_at(1060);
    EXPECT_EQ(osk_active(), 0);
    EXPECT_EQ(menu_openings, 1);
    EXPECT_EQ(pressed_positions(), std::vector<int>{});
}

// The calculator's matrix position of the key a character code presses.
int position_of(int code) { return ti_keys[key_for_code(code)].position; }

// Presses made while a picked key is still down (within its 10 ms) are
// acted on once it is up: the same button again, or another one.
TEST_F(OskEmulationTest, APressRightAfterAPickIsNotLost) {
    const struct {
        const char* name;
        int second_button;
        int code;
    } cases[] = {
        {"B again", 13, '5'},
        {"X after B", 14, CODE_BACKSPACE},
    };
    for (const auto& c : cases) {
        osk_reset();
        clear_keys();
        step_at(1000);
        press(13), step_at(1020);  // B: '5', down until a step after 1030
        ASSERT_EQ(pressed_positions(), std::vector<int>{position_of('5')}) << c.name;
        release(13), press(c.second_button), step_at(1025);
        step_at(1031);
        EXPECT_EQ(pressed_positions(), std::vector<int>{}) << c.name;
        for (uint32_t t = 1032; t < 1036; t++) step_at(t);
        EXPECT_EQ(pressed_positions(), std::vector<int>{position_of(c.code)}) << c.name;
        release(c.second_button), step_at(1060), step_at(1061);
    }
}

// Whatever the menu left in the matrix (a loaded slot, say) is cleared when
// it returns to the calculator.
TEST_F(OskEmulationTest, TheMenuThatSelectOpensLeavesNoKeyPressed) {
    open_main_menu = [] {
        ++menu_openings;
        set_key(key_for_code('5'), 1);
        return 1;
    };
    step_at(1000);
    press(8), release(8), step_at(1020);
    EXPECT_EQ(menu_openings, 1);
    EXPECT_EQ(osk_active(), 0);
    EXPECT_EQ(pressed_positions(), std::vector<int>{});
}

TEST_F(OskEmulationTest, StartingTheModeClearsTheKeysAndTapsPressKeys) {
    set_key(140, 1);
    step_at(1000);
    EXPECT_EQ(pressed_positions(), std::vector<int>{});
    load_flat();
    place_keyboard(-85, -55);
    // A tap on the right of the centre cell: '5'.
    FakeHost::x = 85 + 95, FakeHost::y = 35 + 75, FakeHost::mouse_buttons = SDL_BUTTON(1);
    step_at(1020);
    FakeHost::mouse_buttons = 0;
    step_at(1040);
    EXPECT_EQ(pressed_positions(), std::vector<int>{16});
}

}  // namespace
