// The keyboard-mapping menu, driven headless through the scripted pad: the
// value stepping and its wrap, the layers, the skins, the on-screen keyboard
// as a key picker, and how the menu is left.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ui/keymenu.h"
#include "input/keys.h"
#include "input/osk.h"
#include "base/platform.h"
#include "support/child_process.h"
#include "support/menu_script.h"
#include "support/skin_files.h"
#include "support/test_support.h"
#include "gfx/draw.h"
#include "ui/settings.h"

namespace fs = std::filesystem;

namespace {

constexpr int UP = 0, DOWN = 2, B = 5;  // mapping entries
constexpr int KEY_UP = 146, KEY_7 = 59, KEY_HAND = 156;
constexpr int ROW_Y[21] = {5,  15,  25,  35,  45,  55,  65,  75,  85,  95,  105,
                           115, 125, 135, 145, 155, 165, 185, 195, 205, 215};

// Timed button actions for one visit of the menu.
struct Script {
    std::vector<ScriptAction> actions;
    uint32_t t = 100;
    Script& tap(int joy, int times = 1) {
        for (int i = 0; i < times; i++, t += 80) script_tap(actions, joy, t, 40);
        return *this;
    }
    Script& hold(int joy, uint32_t ms) {
        script_tap(actions, joy, t, ms);
        t += ms + 40;
        return *this;
    }
    Script& press(int joy) {
        actions.push_back({ScriptAction::PRESS, t, joy});
        t += 40;
        return *this;
    }
    Script& release(int joy) {
        actions.push_back({ScriptAction::RELEASE, t, joy});
        t += 40;
        return *this;
    }
    Script& touch(int x, int y) {
        actions.push_back({ScriptAction::TOUCH, t, 0, x, y});
        actions.push_back({ScriptAction::LIFT, t + 40, 0});
        t += 120;
        return *this;
    }
};

std::vector<uint16_t> screen_copy() {
    std::vector<uint16_t> v(320 * 240);
    for (int y = 0; y < 240; y++)
        std::memcpy(&v[static_cast<size_t>(y * 320)],
                    static_cast<uint8_t*>(screen_surface->pixels) + y * screen_surface->pitch, 320 * 2);
    return v;
}

// What the screen showed at each one-second message pause.
std::vector<std::vector<uint16_t>> paused_screens;
void (*script_sleep)(uint32_t);
void sleep_and_look(uint32_t us) {
    paused_screens.push_back(screen_copy());
    script_sleep(us);
}

// What the screen showed when the scripted clock first reached capture_ms.
uint32_t capture_ms = UINT32_MAX;
std::vector<uint16_t> captured;
uint32_t (*script_ticks)();
uint32_t ticks_and_look() {
    const uint32_t now = script_ticks();
    if (captured.empty() && now >= capture_ms) captured = screen_copy();
    return now;
}
void capture_at(uint32_t ms) {
    capture_ms = ms;
    captured.clear();
}

class KeyMenuTest : public ::testing::Test {
protected:
    std::string dir;
    char old_cwd[4096] = {};

    void SetUp() override {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        screen_surface = SDL_SetVideoMode(320, 240, 16, 0);
        ASSERT_NE(screen_surface, nullptr);
        ASSERT_NE(getcwd(old_cwd, sizeof old_cwd), nullptr);
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        dir = make_temp_dir(std::string("keymenu-") + info->name());
        for (const char* pic : {"menu.png", "help.png", "splash.png"})
            fs::copy_file(fs::path(GRAPHITE_RUN_DIR) / pic, fs::path(dir) / pic);
        // The two generated skins and a flat one after them.
        fs::copy(fs::path(GRAPHITE_RUN_DIR) / "graphics", fs::path(dir) / "graphics", fs::copy_options::recursive);
        ASSERT_TRUE(write_flat_skin(dir, "zz-flat"));
        ASSERT_EQ(chdir(dir.c_str()), 0);
        load_pictures();
        paused_screens.clear();
        alarm(20);  // a wait that never ends fails instead of hanging
    }
    void TearDown() override {
        alarm(0);
        script_stop();
        free_skin();
        ASSERT_EQ(chdir(old_cwd), 0);
        SDL_Quit();
    }
    // The skin as start-up leaves it.
    static void start_keyboard() {
        ASSERT_EQ(load_skin(), 1);
        attach_keyboard(screen_surface);
    }

