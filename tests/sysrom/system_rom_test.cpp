// The system ROM: its font and key tables against the emulator's, and the
// home screen driven through the headless runner, its screen read back by
// the system's own fonts (lcd-text's reader): arithmetic, errors, editing,
// the history, modes, and variables kept in the memory file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "headless/headless.h"
#include "hw/machine.h"
#include "hw/memory.h"
#include "hw/snapshot.h"
#include "hw/tick.h"
#include "cpu/cpu.h"
#include "hw/keyboard.h"
#include "input/keys.h"
#include "lcd-text-read.h"
#include "link/link_fixture.h"
#include "support/child_process.h"
#include "support/test_support.h"
#include "sysrom_support.h"

extern "C" {
#include "keymap.h"
}

namespace fs = std::filesystem;

namespace {

using namespace sysrom;

const fs::path DEMO_ROM = fs::path(GRAPHITE_RUN_DIR) / "ti92.rom";

// --- Tables -------------------------------------------------------------------

// A large glyph as lcd-text compares it: rows 0-6 of six bits.
uint64_t large_key(int code, bool inverse) {
    uint64_t key = 0;
    for (int y = 0; y < FONT_LARGE_H - 1; y++) {
        unsigned row = font_large[code - FONT_LARGE_FIRST][y];
        key = key << 6 | (inverse ? ~row & 0x3F : row);
    }
    return key;
}

bool large_code_used(int code) {
    return (code >= 0x20 && code <= 0x7E) || (code >= 0x80 && code <= 0x90);
}

// Every character reads back as itself only: no glyph equals another, and
// none another's inverse (a cursor or a highlighted item).
TEST(SystemRomTables, EveryGlyphDiffersFromEveryOtherAndItsInverse) {
    std::set<uint64_t> seen;
    int count = 0;
    for (int code = FONT_LARGE_FIRST; code <= FONT_LARGE_LAST; code++) {
        if (!large_code_used(code)) continue;
        for (bool inverse : {false, true}) {
            EXPECT_TRUE(seen.insert(large_key(code, inverse)).second)
                << "large glyph 0x" << std::hex << code << (inverse ? " inverted" : "") << " is not unique";
            count++;
        }
    }
    EXPECT_EQ(count, 2 * (95 + 17));
    std::set<uint64_t> small;
    for (int i = 0; font_small_chars[i]; i++) {
        for (bool inverse : {false, true}) {
            uint64_t key = 0;
            for (int y = 0; y < FONT_SMALL_H; y++) key = key << 4 | (inverse ? ~font_small[i][y] & 0x0F : font_small[i][y]);
            EXPECT_TRUE(small.insert(key).second) << "small glyph '" << font_small_chars[i] << "' is not unique";
        }
    }
    // What the status line and the menu bars write.
    for (char c : std::string("0123456789/2NDDIAMONDSHIFTRADDEGEXACTAPPROXOVRBUSY") +
                      "Y=WINDOWGRAPHTABLEMODECLEAN UPEDITCHECKDELETETRACEZOOMSTDINOUTTRIGSTARTSTEP" +
                      "SYNTAX ERRORTOO LONGBREAKOUTSIDE THE WINDOWSCALE BELOW 0MIN NOT BELOW MAX")
        EXPECT_NE(std::string(font_small_chars).find(c), std::string::npos) << c;
}

// The ROM reads each key as the emulator's key table presses it: the same
// rows of the keyboard register, and for each key name its position and
// modifier give that key's code.
TEST(SystemRomTables, KeyMapAgreesWithTheKeyTable) {
    for (int r = 0; r < 10; r++)
        for (int c = 0; c < 8; c++) EXPECT_EQ(static_cast<int>(keymap_rows[r][c]), keyboard_rows[r][c]) << r << "," << c;
    std::set<std::pair<int, int>> from_table;
    for (int k = 0; k < TI_KEY_COUNT; k++) {
        const TiKeyInfo& key = ti_keys[k];
        if (key.position == ON_KEY_POSITION) continue;  // its own register
        const int column = key.modifier == 5 ? KEYMAP_SHIFT : key.modifier == 6 ? KEYMAP_DIAMOND
                         : key.modifier == 7 ? KEYMAP_2ND : KEYMAP_PLAIN;
        EXPECT_EQ(keymap[key.position][column], key.code) << key.name;
        from_table.insert({key.position, column});
    }
    // The additions where the table has no key, and nothing else.
    const std::set<std::tuple<int, int, int>> additions = {
        {47, KEYMAP_DIAMOND, 173}, {12, KEYMAP_2ND, '!'}, {19, KEYMAP_2ND, KEYMAP_CONSTANT_E}};
    for (int p = 0; p < KEYMAP_POSITIONS; p++)
        for (int c = 0; c < 4; c++)
            if (keymap[p][c] && !from_table.count({p, c})) {
                EXPECT_TRUE(additions.count({p, c, keymap[p][c]})) << "position " << p << " column " << c;
            }
}

// --- The home screen through the headless runner ------------------------------

// Display columns of UTF-8 text; the marks of inverted text take none.
size_t columns(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80 && c != '[' && c != ']';
    return n;
}

// A history row: the entry on the left, the result right-aligned.
std::string row(const std::string& left, const std::string& right) {
    return left + std::string(TEXT_COLS - columns(left) - columns(right), ' ') + right;
}

// A folder of its own holding the system ROM as ti92.rom, the working
// directory of the runs.
class SystemRom : public testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(SYSTEM_ROM)) GTEST_SKIP() << "no system ROM (the m68k cross compiler is missing)";
        enter_rom_dir({"dev", "save", "scr", "92"});
    }

    struct Run : HeadlessRun {
        bool marks = false;  // inverted text between [ and ]
    };

    // The screen's rows after pressing `keys` (key names) and `ticks` more.
    std::vector<std::string> screen(const std::string& keys, Run run) {
        run_headless(keys, run);
        const std::vector<uint8_t> dark = dark_pixels("shot.png");
        if (dark.empty()) {
            ADD_FAILURE() << "no LCD picture";
            return std::vector<std::string>(SCREEN_ROWS);
        }
        return read_screen(dark, run.marks);
    }
    std::vector<std::string> screen(const std::string& keys) { return screen(keys, Run{}); }
};

