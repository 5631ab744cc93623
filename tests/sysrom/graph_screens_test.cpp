// The system ROM's graph screens through the headless runner: the pictures
// of three graphs against golden shots beside this test (240x128 PBM), no
// line across a pole, the trace's readings, the table's rows, the Y= editor,
// the window and its zooms, ON breaking a plot, and the keys that switch
// screens. The text is read back by the system's own fonts; on the graph
// screen rows 2-14 hold the picture and are not read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "headless/headless.h"
#include "hw/machine.h"
#include "hw/memory.h"
#include "hw/tick.h"
#include "hw/keyboard.h"
#include "cpu/cpu.h"
#include "input/keys.h"
#include "lcd-text-read.h"
#include "support/child_process.h"
#include "support/test_support.h"
#include "sysrom_support.h"

namespace fs = std::filesystem;

namespace {

using namespace sysrom;

const fs::path GOLDEN = fs::path(GRAPHITE_TESTS_DIR) / "sysrom" / "golden";

// The picture's place on the LCD (rom/system/graph/plot.h, graph.c).
constexpr int PLOT_TOP = 16, PLOT_COLS = 239, PLOT_ROWS = 103;

// A binary PBM (P4): rows of bytes, 1 = dark, leftmost pixel in bit 7.
std::vector<uint8_t> read_pbm(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int w = 0, h = 0;
    in >> magic >> w >> h;
    in.get();
    if (magic != "P4" || w != SCREEN_W || h != SCREEN_H) return {};
    std::vector<uint8_t> packed(SCREEN_W / 8 * SCREEN_H);
    in.read(reinterpret_cast<char*>(packed.data()), static_cast<std::streamsize>(packed.size()));
    if (!in) return {};
    std::vector<uint8_t> dark(SCREEN_W * SCREEN_H);
    for (size_t i = 0; i < dark.size(); i++) dark[i] = packed[i / 8] >> (7 - i % 8) & 1;
    return dark;
}

void write_pbm(const fs::path& path, const std::vector<uint8_t>& dark) {
    std::ofstream out(path, std::ios::binary);
    out << "P4\n" << SCREEN_W << " " << SCREEN_H << "\n";
    std::vector<uint8_t> packed(SCREEN_W / 8 * SCREEN_H);
    for (size_t i = 0; i < dark.size(); i++)
        if (dark[i]) packed[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
    out.write(reinterpret_cast<const char*>(packed.data()), static_cast<std::streamsize>(packed.size()));
}

bool dark_at(const std::vector<uint8_t>& dark, int col, int row) { return dark[(PLOT_TOP + row) * SCREEN_W + col]; }

class GraphScreens : public testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(SYSTEM_ROM)) GTEST_SKIP() << "no system ROM (the m68k cross compiler is missing)";
        enter_rom_dir({"dev", "save", "scr", "92"});
    }

    // The picture after pressing `keys` (key names) and `ticks` more.
    std::vector<uint8_t> shoot(const std::string& keys, int ticks = 3072, bool fresh = true, bool save = false) {
        HeadlessRun run;
        run.fresh = fresh;
        run.save = save;
        run.ticks = ticks;
        run_headless(keys, run);
        std::vector<uint8_t> dark = dark_pixels("shot.png");
        if (dark.empty()) {
            ADD_FAILURE() << "no LCD picture";
            dark.assign(SCREEN_W * SCREEN_H, 0);
        }
        return dark;
    }

    // The text rows; with `graph`, rows 2-14 (the picture) are left empty.
    // With `drawing`, the status line may be caught half redrawn (its
    // progress mark changes while the graph is drawn) and is not checked.
    static std::vector<std::string> text(const std::vector<uint8_t>& dark, bool graph, bool marks = false,
                                         bool drawing = false) {
        LcdText t = lcd_text_read(dark.data(), marks);
        EXPECT_TRUE(t.framed);
        uint32_t text_rows = graph ? (1u << STATUS_ROW | 1u << MENU_ROW | 1u << ENTRY_ROW) : 0xFFFFu;
        if (drawing) text_rows &= ~(1u << STATUS_ROW);
        EXPECT_EQ(t.fault_rows & text_rows, 0u) << "cells unread in the text rows";
        if (graph)
            for (int r = HISTORY_FIRST; r <= HISTORY_LAST; r++) t.lines[r].clear();
        return t.lines;
    }
    std::vector<std::string> screen(const std::string& keys, int ticks = 3072, bool marks = false) {
        return text(shoot(keys, ticks), false, marks);
    }
    std::vector<std::string> graph(const std::string& keys, int ticks = 3072) { return text(shoot(keys, ticks), true); }
};

