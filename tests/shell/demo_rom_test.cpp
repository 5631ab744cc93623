// The demo ROM on the whole machine: its screen, keys, ON key, faults,
// screenshots and snapshot continuation.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cpu/cpu.h"
#include "hw/memory.h"
#include "hw/snapshot.h"
#include "hw/tick.h"
#include "input/keys.h"
#include "support/demo_machine.h"
#include "ui/settings.h"
#include "video/lcd.h"
#include "video/screenshot.h"

namespace fs = std::filesystem;

namespace {

using DemoRom = DemoMachine;

TEST_F(DemoRom, BootsAndShowsItsScreen) {
    run_frames(8);
    EXPECT_EQ(menu_openings, 1);
    EXPECT_EQ(text_at(LINE_TITLE, 0, 30), "        GRAPHITE DEMO");
    EXPECT_EQ(text_at(LINE_TIMER, 2, 5), "TIMER");
    EXPECT_EQ(text_at(LINE_KEY, 0, 30), "  KEY     NONE");
    EXPECT_EQ(text_at(LINE_LAST, 0, 30), "  LAST    NONE");
    EXPECT_EQ(text_at(LINE_ON, 0, 30), "  ON KEY  UP");
    EXPECT_EQ(text_at(LINE_FAULTS, 0, 30), "  FAULTS  00000");

    // The timer interrupt keeps counting: about one period of 79 ticks in
    // every 48-tick display frame and a half, fewer where a level 1
    // request of the same tick replaces it.
    int before = timer_value();
    run_frames(33);  // 1584 ticks
    int advanced = timer_value() - before;
    EXPECT_GE(advanced, 10);
    EXPECT_LE(advanced, 21);
}

TEST_F(DemoRom, ScreenshotShowsTheCalculatorScreen) {
    settings.ti92_render_mode = 0;
    run_frames(2);
    screenshot_countdown = 10;
    run_frames(9);
    EXPECT_FALSE(fs::exists("scr/screenshot_0.png"));
    run_frames(1);
    ASSERT_TRUE(fs::exists("scr/screenshot_0.png"));

    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&img, "scr/screenshot_0.png"));
    ASSERT_EQ(img.width, 320u);
    ASSERT_EQ(img.height, 240u);
    img.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(img));
    ASSERT_TRUE(png_image_finish_read(&img, nullptr, rgb.data(), 0, nullptr));
    // The screen of the frame just drawn: the plane, 1:1 at (40, 56).
    int dark = 0;
    for (int y = 0; y < LCD_HEIGHT; y++)
        for (int x = 0; x < LCD_WIDTH; x++) {
            const uint8_t* p = &rgb[((56 + y) * 320 + 40 + x) * 3];
            bool on = lcd_plane[y * LCD_WIDTH + x] != 0;
            dark += on;
            ASSERT_EQ(p[0], on ? 0 : 176) << x << "," << y;
        }
    EXPECT_GT(dark, 100);
}

struct KeyCase {
    int key;           // TiKey id pressed through the key matrix
    const char* text;  // the last key pressed: row,column and name
    const char* held = nullptr;  // the KEY line while it is held, when not the same
};
const KeyCase key_cases[] = {
    {140, "9,6 ENTER1"}, {142, "8,1 ESCAPE"}, {83, "4,7 SPACE"},     {139, "8,7 BACKSPACE"},
    {146, "0,2 UP"},     {145, "0,0 DOWN"},   {144, "0,3 LEFT"},     {147, "0,1 RIGHT"},
    {148, "6,3 F1"},     {155, "1,3 F8"},     {133, "0,7 2ND"},      {132, "0,6 DIAMOND"},
    {143, "7,1 APPS"},   {26, "9,5 A"},       {51, "1,6 Z"},         {52, "9,2 0"},
    {61, "3,0 9"},
    // A capital presses SHIFT (row 0) with the letter: the scan finds both
    // and the later row is the last pressed; the first row is shown held,
    // marked as one of several.
    {16, "9,4 Q", "0,5 SHIFT+"},
};

TEST_F(DemoRom, ShowsTheKeyHeldAndTheLastKeyPressed) {
    run_frames(4);
    for (const KeyCase& k : key_cases) {
        SCOPED_TRACE(k.text);
        set_key(k.key, 1);
        run_frames(2);
        EXPECT_EQ(text_at(LINE_KEY, COL_VALUE, 20), k.held ? k.held : k.text) << "held";
        EXPECT_EQ(text_at(LINE_LAST, COL_VALUE, 20), k.text) << "last pressed";
        set_key(k.key, 0);
        run_frames(2);
        EXPECT_EQ(text_at(LINE_KEY, COL_VALUE, 20), "NONE") << "nothing held after the release";
        EXPECT_EQ(text_at(LINE_LAST, COL_VALUE, 20), k.text) << "the last key stays";
    }
    EXPECT_EQ(text_at(LINE_FAULTS, COL_VALUE, 5), "00000");
}