constexpr int LAST = HISTORY_LAST;

// Exact answers: integers of any size and reduced fractions, each in the
// newest history row, the entry left and the result right.
TEST_F(SystemRom, ExactAnswers) {
    struct Case {
        const char* keys;
        const char* entry;
        const char* result;
    } cases[] = {
        {"2 + 3 * 4", "2+3*4", "14"},
        {"1 / 3 + 1 / 6", "1/3+1/6", "1/2"},
        {"6 / 4", "6/4", "3/2"},
        {"3 ( 4 + 5 )", "3(4+5)", "27"},
        {"(-) 7 - 2 POWER 3", "\u207b7-2^3", "\u207b15"},
        {"2 POWER 1 0 0", "2^100", "1267650600228229401496703205376"},
        {"3 0 2ND w", "30!", "265252859812191058636308480000000"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = screen(std::string(c.keys) + " ENTER1");
        EXPECT_EQ(lines[LAST], row(c.entry, c.result)) << c.keys;
        EXPECT_EQ(lines[ENTRY_ROW], "") << c.keys;
        EXPECT_TRUE(has(lines[STATUS_ROW], "1/99")) << lines[STATUS_ROW];
    }
}

// Approximate answers: 12 significant digits, correctly rounded, from the
// approximate ENTER, a decimal point, or a function without an exact value.
TEST_F(SystemRom, ApproximateAnswers) {
    struct Case {
        const char* keys;
        const char* digits;
    } cases[] = {
        {"1 / 7 DIAMOND ENTER1", "142857142857"},
        {"2 / 3 DIAMOND ENTER2", "666666666667"},
        {"2 . / 3 ENTER1", "666666666667"},
        {"SQUARE_ROOT 2 ) ENTER1", "1.41421356237"},
        {"2 PI ENTER1", "6.28318530718"},
        {"LN 1 0 ) ENTER1", "2.30258509299"},
        {"EXP 1 ) ENTER1", "2.71828182846"},
        {"SIN_INV 1 ) ENTER1", "1.57079632679"},
        {"TAN_INV 1 ) ENTER1", "785398163397"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = screen(c.keys);
        EXPECT_TRUE(has(lines[LAST], c.digits)) << c.keys << ": " << lines[LAST];
    }
}

// Errors come in a box over the history, worded as the calculator words
// them, and leave with ESC or ENTER; the line stays for mending.
TEST_F(SystemRom, ErrorsInABox) {
    struct Case {
        const char* keys;
        const char* message;
        const char* line_after;
    } cases[] = {
        {"1 / 0", "Error: Divide by zero", "1/0"},
        {"2 + )", "Error: Syntax", "2+)"},
        {"SQUARE_ROOT (-) 1 )", "Error: Domain error", "\u221a(\u207b1)"},
        {"q w z", "Error: Undefined variable", "qwz"},
        {"1 0 POWER 1 0 0 0 DIAMOND ENTER1", "Error: Overflow", "10^1000"},
    };
    for (const Case& c : cases) {
        std::string keys = c.keys;
        if (!has(keys, "ENTER")) keys += " ENTER1";
        std::vector<std::string> lines = screen(keys);
        EXPECT_TRUE(has(lines[7], c.message)) << c.keys << ": " << lines[7];
        EXPECT_TRUE(has(lines[8], "ENTER=OK")) << lines[8];
        EXPECT_TRUE(has(lines[6], "\u250c") && has(lines[9], "\u2518")) << "box frame";
        for (const char* leave : {" ESCAPE", " ENTER1"}) {
            lines = screen(keys + leave);
            EXPECT_FALSE(has(lines[7], "Error")) << c.keys << leave;
            EXPECT_EQ(lines[ENTRY_ROW], c.line_after) << c.keys << leave;
            EXPECT_TRUE(has(lines[STATUS_ROW], "0/99")) << "no history for an error";
        }
    }
    // A syntax error puts the cursor where the error is.
    EXPECT_EQ(screen("2 + ) ENTER1 ESCAPE 9")[ENTRY_ROW], "2+9)");
}

// ON breaks a long computation (440!, close to a thousand digits, which
// left alone ends with its answer).
TEST_F(SystemRom, OnBreaks) {
    std::vector<std::string> lines = screen("4 4 0 2ND w ENTER1 ON");
    EXPECT_TRUE(has(lines[7], "Break")) << lines[7];
    EXPECT_EQ(lines[ENTRY_ROW], "440!");
    Run longer;
    longer.ticks = 4096;
    lines = screen("4 4 0 2ND w ENTER1", longer);
    EXPECT_EQ(lines[LAST - 1], "440!");
    EXPECT_EQ(lines[LAST].substr(0, 6), "562994") << lines[LAST];
}

// Variables fill their part of the kept area: the store that finds no room
// is "Error: Memory", and what was stored before stays whole and usable.
TEST_F(SystemRom, FullVariableStoreIsAMemoryError) {
    std::string keys;
    for (const char* first : {"b", "c"})
        for (char second = 'a'; second <= 'z'; second++)  // 52 values of 955 digits
            keys += std::string("9 POWER 1 0 0 0 STORE ") + first + " " + second + " ENTER1 ESCAPE ESCAPE CLEAR ";
    keys += "b a ENTER1 ESCAPE 9 POWER 1 0 0 0 STORE z z ENTER1";
    Run run;
    run.ticks = 1024;
    const std::vector<std::string> lines = screen(keys, run);
    EXPECT_TRUE(has(lines[7], "Error: Memory")) << lines[7];
    EXPECT_EQ(lines[LAST - 1], "ba");
    EXPECT_EQ(lines[LAST].substr(0, 10), "1747871251") << "9^1000 kept whole: " << lines[LAST];
}

// A value replaced by one that finds no room is "Error: Memory" too, and
// the old value stays.
TEST_F(SystemRom, ReplacingWithoutRoomKeepsTheOldValue) {
    std::string keys = "1 STORE z z ENTER1 ";
    for (const char* first : {"b", "c"})
        for (char second = 'a'; second <= 'z'; second++)
            keys += std::string("9 POWER 1 0 0 0 STORE ") + first + " " + second + " ENTER1 ESCAPE ESCAPE CLEAR ";
    keys += "9 POWER 1 0 0 0 STORE z z ENTER1";
    Run run;
    run.ticks = 1024;
    EXPECT_TRUE(has(screen(keys, run)[7], "Error: Memory"));
    const std::vector<std::string> lines = screen(keys + " ESCAPE CLEAR z z ENTER1", run);
    EXPECT_EQ(lines[LAST], row("zz", "1"));
}

// Editing the entry line; the composite keys type what their names say.
TEST_F(SystemRom, EditingAndCompositeKeys) {
    struct Case {
        const char* keys;
        const char* line;
    } cases[] = {
        {"1 2 3 LEFT LEFT 9", "1923"},
        {"1 2 3 LEFT BACKSPACE", "13"},
        {"1 2 3 LEFT LEFT DEL", "13"},
        {"1 2 3 LEFT LEFT DIAMOND BACKSPACE", "13"},
        {"1 2 3 LEFT LEFT INS 9", "193"},
        {"1 2 CLEAR 3", "3"},
        {"1 2 2ND LEFT 9", "912"},
        {"1 2 LEFT LEFT 2ND RIGHT 9", "129"},
        {"PI 2ND POWER", "\u03c0\u03c0"},
        {"SQUARE_ROOT SIN_INV COS_INV TAN_INV", "\u221a(asin(acos(atan("},
        {"LN SIN COS TAN", "ln(sin(cos(tan("},
        {"EXP 2ND e EE", "\u212f^(\u212f\u1d07"},
        {"[ ] ANS", "[]ans"},
        {"(-) STORE 2ND w POWER", "\u207b\u2192!^"},
        {"SHIFT a b A", "AbA"},
        {"2ND ( 2ND )", "[]"},
    };
    for (const Case& c : cases) EXPECT_EQ(screen(c.keys)[ENTRY_ROW], c.line) << c.keys;
    EXPECT_TRUE(has(screen("1 INS")[STATUS_ROW], "OVR"));
}

// A modifier pressed alone is latched for the next key and shown in the
// status line until then; pressed again it is let go.
TEST_F(SystemRom, ModifiersInTheStatusLine) {
    struct Case {
        const char* keys;
        const char* shown;
    } cases[] = {{"2ND", "2ND"}, {"DIAMOND", "DIAMOND"}, {"SHIFT", "SHIFT"}};
    for (const Case& c : cases) {
        EXPECT_EQ(screen(c.keys)[STATUS_ROW].substr(0, strlen(c.shown)), c.shown) << c.keys;
        EXPECT_FALSE(has(screen(std::string(c.keys) + " " + c.keys)[STATUS_ROW], c.shown)) << c.keys;
        EXPECT_FALSE(has(screen(std::string(c.keys) + " 1")[STATUS_ROW], c.shown)) << c.keys;
    }
}

// A line longer than the screen scrolls to keep the cursor in view, with
// marks where more of it lies.
TEST_F(SystemRom, LongLineScrolls) {
    std::string keys, digits;
    for (int i = 0; i < 45; i++) {
        keys += std::to_string((i + 1) % 10) + " ";
        digits += std::to_string((i + 1) % 10);
    }
    std::vector<std::string> lines = screen(keys);
    EXPECT_EQ(lines[ENTRY_ROW], "\u25c2" + digits.substr(45 - 38)) << lines[ENTRY_ROW];
    lines = screen(keys + "2ND LEFT");
    EXPECT_EQ(lines[ENTRY_ROW], digits.substr(0, 39) + "\u25b8") << lines[ENTRY_ROW];
}

// The history: UP walks it, result then entry, highlighting one; ENTER
// copies it into the line; ENTRY recalls entries; CLEAR on an empty line
// clears the history; ENTER on an empty line repeats the last entry.
TEST_F(SystemRom, HistoryWalkCopyAndClear) {
    const std::string two = "1 + 1 ENTER1 2 + 2 ENTER1 ";
    Run marks;
    marks.marks = true;
    marks.ticks = 128;  // the cursor is hidden while an item is chosen
    std::vector<std::string> lines = screen(two, marks);
    EXPECT_EQ(lines[LAST - 1], row("1+1", "2"));
    EXPECT_EQ(lines[LAST], row("2+2", "4"));
    lines = screen(two + "UP", marks);
    EXPECT_EQ(lines[LAST], row("2+2", "[4]"));
    lines = screen(two + "UP UP", marks);
    EXPECT_EQ(lines[LAST], row("[2+2]", "4"));
    lines = screen(two + "UP UP UP", marks);
    EXPECT_EQ(lines[LAST - 1], row("1+1", "[2]"));
    EXPECT_EQ(lines[LAST], row("2+2", "4"));
    lines = screen(two + "UP UP UP DOWN DOWN DOWN", marks);
    EXPECT_EQ(lines[LAST], row("2+2", "4")) << "down past the newest leaves the history";

    EXPECT_EQ(screen(two + "UP ENTER1")[ENTRY_ROW], "4");
    EXPECT_EQ(screen(two + "UP UP ENTER1")[ENTRY_ROW], "2+2");
    EXPECT_EQ(screen(two + "ENTRY")[ENTRY_ROW], "2+2");
    EXPECT_EQ(screen(two + "ENTRY ENTRY")[ENTRY_ROW], "1+1");
    EXPECT_EQ(screen(two + "ANS + 1 ENTER1")[LAST], row("ans+1", "5"));

    lines = screen(two + "ENTER1");
    EXPECT_EQ(lines[LAST], row("2+2", "4"));
    EXPECT_TRUE(has(lines[STATUS_ROW], "3/99"));
    lines = screen(two + "9 CLEAR");
    EXPECT_EQ(lines[LAST], row("2+2", "4")) << "the first CLEAR empties the line only";
    EXPECT_EQ(lines[ENTRY_ROW], "");
    lines = screen(two + "9 CLEAR CLEAR");
    EXPECT_EQ(lines[LAST], "");
    EXPECT_TRUE(has(lines[STATUS_ROW], "0/99")) << lines[STATUS_ROW];
}

// A result wider than the screen shows its start, and scrolls when chosen.
TEST_F(SystemRom, WideResultScrolls) {
    const std::string digits = "1606938044258990275541962092341162602522202993782792835301376";  // 2^200
    Run marks;
    marks.marks = true;
    std::vector<std::string> lines = screen("2 POWER 2 0 0 ENTER1", marks);
    EXPECT_EQ(lines[LAST - 1], "2^200");
    EXPECT_EQ(lines[LAST], digits.substr(0, 39) + "\u25b8");
    lines = screen("2 POWER 2 0 0 ENTER1 UP RIGHT", marks);
    EXPECT_EQ(lines[LAST], "\u25c2[" + digits.substr(10, 38) + "]\u25b8");
    lines = screen("2 POWER 2 0 0 ENTER1 UP RIGHT RIGHT RIGHT", marks);
    EXPECT_EQ(lines[LAST], "\u25c2[" + digits.substr(30) + "]");
}

// MODE opens the choice of angle and exactness: F1 and F2 change them,
// ENTER keeps the change and ESC drops it; the angle reaches the answers.
TEST_F(SystemRom, Modes) {
    std::vector<std::string> lines = screen("MODE");
    EXPECT_TRUE(has(lines[7], "Angle") && has(lines[7], "RADIAN")) << lines[7];
    EXPECT_TRUE(has(screen("MODE F1")[7], "DEGREE"));
    EXPECT_TRUE(has(screen("MODE F1 ENTER1")[STATUS_ROW], "DEG"));
    EXPECT_TRUE(has(screen("MODE F1 ESCAPE")[STATUS_ROW], "RAD"));
    EXPECT_TRUE(has(screen("MODE F2 ENTER1")[STATUS_ROW], "APPROX"));
    EXPECT_EQ(screen("MODE F1 ENTER1 COS 6 0 ) ENTER1")[LAST], row("cos(60)", "1/2"));
    EXPECT_TRUE(has(screen("MODE F2 ENTER1 1 / 4 ENTER1")[LAST], "25"));
}

// History and variables live in RAM, and so in the memory file: a second
// run finds them. The processor's reset ("Reset TI-92") keeps them; a
// hard reset clears them.
TEST_F(SystemRom, KeptInTheMemoryFileAndAcrossResets) {
    Run save;
    save.save = true;
    screen("5 STORE x ENTER1", save);
    ASSERT_TRUE(fs::exists("ti92.mem"));
    Run again;
    again.fresh = false;
    std::vector<std::string> lines = screen("x * 2 ENTER1", again);
    EXPECT_EQ(lines[LAST - 1], row("5\u2192x", "5"));
    EXPECT_EQ(lines[LAST], row("x*2", "10"));
    EXPECT_TRUE(has(lines[STATUS_ROW], "2/99"));

    HwFrameHooks hooks{};
    ASSERT_TRUE(boot_unpaced(MemoryFileUse::READ_ONLY, hooks));
    machine_run(256);
    EXPECT_EQ(read_screen(dark_pixels_in_ram(), false)[LAST], row("5\u2192x", "5"));
    cpu_reset();
    machine_run(256);
    lines = read_screen(dark_pixels_in_ram(), false);
    EXPECT_EQ(lines[LAST], row("5\u2192x", "5")) << "after Reset";
    hard_reset();
    machine_run(256);
    lines = read_screen(dark_pixels_in_ram(), false);
    EXPECT_EQ(lines[LAST], "") << "after Hard Reset";
    EXPECT_TRUE(has(lines[STATUS_ROW], "0/99"));
    restore_pacing(hooks);
}

// --- The variables screen ------------------------------------------------------

constexpr int LIST_FIRST = 3;  // its first row of variables

void expect_listed(const std::vector<std::string>& lines, const std::vector<std::string>& rows, const std::string& what) {
    for (size_t i = 0; i < rows.size(); i++) EXPECT_EQ(squeezed(lines[LIST_FIRST + i]), rows[i]) << what << ", row " << i;
    EXPECT_EQ(lines[LIST_FIRST + rows.size()], "") << what << ": nothing after the last";
}

// VAR-LINK lists every variable in name order with its type and size: the
// home screen's values, and what arrived over the link under folder\name
// (a name sent without a folder is in main), a backup under "backup"; the
// first is chosen, and DOWN chooses the next.
TEST_F(SystemRom, VariablesScreenLists) {
    write_bytes("92/prog.92p", calc_file("prog", 0x12, counting(700, 9)));
    write_bytes("92/text.92s", calc_file("text", 0x0C, counting(40)));
    write_bytes("92/odd.92x", calc_file("odd", 0x1A, counting(3)));
    write_bytes("92/all.92b", calc_file("", 0, counting(2500)));
    write_bytes("92/again.92p", calc_file("PROG", 0x12, counting(20)));
    struct Case {
        const char* keys;
        std::vector<std::string> sends;
        std::vector<std::string> rows;
        const char* position;
    } cases[] = {
        {"VAR_LINK", {}, {"No variables"}, "0/0"},
        {"5 STORE x ENTER1 2 POWER 4 0 STORE b ENTER1 VAR_LINK", {}, {"[ ans EXPR 16 ]", "b EXPR 16", "x EXPR 10"}, "1/3"},
        {"VAR_LINK DOWN",
         {"92/prog.92p", "92/text.92s", "92/odd.92x", "92/all.92b"},
         {"backup BACKUP 2500", "[ main\\odd 1A 3 ]", "main\\prog PRGM 700", "main\\text STR 40"},
         "2/4"},
        {"1 STORE p ENTER1 VAR_LINK DOWN DOWN DOWN", {"92/prog.92p"},
         {"ans EXPR 10", "main\\prog PRGM 700", "[ p EXPR 10 ]"}, "3/3"},
        // The same name again, in capitals: the variable is replaced.
        {"VAR_LINK", {"92/prog.92p", "92/again.92p"}, {"[ main\\PROG PRGM 20 ]"}, "1/1"},
        // The functions typed in the Y= editor, among the values.
        {"Y= x POWER 2 ENTER1 SIN x ) ENTER1 HOME 3 STORE z ENTER1 VAR_LINK", {},
         {"[ ans EXPR 10 ]", "y1 FUNC 3", "y2 FUNC 6", "z EXPR 10"}, "1/4"},
    };
    for (const Case& c : cases) {
        Run run;
        run.marks = true;
        run.sends = c.sends;
        const std::vector<std::string> lines = screen(c.keys, run);
        EXPECT_EQ(lines[STATUS_ROW].substr(0, 8), "VAR-LINK") << c.keys;
        EXPECT_TRUE(has(lines[STATUS_ROW], c.position)) << c.keys << ": " << lines[STATUS_ROW];
        EXPECT_EQ(squeezed(lines[LIST_FIRST - 1]), "Name Type Size") << c.keys;
        EXPECT_TRUE(has(lines[MENU_ROW], "SEND")) << lines[MENU_ROW];
        expect_listed(lines, c.rows, c.keys);
        EXPECT_EQ(lines[ENTRY_ROW], "ENTER=SEND B=BACKUP DEL=DELETE ESC=BACK") << c.keys;
    }
    // ESC goes back to the home screen as it was.
    const std::vector<std::string> home = screen("5 STORE x ENTER1 VAR_LINK ESCAPE 7");
    EXPECT_EQ(home[LAST], row("5\u2192x", "5"));
    EXPECT_EQ(home[ENTRY_ROW], "7");
    // F2 asks to delete, as DEL does.
    EXPECT_TRUE(has(screen("5 STORE x ENTER1 VAR_LINK F2")[7], "Delete ans?"));
}

// BACKSPACE or DEL asks before deleting the chosen variable: ESC keeps it,
// ENTER deletes it; a value deleted is undefined on the home screen.
TEST_F(SystemRom, VariablesScreenDeletes) {
    const std::string three = "5 STORE x ENTER1 6 STORE y ENTER1 VAR_LINK DOWN ";  // ans, x, y: x chosen
    std::vector<std::string> lines = screen(three + "BACKSPACE");
    EXPECT_TRUE(has(lines[7], "Delete x?")) << lines[7];
    EXPECT_TRUE(has(lines[8], "ENTER=YES  ESC=NO")) << lines[8];
    for (const char* keep : {"BACKSPACE ESCAPE", "DEL ESCAPE"}) {
        lines = screen(three + keep);
        expect_listed(lines, {"ans EXPR 10", "x EXPR 10", "y EXPR 10"}, keep);
    }
    for (const char* del : {"BACKSPACE ENTER1", "DEL ENTER2"}) {
        lines = screen(three + del);
        expect_listed(lines, {"ans EXPR 10", "y EXPR 10"}, del);
        EXPECT_TRUE(has(lines[STATUS_ROW], "2/2")) << lines[STATUS_ROW];
    }
    lines = screen(three + "BACKSPACE ENTER1 ESCAPE x ENTER1");
    EXPECT_TRUE(has(lines[7], "Error: Undefined variable")) << lines[7];
    // The last one deleted: the choice moves up to the one before.
    lines = screen(three + "DOWN DEL ENTER1");
    expect_listed(lines, {"ans EXPR 10", "x EXPR 10"}, "the last deleted");
    EXPECT_TRUE(has(lines[STATUS_ROW], "2/2")) << lines[STATUS_ROW];
    Run sent;
    sent.sends = {"92/prog.92p"};
    write_bytes("92/prog.92p", calc_file("prog", 0x12, counting(70)));
    lines = screen("VAR_LINK DEL ENTER1", sent);
    expect_listed(lines, {"No variables"}, "what came over the link");
    // A function deleted here is gone from the Y= editor too.
    lines = screen("Y= x ENTER1 VAR_LINK DEL ENTER1 Y=");
    EXPECT_EQ(lines[2], " y1=") << lines[2];
    lines = screen("Y= x ENTER1 VAR_LINK DEL ENTER1");
    expect_listed(lines, {"No variables"}, "a function deleted");
}

// More variables than rows: the list scrolls to keep the chosen one in
// view, and 2ND with UP or DOWN moves a page.
TEST_F(SystemRom, VariablesScreenScrolls) {
    std::string keys;
    for (char c = 'a'; c <= 'p'; c++) keys += std::string("1 STORE ") + c + " ENTER1 ";
    keys += "VAR_LINK ";  // a, ans, b ... p: 17 variables in 12 rows
    std::string downs;
    for (int i = 0; i < 13; i++) downs += "DOWN ";
    struct Case {
        std::string keys;
        const char* first;
        const char* last;
        const char* position;
    } cases[] = {
        {keys, "a EXPR 10", "k EXPR 10", "1/17"},
        {keys + downs, "b EXPR 10", "m EXPR 10", "14/17"},
        {keys + downs + "2ND DOWN", "e EXPR 10", "p EXPR 10", "17/17"},
        {keys + downs + "2ND DOWN 2ND UP", "d EXPR 10", "o EXPR 10", "5/17"},
        {keys + "2ND UP", "a EXPR 10", "k EXPR 10", "1/17"},
    };
    Run run;
    run.ticks = 512;
    for (const Case& c : cases) {
        const std::vector<std::string> lines = screen(c.keys, run);
        EXPECT_EQ(squeezed(lines[LIST_FIRST]), c.first) << c.position;
        EXPECT_EQ(squeezed(lines[HISTORY_LAST]), c.last) << c.position;
        EXPECT_TRUE(has(lines[STATUS_ROW], c.position)) << lines[STATUS_ROW];
    }
}

// The machine booted in this process from the folder's memory file, the
// variables screen opened with VAR-LINK.
std::vector<std::string> variables_after(void (*reset)()) {
    if (reset) reset();
    machine_run(512);
    set_key(key_named("VAR_LINK"), 1);
    machine_run(32);
    set_key(key_named("VAR_LINK"), 0);
    machine_run(256);
    return read_screen(dark_pixels_in_ram(), false);
}

// What arrived over the link is kept like the home screen's values: in the
// memory file, across "Reset TI-92"; a hard reset clears it.
TEST_F(SystemRom, ReceivedVariablesKept) {
    write_bytes("92/prog.92p", calc_file("prog", 0x12, counting(700, 9)));
    Run save;
    save.save = true;
    save.sends = {"92/prog.92p"};
    screen("", save);
    Run again;
    again.fresh = false;
    expect_listed(screen("VAR_LINK", again), {"main\\prog PRGM 700"}, "from the memory file");

    HwFrameHooks hooks{};
    ASSERT_TRUE(boot_unpaced(MemoryFileUse::READ_ONLY, hooks));
    expect_listed(variables_after(nullptr), {"main\\prog PRGM 700"}, "booted");
    expect_listed(variables_after(cpu_reset), {"main\\prog PRGM 700"}, "after Reset");
    expect_listed(variables_after(hard_reset), {"No variables"}, "after Hard Reset");
    clear_keys();
    restore_pacing(hooks);
}

// The sample backup of the run folder's 92/, sent to a fresh system,
// restores the values it holds on the home screen, the two samples it
// received and its function y1, marked to be drawn.
TEST_F(SystemRom, SampleBackupRestores) {
    Run run;
    run.sends = {(fs::path(GRAPHITE_RUN_DIR) / "92" / "backup.92b").string()};
    run.ticks = 1024;
    const std::vector<std::string> home = screen("a + b ENTER1 c ENTER1", run);
    EXPECT_EQ(home[LAST - 1], row("a+b", "17/3"));
    EXPECT_EQ(home[LAST], row("c", "479001600"));
    expect_listed(screen("VAR_LINK", run),
                  {"a EXPR 10", "ans EXPR 14", "b EXPR 10", "c EXPR 14", "main\\hello PRGM 99", "main\\note TEXT 173",
                   "y1 FUNC 6"},
                  "the sample restored");
    EXPECT_EQ(screen("Y=", run)[2], "\u2713y1=sin(x)");
}

// The machine booted fresh from the folder's ROM in this process, its keys
// held for as long as a test likes; the screen read from its RAM.
class SystemRomMachine : public SystemRom {
protected:
    HwFrameHooks hooks{};

    void SetUp() override {
        SystemRom::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(boot_unpaced(MemoryFileUse::FRESH, hooks));
        machine_run(256);
    }
    void TearDown() override {
        if (IsSkipped()) return;
        clear_keys();
        restore_pacing(hooks);
    }
    void hold(const char* name, uint64_t ticks) {
        const int key = key_named(name);
        set_key(key, 1);
        machine_run(ticks);
        set_key(key, 0);
        machine_run(32);
    }
    std::vector<std::string> lines() { return read_screen(dark_pixels_in_ram(), false); }
};

// The cursor keys and delete repeat while held: after 0.4 s, 16 a second
// (1,024 ticks a second); other keys, INS among them, do not.
TEST_F(SystemRomMachine, HeldKeysRepeat) {
    for (const char* digit : {"1", "2", "3", "4", "5", "6", "7", "8", "9"}) hold(digit, 32);
    ASSERT_EQ(lines()[ENTRY_ROW], "123456789");
    hold("BACKSPACE", 32);
    EXPECT_EQ(lines()[ENTRY_ROW], "12345678") << "a short press deletes one";
    hold("BACKSPACE", 640);  // 0.625 s: one at once, four in the 0.225 s after the first 0.4
    EXPECT_EQ(lines()[ENTRY_ROW], "123") << "held, it repeats";
    hold("LEFT", 576);  // 0.5625 s: one step at once, three more
    hold("9", 32);
    EXPECT_EQ(lines()[ENTRY_ROW], "9123") << "LEFT repeated to the start";
    hold("7", 768);
    EXPECT_EQ(lines()[ENTRY_ROW], "97123") << "a digit does not repeat";
    hold("INS", 768);
    EXPECT_TRUE(has(lines()[STATUS_ROW], "OVR")) << "INS toggled once";
}

// BUSY shows in the status line while an answer is being computed.
TEST_F(SystemRomMachine, BusyWhileComputing) {
    for (const char* name : {"4", "4", "0", "2ND", "w"}) hold(name, 32);
    hold("ENTER1", 32);
    std::vector<std::string> now = lines();
    EXPECT_TRUE(has(now[STATUS_ROW], "BUSY")) << now[STATUS_ROW];
    EXPECT_EQ(now[ENTRY_ROW], "440!");
    machine_run(2048);
    now = lines();
    EXPECT_FALSE(has(now[STATUS_ROW], "BUSY")) << now[STATUS_ROW];
    EXPECT_EQ(now[LAST - 1], "440!");
}

ChildLaunch lcd_text(std::vector<std::string> args) {
    ChildLaunch launch;
    launch.argv = {LCD_TEXT_EXE};
    launch.argv.insert(launch.argv.end(), args.begin(), args.end());
    return launch;
}

// lcd-text prints the rows of a picture of the system's screen and exits
// 0; on the demo ROM's screen or a file that is no picture it exits 1.
TEST_F(SystemRom, LcdTextTool) {
    GRAPHITE_SKIP_UNLESS_EXEC();
    screen("1 2 + 3");
    std::string out;
    EXPECT_EQ(run_child(lcd_text({"shot.png"}), std::chrono::seconds(20), &out), 0);
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t nl; (nl = out.find('\n', at)) != std::string::npos; at = nl + 1) lines.push_back(out.substr(at, nl - at));
    ASSERT_EQ(lines.size(), static_cast<size_t>(SCREEN_ROWS));
    EXPECT_EQ(lines[ENTRY_ROW], "12+3");
    EXPECT_TRUE(has(lines[STATUS_ROW], "RAD"));

    write_file_text("not.png", "no picture");
    EXPECT_EQ(run_child(lcd_text({"not.png"}), std::chrono::seconds(20)), 1);
    EXPECT_EQ(run_child(lcd_text({}), std::chrono::seconds(20)), 2);
    if (fs::exists(DEMO_ROM)) {
        fs::copy_file(DEMO_ROM, "ti92.rom", fs::copy_options::overwrite_existing);
        run_headless("", Run{});
        EXPECT_EQ(run_child(lcd_text({"shot.png"}), std::chrono::seconds(20)), 1);
    }
}

}  // namespace