// --- Pictures ------------------------------------------------------------------

// Golden shots, looked at when they were made; GRAPHITE_GOLDEN_WRITE=1 makes
// them again from this build (then look at them again).
TEST_F(GraphScreens, GraphsMatchTheirGoldenShots) {
    struct Case {
        const char* file;
        const char* keys;
    } cases[] = {
        {"x2-zoomstd.pbm", "Y= x POWER 2 ENTER1 GRAPH"},
        {"sin-zoomtrig.pbm", "Y= SIN x ) ENTER1 GRAPH F5"},
        {"inverse-zoomstd.pbm", "Y= 1 / x ENTER1 GRAPH"},
    };
    const bool write = std::getenv("GRAPHITE_GOLDEN_WRITE") != nullptr;
    for (const Case& c : cases) {
        const std::vector<uint8_t> dark = shoot(c.keys, 4096);
        text(dark, true);
        if (write) {
            write_pbm(GOLDEN / c.file, dark);
            continue;
        }
        const std::vector<uint8_t> golden = read_pbm(GOLDEN / c.file);
        ASSERT_FALSE(golden.empty()) << "no golden shot " << (GOLDEN / c.file);
        int differ = 0, first = -1;
        for (size_t i = 0; i < dark.size(); i++)
            if (dark[i] != golden[i]) {
                differ++;
                if (first < 0) first = static_cast<int>(i);
            }
        if (differ) write_pbm(std::string("actual-") + c.file, dark);
        EXPECT_EQ(differ, 0) << c.file << ": first at x " << first % SCREEN_W << ", y " << first / SCREEN_W;
    }
}

// A line the plotter does not take (more numbers than it keeps) is drawn
// by calc_eval at every column, to the same picture as its short form.
TEST_F(GraphScreens, LongLineDrawnByTheArithmetic) {
    std::string sum;
    for (int i = 0; i < 40; i++) sum += ". 1 + ";  // 4, as forty numbers
    const std::vector<uint8_t> slow = shoot("Y= " + sum + "x / 4 ENTER1 GRAPH", 40 * 1024);
    EXPECT_FALSE(has(text(slow, true)[STATUS_ROW], "BUSY"));
    const std::vector<uint8_t> fast = shoot("Y= 4 + x / 4 ENTER1 GRAPH", 4096);
    int differ = 0, dark = 0;
    for (int row = 0; row < PLOT_ROWS; row++)
        for (int col = 0; col < PLOT_COLS; col++) {
            differ += dark_at(slow, col, row) != dark_at(fast, col, row);
            dark += dark_at(slow, col, row);
        }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(dark, 239 + 103) << "the line beside the axes";
}

// A pole is a break: no pixel column (but the y axis's) holds a run of dark
// pixels from the upper part of the picture through the lower, as the line
// from one side of a pole to the other would.
TEST_F(GraphScreens, NoLineAcrossAPole) {
    struct Case {
        const char* keys;
        int poles;  // columns with a steep run there, at least, for the curve's own steep parts
    } cases[] = {
        {"Y= 1 / x ENTER1 GRAPH", 2},
        {"Y= TAN x ) ENTER1 GRAPH", 6},
        {"Y= 1 / ( x - 2 ) ENTER1 GRAPH", 2},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> dark = shoot(c.keys, 4096);
        int steep = 0;
        for (int col = 0; col < PLOT_COLS; col++) {
            if (col == PLOT_COLS / 2) continue;  // the y axis
            int run = 0, longest = 0, top = 0, best_top = 0;
            for (int row = 0; row < PLOT_ROWS; row++) {
                if (dark_at(dark, col, row)) {
                    if (run++ == 0) top = row;
                    if (run > longest) longest = run, best_top = top;
                } else {
                    run = 0;
                }
            }
            const bool across = best_top < PLOT_ROWS / 2 - 10 && best_top + longest > PLOT_ROWS / 2 + 10;
            EXPECT_FALSE(across) << c.keys << ": column " << col << " rows " << best_top << "-" << best_top + longest;
            steep += longest >= 10;
        }
        EXPECT_GE(steep, c.poles) << c.keys << ": the curve runs up to the edges beside its poles";
    }
}

