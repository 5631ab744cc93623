// The whole machine, headless, through the real start-up path, running the
// project's demo ROM: what it draws is read back from the LCD plane.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cpu/cpu.h"
#include "hw/memory.h"
#include "hw/snapshot.h"
#include "hw/tick.h"
#include "input/keys.h"
#include "shell/app.h"
#include "shell/platform.h"
#include "support/test_support.h"
#include "ui/settings.h"
#include "video/lcd.h"
#include "video/screenshot.h"

namespace fs = std::filesystem;

namespace {

// Where the demo ROM keeps its font, and where it writes its text: lines of
// 8 pixel rows, columns of 8 pixels.
constexpr long FONT_OFFSET = 0x800;
constexpr int LINE_TITLE = 1, LINE_TIMER = 4, LINE_KEY = 6, LINE_ON = 8, LINE_FAULTS = 10;
constexpr int COL_VALUE = 10;

uint32_t fake_ms;
uint32_t fake_ticks() { return fake_ms; }
// Sleeping only moves the fake clock on, so nothing waits for real time.
void fake_sleep(uint32_t us) { fake_ms += (us + 999) / 1000; }

// The main menu opens at the first tick after start-up and would wait for
// the user; here it returns to the calculator at once.
int menu_openings;
int menu_stand_in() {
    menu_openings++;
    return 1;
}

uint64_t frame_target;
uint64_t pass_budget;
bool enough_frames() {
    // The budget turns a machine that never reaches the frame into a
    // failure rather than a hang.
    return lcd_frames_total >= frame_target || --pass_budget == 0;
}

class DemoRom : public testing::Test {
protected:
    std::string dir;
    std::vector<uint8_t> font;  // 64 glyphs of 8 rows, from the ROM image