TEST_F(DemoRom, OnKeyReachesItThroughItsOwnInterrupt) {
    run_frames(4);
    set_key(131, 1);  // ON
    run_frames(2);
    EXPECT_EQ(text_at(LINE_ON, COL_VALUE, 4), "DOWN");
    EXPECT_EQ(text_at(LINE_KEY, COL_VALUE, 20), "ON");
    EXPECT_EQ(text_at(LINE_LAST, COL_VALUE, 20), "ON");
    set_key(131, 0);
    run_frames(2);
    EXPECT_EQ(text_at(LINE_ON, COL_VALUE, 4), "UP");
    EXPECT_EQ(text_at(LINE_KEY, COL_VALUE, 20), "NONE");
    EXPECT_EQ(text_at(LINE_LAST, COL_VALUE, 20), "ON");
}

TEST_F(DemoRom, UnexpectedExceptionsAreCountedAndSurvived) {
    run_frames(4);
    // Point the timer's vector in RAM at an ILLEGAL instruction: every timer
    // interrupt now ends in the illegal-instruction handler.
    ram[0x100] = 0x4A;
    ram[0x101] = 0xFC;
    const uint32_t vector = 0x74;  // level 5 autovector
    ram[vector] = 0, ram[vector + 1] = 0, ram[vector + 2] = 0x01, ram[vector + 3] = 0x00;
    run_frames(2);  // the count shown may trail the last interrupt taken
    const int timer = timer_value();
    run_frames(20);
    EXPECT_GT(std::stoi(text_at(LINE_FAULTS, COL_VALUE, 5)), 3);
    EXPECT_EQ(timer_value(), timer) << "the timer no longer reaches its handler";
    EXPECT_EQ(text_at(LINE_TITLE, 0, 30), "        GRAPHITE DEMO");
    set_key(140, 1);
    run_frames(2);
    EXPECT_EQ(text_at(LINE_KEY, COL_VALUE, 20), "9,6 ENTER1") << "the keyboard still works";
}

// The tick phase and the display's sample position are not part of a
// snapshot; a run stopped at a display frame boundary has them the same
// whenever it is stopped there, which is what makes the two runs compare.
struct Phase {
    int tick_count;
    int32_t tick_counter;
};
Phase phase_now() { return {tick_count, tick_counter}; }
void restore_phase(const Phase& p) {
    tick_count = p.tick_count;
    tick_counter = p.tick_counter;
}

TEST_F(DemoRom, SnapshotContinuesExactlyAsTheUninterruptedRun) {
    run_frames(6);
    set_key(148, 1);  // F1, shown from here on
    run_frames(2);
    set_key(148, 0);
    run_frames(1);

    const std::string snap = dir + "/save/snap.stz";
    const Phase at_save = phase_now();
    const uint64_t frames_at_save = lcd_frames_total;
    ASSERT_EQ(state_save(snap.c_str()), 0);

    set_key(26, 1);  // a, pressed and released in both runs alike
    run_frames(3);
    set_key(26, 0);
    run_frames(5);
    std::vector<uint8_t> straight(lcd_plane, lcd_plane + LCD_PLANE_SIZE);
    const int timer_straight = timer_value();
    ASSERT_EQ(text_at(LINE_LAST, COL_VALUE, 20), "9,5 A");

    // Scribble over the machine, then go back.
    set_key(142, 1);
    run_frames(3);
    set_key(142, 0);
    run_frames(1);
    ASSERT_EQ(text_at(LINE_LAST, COL_VALUE, 20), "8,1 ESCAPE");
    ASSERT_EQ(state_load(snap.c_str()), 0);
    restore_phase(at_save);
    lcd_frames_total = frames_at_save;
    EXPECT_EQ(text_at(LINE_LAST, COL_VALUE, 20), "8,1 ESCAPE") << "the plane is no part of a snapshot";

    set_key(26, 1);
    run_frames(3);
    set_key(26, 0);
    run_frames(5);
    EXPECT_EQ(timer_value(), timer_straight);
    EXPECT_EQ(text_at(LINE_LAST, COL_VALUE, 20), "9,5 A");
    EXPECT_TRUE(std::equal(straight.begin(), straight.end(), lcd_plane)) << "LCD plane differs";
}

}  // namespace