// --- Trace ----------------------------------------------------------------------

TEST_F(GraphScreens, TraceReadings) {
    const std::string two = "Y= x POWER 2 ENTER1 SIN x ) ENTER1 GRAPH F1 ";
    // The function's name, then x and y in columns of their own.
    auto bottom = [](const std::string& name, const std::string& x, const std::string& y) {
        std::string line = name + " x:" + x;
        size_t width = 0;
        for (unsigned char ch : line) width += (ch & 0xC0) != 0x80;
        return line + std::string(20 - width, ' ') + "y:" + y;
    };
    struct Case {
        const char* keys;
        std::string bottom;
    } cases[] = {
        {"", bottom("y1", "0.", "0.")},
        {"RIGHT RIGHT", bottom("y1", "0.168067226891", "0.0282465927548")},
        {"LEFT", bottom("y1", "\u207b0.08403361345", "0.00706164818869")},
        {"DOWN RIGHT", bottom("y2", "0.084033613445", "0.0839347457242")},
        {"DOWN DOWN", bottom("y1", "0.", "0.")},
        {"UP", bottom("y2", "0.", "0.")},
        {"1 . 5 ENTER1", bottom("y1", "1.5", "2.25")},
        {"(-) 3 ENTER1 DOWN", bottom("y2", "\u207b3.", "\u207b0.14112000806")},
        // at the window's edges the cursor stops
        {"(-) 1 0 ENTER1 LEFT", bottom("y1", "\u207b10.", "100.")},
        {"1 0 ENTER1 RIGHT", bottom("y1", "10.", "100.")},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> lines = graph(two + c.keys);
        EXPECT_EQ(lines[ENTRY_ROW], c.bottom) << c.keys;
    }
    // A typed x outside the window is refused, the line left for mending.
    std::vector<std::string> lines = graph(two + "2 0 ENTER1");
    EXPECT_TRUE(has(lines[STATUS_ROW], "OUTSIDE THE WINDOW")) << lines[STATUS_ROW];
    EXPECT_EQ(lines[ENTRY_ROW].substr(0, 4), "x=20");
}

// ZoomIn about the trace cursor keeps it in the middle of the new window.
TEST_F(GraphScreens, ZoomAboutTheTraceCursor) {
    std::vector<std::string> lines = screen("Y= x ENTER1 GRAPH F1 2 ENTER1 F3 WINDOW", 6144);
    EXPECT_EQ(lines[2], "xmin=\u207b0.5");
    EXPECT_EQ(lines[3], "xmax=4.5");
    EXPECT_EQ(lines[5], "ymin=\u207b0.5");
    EXPECT_EQ(lines[6], "ymax=4.5");
}

// --- Window ---------------------------------------------------------------------

TEST_F(GraphScreens, WindowValuesAndZooms) {
    struct Case {
        const char* keys;
        std::vector<std::string> rows;  // rows 2-7
    } cases[] = {
        {"", {"xmin=\u207b10.", "xmax=10.", "xscl=1.", "ymin=\u207b10.", "ymax=10.", "yscl=1."}},
        {"F3", {"xmin=\u207b2.5", "xmax=2.5", "xscl=1.", "ymin=\u207b2.5", "ymax=2.5", "yscl=1."}},
        {"F4", {"xmin=\u207b40.", "xmax=40.", "xscl=1.", "ymin=\u207b40.", "ymax=40.", "yscl=1."}},
        {"F5", {"xmin=\u207b15.5770635741", "xmax=15.5770635741", "xscl=1.57079632679", "ymin=\u207b4.", "ymax=4.",
                "yscl=0.5"}},
        {"F5 F2", {"xmin=\u207b10.", "xmax=10.", "xscl=1.", "ymin=\u207b10.", "ymax=10.", "yscl=1."}},
        {"(-) 2 PI ENTER1", {"xmin=\u207b6.28318530718", "xmax=10.", "xscl=1.", "ymin=\u207b10.", "ymax=10.", "yscl=1."}},
        {"DOWN DOWN DOWN DOWN 5 0 ENTER1", {"xmin=\u207b10.", "xmax=10.", "xscl=1.", "ymin=\u207b10.", "ymax=50.", "yscl=1."}},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> lines = screen(std::string("WINDOW ") + c.keys);
        for (int r = 0; r < 6; r++) EXPECT_EQ(lines[2 + r], c.rows[r]) << c.keys;
    }
    // A range the wrong way round or a negative scale is refused, and the
    // line stays for mending; a syntax error too.
    struct Refused {
        const char* keys;
        const char* message;
    } refused[] = {
        {"2 0 ENTER1", "MIN NOT BELOW MAX"},
        {"DOWN DOWN (-) 1 ENTER1", "SCALE BELOW 0"},
        {"1 + ENTER1", "SYNTAX ERROR"},
    };
    for (const Refused& r : refused) {
        const std::vector<std::string> lines = screen(std::string("WINDOW ") + r.keys);
        EXPECT_TRUE(has(lines[STATUS_ROW], r.message)) << r.keys << ": " << lines[STATUS_ROW];
        EXPECT_EQ(lines[2], "xmin=\u207b10.") << r.keys;
        EXPECT_FALSE(lines[ENTRY_ROW].empty()) << r.keys;
    }
}