    static void visit(const Script& s) {
        script_start(s.actions);
        script_sleep = platform.sleep_us;
        platform.sleep_us = sleep_and_look;
        script_ticks = platform.ticks_ms;
        platform.ticks_ms = ticks_and_look;
        keyboard_menu();
    }

    // Whether text drawn over the help picture at (x, y) in colour is what
    // the screen (or a screen kept at a pause) shows.
    static bool shown(int x, int y, const std::string& text, uint16_t colour, const std::vector<uint16_t>* kept = nullptr) {
        for (size_t i = 0; i < text.size(); i++)
            for (int r = 0; r < 10; r++)
                for (int k = 0; k < 6; k++) {
                    const int px = x + 6 * static_cast<int>(i) + k, py = y + r;
                    const bool ink = font_6x10[static_cast<uint8_t>(text[i]) * 10 + r] & (0x20 >> k);
                    const uint16_t want = ink ? colour : background_rgb(px, py);
                    const uint16_t got = kept ? (*kept)[static_cast<size_t>(py * 320 + px)]
                                              : reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(screen_surface->pixels) +
                                                                            py * screen_surface->pitch)[px];
                    if (got != want) return false;
                }
        return true;
    }
    static uint16_t selected_colour() { return map_rgb(0, 255, 255); }
    static uint16_t layer_colour() { return map_rgb(0, 255, 0); }
    static uint16_t row_colour() { return map_rgb(128, 128, 255); }
};

// From the start row, "Load Keyboard" (17), to row 2 ("Up").
Script to_up_row() { return std::move(Script().tap(JOY_DOWN, 6)); }

TEST_F(KeyMenuTest, RightStepsTheValueThroughTheKeysAndWrapsToTheLayerValues) {
    start_keyboard();
    struct {
        int rights;
        int32_t value;
        const char* text;
    } cases[] = {{10, KEY_HAND, "HAND        "}, {11, -3, "R MAPPING   "}, {12, -2, "L MAPPING   "},
                 {13, -1, "UNASSIGNED  "},     {14, 0, "A           "}};
    bool first = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rights);
        reset_mapping();
        Script s = first ? to_up_row() : Script();  // the selected row survives visits
        first = false;
        visit(s.tap(JOY_RIGHT, c.rights).tap(JOY_SELECT));
        EXPECT_EQ(button_mapping.normal[UP], c.value);
        EXPECT_TRUE(shown(80, ROW_Y[2], c.text, selected_colour()));
        EXPECT_TRUE(shown(10, ROW_Y[2], "Up       :", selected_colour()));
        EXPECT_TRUE(shown(80, ROW_Y[3], "DOWN        ", row_colour()));
        EXPECT_TRUE(shown(80, ROW_Y[1], "standard            ", layer_colour()));
    }
}

TEST_F(KeyMenuTest, LeftOnTheLowestValueWrapsToTheLastKey) {
    start_keyboard();
    button_mapping.normal[UP] = -3;
    visit(to_up_row().tap(JOY_LEFT).tap(JOY_SELECT));
    EXPECT_EQ(button_mapping.normal[UP], KEY_HAND);
}

TEST_F(KeyMenuTest, ValuesWithoutAKeyShowTheirNumber) {
    start_keyboard();
    button_mapping.normal[UP] = -7;
    button_mapping.normal[DOWN] = 200;
    visit(Script().tap(JOY_A));
    EXPECT_TRUE(shown(80, ROW_Y[2], "KEY -7      ", row_colour()));
    EXPECT_TRUE(shown(80, ROW_Y[3], "KEY 200     ", row_colour()));
    EXPECT_TRUE(shown(10, ROW_Y[17], "Load Keyboard", selected_colour()));
    EXPECT_TRUE(shown(80, ROW_Y[0], "default", row_colour()));
}