    void SetUp() override {
        const fs::path run = GRAPHITE_RUN_DIR;
        if (!fs::exists(run / "ti92.rom")) GTEST_SKIP() << "no demo ROM (m68k cross tools missing)";
        dir = make_temp_dir(std::string("demo_") + testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::copy(run, dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        fs::remove(fs::path(dir) / "ti92.mem");
        ASSERT_EQ(chdir(dir.c_str()), 0);

        std::ifstream rom(fs::path(dir) / "ti92.rom", std::ios::binary);
        rom.seekg(FONT_OFFSET);
        font.resize(64 * 8);
        rom.read(reinterpret_cast<char*>(font.data()), static_cast<std::streamsize>(font.size()));
        ASSERT_TRUE(rom.good());

        fake_ms = 1;
        platform.ticks_ms = fake_ticks;
        platform.sleep_us = fake_sleep;
        open_main_menu = menu_stand_in;
        settings_init();
        ASSERT_EQ(video_init(), 1);
        emulator_boot();
    }

    void TearDown() override {
        cpu_wait_hook = nullptr;
        platform_reset_hooks();
    }

    // Runs the machine until n more display frames have been completed.
    static void run_frames(uint64_t n) {
        frame_target = lcd_frames_total + n;
        pass_budget = 200'000'000;
        cpu_wait_hook = enough_frames;
        cpu_run();
        ASSERT_GE(lcd_frames_total, frame_target) << "the machine stopped producing display frames";
    }

    // The text in `len` cells from column `col` of text line `line`, read
    // from the plane with the ROM's own font; '~' marks a cell that matches
    // no glyph.
    std::string text_at(int line, int col, int len) const {
        std::string out;
        for (int c = col; c < col + len; c++) {
            uint8_t cell[8];
            for (int r = 0; r < 8; r++) {
                const uint8_t* px = lcd_plane + (line * 8 + r) * LCD_WIDTH + c * 8;
                uint8_t b = 0;
                for (int i = 0; i < 8; i++) b = static_cast<uint8_t>(b << 1 | (px[i] != 0));
                cell[r] = b;
            }
            char ch = '~';
            for (int g = 0; g < 64; g++)
                if (std::equal(cell, cell + 8, font.begin() + g * 8)) {
                    ch = static_cast<char>(0x20 + g);
                    break;
                }
            out += ch;
        }
        while (!out.empty() && out.back() == ' ') out.pop_back();
        return out;
    }

    int timer_value() const { return std::stoi(text_at(LINE_TIMER, COL_VALUE, 5)); }
};

TEST_F(DemoRom, BootsAndShowsItsScreen) {
    run_frames(8);
    EXPECT_EQ(menu_openings, 1);
    EXPECT_EQ(text_at(LINE_TITLE, 0, 30), "        GRAPHITE DEMO");
    EXPECT_EQ(text_at(LINE_TIMER, 2, 5), "TIMER");
    EXPECT_EQ(text_at(LINE_KEY, 0, 30), "  KEY     NONE");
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
    const char* text;  // what the demo shows: row,column and name
};
const KeyCase key_cases[] = {
    {140, "9,6 ENTER1"}, {142, "8,1 ESCAPE"}, {83, "4,7 SPACE"},     {139, "8,7 BACKSPACE"},
    {146, "0,2 UP"},     {145, "0,0 DOWN"},   {144, "0,3 LEFT"},     {147, "0,1 RIGHT"},
    {148, "6,3 F1"},     {155, "1,3 F8"},     {133, "0,7 2ND"},      {132, "0,6 DIAMOND"},
    {143, "7,1 APPS"},   {26, "9,5 A"},       {51, "1,6 Z"},         {52, "9,2 0"},
    {61, "3,0 9"},
    // A capital presses SHIFT (row 0) with the letter: the scan finds both
    // and the later row wins.
    {16, "9,4 Q"},
};

TEST_F(DemoRom, ShowsTheLastKeyPressed) {
    run_frames(4);
    for (const KeyCase& k : key_cases) {
        SCOPED_TRACE(k.text);
        set_key(k.key, 1);
        run_frames(2);
        EXPECT_EQ(text_at(LINE_KEY, COL_VALUE, 20), k.text);
        set_key(k.key, 0);
        run_frames(2);
        EXPECT_EQ(text_at(LINE_KEY, COL_VALUE, 20), k.text) << "stays after the release";
    }
    EXPECT_EQ(text_at(LINE_FAULTS, COL_VALUE, 5), "00000");
}

TEST_F(DemoRom, OnKeyReachesItThroughItsOwnInterrupt) {
    run_frames(4);
    set_key(131, 1);  // ON
    run_frames(2);
    EXPECT_EQ(text_at(LINE_ON, COL_VALUE, 4), "DOWN");
    EXPECT_EQ(text_at(LINE_KEY, COL_VALUE, 20), "ON");
    set_key(131, 0);
    run_frames(2);
    EXPECT_EQ(text_at(LINE_ON, COL_VALUE, 4), "UP");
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
    int32_t pending_irq_level;
};
Phase phase_now() { return {tick_count, tick_counter, pending_irq_level}; }
void restore_phase(const Phase& p) {
    tick_count = p.tick_count;
    tick_counter = p.tick_counter;
    pending_irq_level = p.pending_irq_level;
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
    ASSERT_EQ(text_at(LINE_KEY, COL_VALUE, 20), "9,5 A");

    // Scribble over the machine, then go back.
    set_key(142, 1);
    run_frames(3);
    set_key(142, 0);
    run_frames(1);
    ASSERT_EQ(text_at(LINE_KEY, COL_VALUE, 20), "8,1 ESCAPE");
    ASSERT_EQ(state_load(snap.c_str()), 0);
    restore_phase(at_save);
    lcd_frames_total = frames_at_save;
    EXPECT_EQ(text_at(LINE_KEY, COL_VALUE, 20), "8,1 ESCAPE") << "the plane is no part of a snapshot";

    set_key(26, 1);
    run_frames(3);
    set_key(26, 0);
    run_frames(5);
    EXPECT_EQ(timer_value(), timer_straight);
    EXPECT_EQ(text_at(LINE_KEY, COL_VALUE, 20), "9,5 A");
    EXPECT_TRUE(std::equal(straight.begin(), straight.end(), lcd_plane)) << "LCD plane differs";
}

}  // namespace