// --- Y= --------------------------------------------------------------------------

TEST_F(GraphScreens, FunctionEditor) {
    struct Case {
        const char* keys;
        std::vector<std::string> rows;  // rows 2-4, with inverted text marked
        const char* entry;
    } cases[] = {
        {"", {" [y1=]", " y2=", " y3="}, ""},
        {"x POWER 2 ENTER1", {"\u2713y1=x^2", " [y2=]", " y3="}, ""},
        {"x POWER 2 ENTER1 UP F2", {" [y1=]x^2", " y2=", " y3="}, ""},
        {"x POWER 2 ENTER1 UP F2 F2", {"\u2713[y1=]x^2", " y2=", " y3="}, ""},
        {"x POWER 2 ENTER1 UP F3", {" [y1=]", " y2=", " y3="}, ""},
        {"x POWER 2 ENTER1 UP CLEAR", {" [y1=]", " y2=", " y3="}, ""},
        {"x POWER 2 ENTER1 UP ENTER1", {"\u2713[y1=]x^2", " y2=", " y3="}, "y1=x^2"},
        {"x POWER 2 ENTER1 UP ENTER1 + 1 ENTER1", {"\u2713y1=x^2+1", " [y2=]", " y3="}, ""},
        {"x POWER 2 ENTER1 UP 3 ENTER1", {"\u2713y1=3", " [y2=]", " y3="}, ""},
        {"x POWER 2 ENTER1 UP 3 ESCAPE", {"\u2713[y1=]x^2", " y2=", " y3="}, ""},
        {"DOWN DOWN SIN x ) ENTER1", {" y1=", " y2=", "\u2713y3=sin(x)"}, ""},
        {"x + ENTER1", {" [y1=]", " y2=", " y3="}, "y1=x+"},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> lines = screen(std::string("Y= ") + c.keys, 512, true);
        for (int r = 0; r < 3; r++) EXPECT_EQ(lines[2 + r], c.rows[r]) << c.keys;
        // the entry line's cursor blinks: compare without it
        std::string entry = lines[ENTRY_ROW];
        EXPECT_EQ(entry.substr(0, std::string(c.entry).size()), c.entry) << c.keys << ": " << entry;
    }
    EXPECT_TRUE(has(screen("Y= x + ENTER1")[STATUS_ROW], "SYNTAX ERROR"));
    // A function is kept up to 160 characters; a longer one stays in the line.
    std::string keys = "Y= ";
    for (int i = 0; i < 80; i++) keys += "x + ";
    std::vector<std::string> lines = screen(keys + "1 ENTER1", 512);
    EXPECT_TRUE(has(lines[STATUS_ROW], "TOO LONG")) << lines[STATUS_ROW];
    EXPECT_EQ(lines[2], " y1=");
    lines = screen(keys.substr(0, keys.size() - 2) + "ENTER1", 512);  // "x+" 79 times and x: 159
    EXPECT_EQ(lines[2], "\u2713y1=" + std::string("x+x+x+x+x+x+x+x+x+x+x+x+x+x+x+x+x+x") + "\u25b8");
}