TEST_F(KeyMenuTest, AHeldButtonStepsEveryTenthOfASecond) {
    start_keyboard();
    // Held 550 ms: steps at the press and 105, 210, 315, 420 and 525 ms
    // later (the scripted clock moves 5 ms per poll).
    visit(to_up_row().hold(JOY_RIGHT, 550).tap(JOY_SELECT));
    EXPECT_EQ(button_mapping.normal[UP], KEY_UP + 6);
}

TEST_F(KeyMenuTest, RightTogetherWithBChangesNothing) {
    start_keyboard();
    visit(to_up_row().press(JOY_B).press(JOY_RIGHT).hold(JOY_STICK, 500).release(JOY_RIGHT).release(JOY_B).tap(JOY_SELECT));
    EXPECT_EQ(button_mapping.normal[UP], KEY_UP);
}

TEST_F(KeyMenuTest, AButtonSelectingALayerShowsTheSameInTheOtherLayers) {
    start_keyboard();
    button_mapping.normal[B] = -2;
    button_mapping.l[B] = 10;
    button_mapping.r[B] = 11;
    // Row 1 is five rows down from "Load Keyboard", past the wrap.
    visit(Script().tap(JOY_DOWN, 5).tap(JOY_RIGHT).tap(JOY_SELECT));
    EXPECT_TRUE(shown(80, ROW_Y[1], "left                ", selected_colour()));
    EXPECT_TRUE(shown(80, ROW_Y[9], "L MAPPING   ", row_colour()));
    EXPECT_EQ(button_mapping.l[B], -2);
    EXPECT_EQ(button_mapping.r[B], -2);
    // Stepping on: right, then back to standard; LEFT goes the other way.
    visit(Script().tap(JOY_RIGHT).tap(JOY_A));
    EXPECT_TRUE(shown(80, ROW_Y[1], "right               ", selected_colour()));
    visit(Script().tap(JOY_RIGHT).tap(JOY_A));
    EXPECT_TRUE(shown(80, ROW_Y[1], "standard            ", selected_colour()));
    visit(Script().tap(JOY_LEFT).tap(JOY_A));
    EXPECT_TRUE(shown(80, ROW_Y[1], "right               ", selected_colour()));
}

TEST_F(KeyMenuTest, StartOnTheSkinRowPicksAKeyForUpOnTheKeyboard) {
    start_keyboard();
    // Row 0 is four rows down from "Load Keyboard". START moves to row 2
    // and shows the keyboard; the top-left cell's right entry is 7.
    Script s = Script().tap(JOY_DOWN, 4).tap(JOY_START).press(1).tap(JOY_B).release(1);
    visit(s.tap(JOY_SELECT).tap(JOY_SELECT));
    EXPECT_EQ(button_mapping.normal[UP], KEY_7);
    EXPECT_TRUE(shown(80, ROW_Y[2], "7           ", selected_colour()));
}

TEST_F(KeyMenuTest, TheKeyboardIsDrawnBesideTheRowsWhileItIsShown) {
    start_keyboard();
    // START shows the keyboard, DOWN lights its bottom-middle cell; the
    // screen is looked at while DOWN is held, then SELECT hides the
    // keyboard and A leaves.
    Script s = Script().tap(JOY_START).press(JOY_DOWN);
    capture_at(s.t + 200);
    s.t += 300;
    visit(s.release(JOY_DOWN).tap(JOY_SELECT).tap(JOY_A));
    ASSERT_FALSE(captured.empty());
    // Origin (160, 40): square (1, 2) of the selection picture is drawn at
    // (160 + 43, 40 + 86); its middle is opaque.
    SDL_Surface* lit = IMG_Load("graphics/default/keys1_s.png");
    ASSERT_NE(lit, nullptr);
    Uint32 v = 0;
    std::memcpy(&v, static_cast<uint8_t*>(lit->pixels) + (128 + 32) * lit->pitch + (64 + 32) * lit->format->BytesPerPixel,
                lit->format->BytesPerPixel);
    Uint8 r, g, b, a;
    SDL_GetRGBA(v, lit->format, &r, &g, &b, &a);
    SDL_FreeSurface(lit);
    ASSERT_EQ(a, 255);
    EXPECT_EQ(captured[(40 + 86 + 32) * 320 + 160 + 43 + 32], map_rgb(r, g, b));
    // The rest of the keyboard lies over the menu's background.
    EXPECT_NE(captured[(40 + 25) * 320 + 160 + 25], background_rgb(160 + 25, 40 + 25));
    EXPECT_EQ(captured[(40 + 25) * 320 + 159], background_rgb(159, 40 + 25)) << "left of the keyboard";
    // Hidden again by SELECT: the last drawing has no keyboard.
    EXPECT_EQ(reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(screen_surface->pixels) + (40 + 25) * screen_surface->pitch)[160 + 25],
              background_rgb(160 + 25, 40 + 25));
}

