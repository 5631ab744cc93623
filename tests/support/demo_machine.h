// The whole machine, headless, booted through the real start-up path on the
// project's demo ROM, with a fake clock and the main menu stood in for. What
// the ROM draws is read back from the LCD plane with the ROM's own font.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// Where the demo ROM keeps its font, and where it writes its text: lines of
// 8 pixel rows, columns of 8 pixels.
constexpr long DEMO_FONT_OFFSET = 0x800;
constexpr int LINE_TITLE = 1, LINE_TIMER = 4, LINE_KEY = 6, LINE_LAST = 7, LINE_ON = 8, LINE_FAULTS = 10;
constexpr int COL_VALUE = 10;

// The demo's text in `len` cells from column `col` of text line `line` of
// a plane of 128 rows of 240 pixels (nonzero = dark), read with the ROM's
// 64-glyph font; trailing blanks dropped, '~' for a cell matching no glyph.
std::string demo_text(const uint8_t* plane, const std::vector<uint8_t>& font, int line, int col, int len);

class DemoMachine : public testing::Test {
protected:
    std::string dir;          // the test's own copy of the ready-to-run folder
    std::vector<uint8_t> font;  // 64 glyphs of 8 rows, from the ROM image
    static int menu_openings;

    // Copies build/run/ (without a memory file, settings, button mapping or
    // slots) into a fresh folder, makes it the working directory and boots
    // the machine.
    // Skips the test when the demo ROM was not built.
    void SetUp() override;
    void TearDown() override;

    // Runs the machine until n more display frames have been completed.
    static void run_frames(uint64_t n);

    // The text in `len` cells from column `col` of text line `line`, trailing
    // blanks dropped; '~' marks a cell that matches no glyph.
    std::string text_at(int line, int col, int len) const;

    int timer_value() const { return std::stoi(text_at(LINE_TIMER, COL_VALUE, 5)); }
};