// The functions and the window are kept with the variables, in the memory
// file.
TEST_F(GraphScreens, FunctionsAndWindowKept) {
    shoot("Y= x POWER 2 ENTER1 WINDOW F3", 256, true, true);
    ASSERT_TRUE(fs::exists("ti92.mem"));
    std::vector<std::string> lines = text(shoot("Y=", 256, false), false);
    EXPECT_EQ(lines[2], "\u2713y1=x^2");
    lines = text(shoot("WINDOW", 256, false), false);
    EXPECT_EQ(lines[2], "xmin=\u207b2.5");
}

// --- Table -----------------------------------------------------------------------

TEST_F(GraphScreens, TableRows) {
    const std::string fns = "Y= x POWER 2 ENTER1 1 / x ENTER1 TABLE ";
    struct Case {
        const char* keys;
        std::vector<std::string> rows;  // the head and the first three rows
        const char* bottom;
    } cases[] = {
        {"", {"x         y1        y2", "0.        0.        undef", "1.        1.        1.", "2.        4.        0.5"},
         "x=0."},
        {"RIGHT RIGHT DOWN DOWN", {"x         y1        y2", "0.        0.        undef", "1.        1.        1.",
                                    "2.        4.        0.5"}, "y2=0.5"},
        {"F1 (-) 1 ENTER1", {"x         y1        y2", "\u207b1.       1.        \u207b1.", "0.        0.        undef",
                             "1.        1.        1."}, "x=\u207b1."},
        {"F2 . 2 5 ENTER1",
         {"x         y1        y2", "0.        0.        undef", "0.25      0.0625    4.", "0.5       0.25      2."}, "x=0."},
        {"F2 3 ENTER1 RIGHT RIGHT DOWN DOWN",
         {"x         y1        y2", "0.        0.        undef", "3.        9.        0.3333333", "6.        36.       0.1666667"},
         "y2=0.166666666667"},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> lines = screen(fns + c.keys, 4096);
        for (int r = 0; r < 4; r++) EXPECT_EQ(lines[2 + r], c.rows[r]) << c.keys;
        EXPECT_EQ(lines[ENTRY_ROW], c.bottom) << c.keys;
    }
    // TBL_SET opens the table with its start being typed.
    std::vector<std::string> setup = screen(fns.substr(0, fns.size() - 6) + "TBL_SET", 4096);
    EXPECT_EQ(setup[ENTRY_ROW].substr(0, 9), "tblStart=");
    setup = screen(fns.substr(0, fns.size() - 6) + "TBL_SET 5 ENTER1", 4096);
    EXPECT_EQ(setup[3], "5.        25.       0.2");
    // Scrolling: past the last row the table moves on by one row, and back.
    std::string downs;
    for (int i = 0; i < 14; i++) downs += "DOWN ";
    std::vector<std::string> lines = screen(fns + downs, 6144);
    EXPECT_EQ(lines[3].substr(0, 2), "3.") << lines[3];
    EXPECT_EQ(lines[HISTORY_LAST], "14.       196.      0.0714286");
    EXPECT_EQ(lines[ENTRY_ROW], "x=14.");
    lines = screen(fns + "UP UP", 4096);
    EXPECT_EQ(lines[3], "\u207b2.       4.        \u207b0.5");
}

// --- Switching and breaking ----------------------------------------------------