TEST_F(KeyMenuTest, LeavingWithADiscardsTheEditsAndSelectAppliesThem) {
    start_keyboard();
    visit(to_up_row().tap(JOY_RIGHT, 2).tap(JOY_A));
    EXPECT_EQ(button_mapping.normal[UP], KEY_UP);
    visit(Script().tap(JOY_RIGHT, 2).tap(JOY_SELECT));
    EXPECT_EQ(button_mapping.normal[UP], KEY_UP + 2);
    // "Back to Menu" applies too: two rows up from "Up" wraps to row 20.
    visit(Script().tap(JOY_RIGHT).tap(JOY_UP, 3).tap(JOY_X));
    EXPECT_EQ(button_mapping.normal[UP], KEY_UP + 3);
}

TEST_F(KeyMenuTest, TappingSaveSavesAtOnceAndTappingAButtonRowSelectsIt) {
    start_keyboard();
    // "Down" (row 3): selected by the tap, not changed; then RIGHT steps it.
    visit(Script().touch(20, ROW_Y[3] + 5).tap(JOY_SELECT));
    EXPECT_EQ(button_mapping.normal[DOWN], 145);
    EXPECT_TRUE(paused_screens.empty());
    visit(Script().tap(JOY_RIGHT).touch(20, ROW_Y[18] + 5).tap(JOY_A));
    ASSERT_EQ(paused_screens.size(), 1u);
    EXPECT_TRUE(shown(180, 80, "File saved !", map_rgb(144, 144, 0), &paused_screens[0]));
    // The save applied the working copy before writing it.
    EXPECT_EQ(button_mapping.normal[DOWN], 146);
    std::ifstream in("default.kbd");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str().substr(0, 25), "UP=146\nRIGHT=147\nDOWN=146");
    int lines = 0;
    for (char ch : text.str()) lines += ch == '\n';
    EXPECT_EQ(lines, 51);
}

TEST_F(KeyMenuTest, ASaveThatCannotBeWrittenSaysSo) {
    start_keyboard();
    std::strcpy(settings.base_dir, "./no-such-folder");
    visit(Script().tap(JOY_DOWN).tap(JOY_X).tap(JOY_A));
    ASSERT_EQ(paused_screens.size(), 1u);
    EXPECT_TRUE(shown(180, 80, "Can't save file !", map_rgb(255, 0, 0), &paused_screens[0]));
}

TEST_F(KeyMenuTest, ResetRestoresTheDefaultsAtOnce) {
    start_keyboard();
    button_mapping.normal[UP] = 5;
    button_mapping.r[B] = 7;
    // "Reset Keyboard" is two rows down; leaving with A keeps the reset.
    visit(Script().tap(JOY_DOWN, 2).tap(JOY_B).tap(JOY_A));
    ASSERT_EQ(paused_screens.size(), 1u);
    EXPECT_TRUE(shown(180, 80, "Reset Keyboard !", map_rgb(255, 0, 0), &paused_screens[0]));
    EXPECT_EQ(std::memcmp(&button_mapping, &default_mapping, sizeof button_mapping), 0);
}

TEST_F(KeyMenuTest, LoadRefreshesTheWorkingCopyAndShowsTheStandardLayer) {
    start_keyboard();
    // Show the left layer and change its UP entry, then "Load Keyboard"
    // with nothing chosen (A leaves the file browser): the edit is gone and
    // the layer is standard.
    Script s = Script().tap(JOY_DOWN, 5).tap(JOY_RIGHT).tap(JOY_DOWN).tap(JOY_RIGHT);
    visit(s.tap(JOY_UP, 6).tap(JOY_X).tap(JOY_A).tap(JOY_SELECT));
    EXPECT_TRUE(paused_screens.empty());
    EXPECT_TRUE(shown(80, ROW_Y[1], "standard            ", layer_colour()));
    EXPECT_EQ(std::memcmp(&button_mapping, &default_mapping, sizeof button_mapping), 0);
}

TEST_F(KeyMenuTest, SkinRowStepsThroughTheSkinsWithWrapAndReloads) {
    start_keyboard();
    ASSERT_EQ(skin_count(), 3);
    struct {
        int joy;
        const char* skin;
    } steps[] = {
        {JOY_RIGHT, "sunlight"}, {JOY_LEFT, "default"}, {JOY_RIGHT, "sunlight"}, {JOY_RIGHT, "zz-flat"},
        {JOY_RIGHT, "default"},  {JOY_LEFT, "zz-flat"}, {JOY_B, "sunlight"},
    };
    bool first = true;
    for (const auto& st : steps) {
        SCOPED_TRACE(st.skin);
        Script s = first ? Script().tap(JOY_DOWN, 4) : Script();
        first = false;
        visit(s.tap(st.joy).tap(JOY_A));
        EXPECT_EQ(std::string(skin_name(current_skin())), std::string(st.skin) + "/");
        EXPECT_TRUE(shown(80, ROW_Y[0], st.skin, selected_colour()));
        // The keyboard now draws the new skin's pictures.
        place_keyboard(0, 0);
        draw_keyboard(0);
        SDL_Surface* base = IMG_Load((std::string("graphics/") + st.skin + "/keys1.png").c_str());
        ASSERT_NE(base, nullptr);
        const uint8_t* p = static_cast<uint8_t*>(base->pixels) + 25 * base->pitch + 25 * base->format->BytesPerPixel;
        Uint32 v = 0;
        std::memcpy(&v, p, base->format->BytesPerPixel);
        Uint8 r, g, b;
        SDL_GetRGB(v, base->format, &r, &g, &b);
        SDL_FreeSurface(base);
        const uint16_t got =
            reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(screen_surface->pixels) + (90 + 25) * screen_surface->pitch)[170 + 25];
        EXPECT_EQ(got, map_rgb(r, g, b));
    }
}

// A skin with a picture missing is not taken: the menu says so and goes
// on, and the keyboard keeps the skin and pictures it had.
TEST_F(KeyMenuTest, ASkinThatCannotBeLoadedIsNotTaken) {
    ASSERT_TRUE(write_flat_skin(dir, "broken", "keys3_t.png"));  // sorted first
    start_keyboard();
    ASSERT_EQ(std::string(skin_name(current_skin())), "default/");
    fill_screen(0);
    place_keyboard(0, 0);
    draw_keyboard(0);
    const std::vector<uint16_t> before = screen_copy();
    visit(Script().tap(JOY_DOWN, 4).tap(JOY_LEFT).tap(JOY_A));
    ASSERT_EQ(paused_screens.size(), 1u);
    EXPECT_TRUE(shown(180, 80, "Can't load file !", map_rgb(255, 0, 0), &paused_screens[0]));
    EXPECT_EQ(std::string(skin_name(current_skin())), "default/");
    EXPECT_TRUE(shown(80, ROW_Y[0], "default", selected_colour()));
    // The keyboard draws the pictures it drew before.
    fill_screen(0);
    place_keyboard(0, 0);
    draw_keyboard(0);
    EXPECT_TRUE(screen_copy() == before);
    // The next skin after it still loads.
    visit(Script().tap(JOY_RIGHT).tap(JOY_A));
    EXPECT_EQ(std::string(skin_name(current_skin())), "sunlight/");
}

}  // namespace