TEST_F(GraphScreens, KeysSwitchScreens) {
    struct Case {
        const char* keys;
        const char* status;
        const char* menu;
    } cases[] = {
        {"Y=", "Y=", "F1 EDIT"},           {"WINDOW", "WINDOW", "F2 ZOOMSTD"}, {"GRAPH", "GRAPH", "F1 TRACE"},
        {"TABLE", "TABLE", "F1 START"},    {"Y= HOME", "EXACT", "F1 MODE"},    {"GRAPH WINDOW Y= TABLE", "TABLE", "F2 STEP"},
        {"APPS", "APPS", ""},              {"APPS 3", "WINDOW", "F2 ZOOMSTD"}, {"APPS DOWN ENTER1", "Y=", "F1 EDIT"},
        {"Y= APPS ESCAPE", "Y=", "F1 EDIT"}, {"TABLE APPS 1", "EXACT", "F1 MODE"}, {"TBL_SET", "TABLE", "F1 START"},
        {"Y= VAR_LINK", "VAR-LINK", "F1 SEND"}, {"Y= VAR_LINK ESCAPE", "Y=", "F1 EDIT"},
        {"VAR_LINK GRAPH", "GRAPH", "F1 TRACE"},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> lines = text(shoot(c.keys, 1024), has(c.keys, "GRAPH") && !has(c.keys, "TABLE"));
        EXPECT_TRUE(has(lines[STATUS_ROW], c.status)) << c.keys << ": " << lines[STATUS_ROW];
        if (*c.menu) {
            EXPECT_TRUE(has(lines[MENU_ROW], c.menu)) << c.keys << ": " << lines[MENU_ROW];
        } else {
            EXPECT_EQ(lines[MENU_ROW], "") << c.keys;
        }
    }
    // APPS lists the screens with the keys that open them.
    const std::vector<std::string> apps = screen("APPS", 256);
    const char* listed[] = {"1:Home              DIAMOND q", "2:Y= Editor         DIAMOND w",
                            "3:Window            DIAMOND e", "4:Graph             DIAMOND r",
                            "5:Table             DIAMOND y", "6:Table Setup       DIAMOND t",
                            "7:Var-Link          2ND -"};
    for (int i = 0; i < 7; i++) EXPECT_EQ(apps[2 + i], listed[i]);
    // The home screen comes back as it was left, its line and history kept.
    const std::vector<std::string> lines = screen("1 + 1 ENTER1 7 Y= x ENTER1 HOME", 512);
    EXPECT_TRUE(has(lines[HISTORY_LAST], "1+1")) << lines[HISTORY_LAST];
    EXPECT_EQ(lines[ENTRY_ROW].substr(0, 1), "7");
}

// While the graph is drawn the status line says so, with the columns done;
// ON breaks it, and the filling of a table.
TEST_F(GraphScreens, ProgressAndBreak) {
    std::vector<std::string> lines = text(shoot("Y= SIN x ) ENTER1 GRAPH", 512), true, false, true);
    EXPECT_TRUE(has(lines[STATUS_ROW], "BUSY")) << lines[STATUS_ROW];
    EXPECT_TRUE(has(lines[STATUS_ROW], "Y1 ")) << lines[STATUS_ROW];
    lines = text(shoot("Y= SIN x ) ENTER1 GRAPH ON", 1024), true);
    EXPECT_TRUE(has(lines[STATUS_ROW], "BREAK")) << lines[STATUS_ROW];
    EXPECT_FALSE(has(lines[STATUS_ROW], "BUSY")) << lines[STATUS_ROW];
    lines = text(shoot("Y= SIN x ) ENTER1 GRAPH", 4096), true);
    EXPECT_FALSE(has(lines[STATUS_ROW], "BUSY")) << lines[STATUS_ROW];
    lines = screen("Y= SIN x ) ENTER1 TABLE ON", 2048);
    EXPECT_TRUE(has(lines[STATUS_ROW], "BREAK")) << lines[STATUS_ROW];
    EXPECT_EQ(lines[HISTORY_LAST], "") << "the rows not reached stay empty";
    EXPECT_EQ(screen("Y= SIN x ) ENTER1 TABLE", 2048)[HISTORY_LAST], "11.       \u207b0.99999");
}

// Coming back to the graph with nothing changed shows the picture drawn
// before at once; a change to what it shows draws it again.
TEST_F(GraphScreens, ComingBackShowsTheSamePicture) {
    std::string wait;  // CLEAR does nothing on the graph: time for the drawing
    for (int i = 0; i < 20; i++) wait += "CLEAR ";
    const std::string drawn = "Y= SIN x ) ENTER1 GRAPH " + wait;
    const std::vector<uint8_t> first = shoot(drawn, 64);
    ASSERT_FALSE(has(text(first, true)[STATUS_ROW], "BUSY"));
    // Drawing the sine takes some 800 ticks; showing the screen again 100.
    const std::vector<uint8_t> again = shoot(drawn + "Y= GRAPH", 160);
    EXPECT_FALSE(has(text(again, true)[STATUS_ROW], "BUSY"));
    int differ = 0;
    for (int row = 0; row < PLOT_ROWS; row++)
        for (int col = 0; col < PLOT_COLS; col++) differ += dark_at(first, col, row) != dark_at(again, col, row);
    EXPECT_EQ(differ, 0) << "the same picture";
    for (const char* change : {"Y= UP ENTER1 + 1 ENTER1 GRAPH", "WINDOW F3 GRAPH", "HOME MODE F1 ENTER1 GRAPH"})
        EXPECT_TRUE(has(text(shoot(drawn + change, 160), true, false, true)[STATUS_ROW], "BUSY")) << change;
}

// lcd-text --graph reads the text rows of the graph screen and leaves the
// picture's rows empty; without it the picture's cells are no characters.
TEST_F(GraphScreens, LcdTextReadsTheGraphScreen) {
    GRAPHITE_SKIP_UNLESS_EXEC();
    shoot("Y= x POWER 2 ENTER1 GRAPH F1", 4096);
    auto lcd_text = [](std::vector<std::string> args) {
        ChildLaunch launch;
        launch.argv = {LCD_TEXT_EXE};
        launch.argv.insert(launch.argv.end(), args.begin(), args.end());
        return launch;
    };
    std::string out;
    EXPECT_EQ(run_child(lcd_text({"--graph", "shot.png"}), std::chrono::seconds(20), &out), 0);
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), static_cast<size_t>(SCREEN_ROWS));
    EXPECT_TRUE(has(lines[STATUS_ROW], "GRAPH"));
    for (int r = HISTORY_FIRST; r <= HISTORY_LAST; r++) EXPECT_EQ(lines[r], "") << r;
    EXPECT_EQ(lines[ENTRY_ROW].substr(0, 8), "y1 x:0. ");
    EXPECT_EQ(run_child(lcd_text({"shot.png"}), std::chrono::seconds(20)), 1);
}

// In this process: the functions survive the processor's reset ("Reset
// TI-92") as the rest of the kept area does, and a change to their text
// behind the system's back breaks the area's sum, so that the reset finds it
// untrustworthy and starts it empty.
TEST_F(GraphScreens, FunctionsInTheKeptAreasSum) {
    BootOptions options;
    options.rom = "ti92.rom";
    options.link_device = false;
    options.memory = MemoryFileUse::FRESH;
    ASSERT_TRUE(machine_boot(options).ok());
    const HwFrameHooks hooks = hw_frame_hooks;
    hw_frame_hooks = {[] { return 0; }, [] {}, [] { return true; }};
    hw_set_pacing(false);
    auto press = [](const char* name) {
        for (int k = 0; k < TI_KEY_COUNT; k++)
            if (std::string(ti_keys[k].name) == name) {
                set_key(k, 1);
                machine_run(32);
                set_key(k, 0);
                machine_run(32);
                return;
            }
        ADD_FAILURE() << "no key " << name;
    };
    auto lines = [] {
        const uint32_t offset = (static_cast<uint32_t>(mem_read8(0x600010)) << 8 | mem_read8(0x600011)) * 8;
        std::vector<uint8_t> dark(SCREEN_W * SCREEN_H);
        for (int y = 0; y < SCREEN_H; y++)
            for (int x = 0; x < SCREEN_W; x++)
                dark[y * SCREEN_W + x] = ram[(offset + y * (SCREEN_W / 8) + x / 8) % MACHINE_RAM_BYTES] >> (7 - x % 8) & 1;
        return text(dark, false);
    };
    machine_run(256);
    for (const char* k : {"Y=", "q", "POWER", "2", "ENTER1", "HOME", "Y="}) press(k);
    machine_run(256);
    ASSERT_EQ(lines()[2], "\u2713y1=q^2");
    cpu_reset();
    machine_run(256);
    press("Y=");
    machine_run(256);
    EXPECT_EQ(lines()[2], "\u2713y1=q^2") << "kept across the reset";
    // the function's text in the kept area, changed there
    uint32_t at = 0;
    for (uint32_t a = 0x4000; a + 3 < 0x10000 && !at; a++)
        if (ram[a] == 'q' && ram[a + 1] == '^' && ram[a + 2] == '2') at = a;
    ASSERT_NE(at, 0u) << "the text is in the kept area";
    ram[at] = 'z';
    cpu_reset();
    machine_run(256);
    press("Y=");
    machine_run(256);
    EXPECT_EQ(lines()[2], " y1=") << "the sum found broken: the area starts empty";
    hw_frame_hooks = hooks;
    hw_set_pacing(true);
}

}  // namespace
