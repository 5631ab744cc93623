// The settings file (reader, writer, path) and the settings menu.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <cstring>

#include "input/keys.h"

#include "menu_fixture.h"
#include "support/test_support.h"
#include "ui/settings.h"

namespace fs = std::filesystem;

namespace {

using A = ScriptAction;

// Every file the tests touch, such as ti92.cfg, default.kbd and save/, is named relative to the
// working directory, so enter_test_dir() runs in set-up, before a test body writes its first file.
class SettingsTest : public MenuTest {
public:
    void SetUp() override {
        MenuTest::SetUp();
        enter_test_dir();
    }
};

// The four user settings, in the file's order.
struct Values {
    // The brace lists in this file rely on this order: {0, 3, 0, 40} is mode 3 and skip 40. The
    // menu lists the same four in another order, see the enum below.
    int reverse, mode, fps, skip;
    bool operator==(const Values&) const = default;
};
// Copies the four numbers out of the global record, so one comparison covers all of them and also
// catches a change to a setting the case did not mean to touch.
Values current() {
    return {settings.psp_reverse_analog, settings.ti92_render_mode, settings.ti92_view_fps, settings.psp_skip_max_frame};
}
// GoogleTest finds this by argument-dependent lookup and uses it in failure messages, so a
// mismatch names its fields instead of dumping bytes.
void PrintTo(const Values& v, std::ostream* os) {
    *os << "{reverse " << v.reverse << ", mode " << v.mode << ", fps " << v.fps << ", skip " << v.skip << "}";
}
// Has to agree with what settings_defaults() sets: the reader's cases start from there and expect
// this for every line that is ignored.
constexpr Values DEFAULTS = {0, 3, 0, 0};

struct ReadCase {
    const char* what;
    // A std::string built with an explicit length, since one case holds a NUL byte that would end
    // a C string early.
    std::string file;
    Values expected;
};

TEST_F(SettingsTest, ReaderIsLenientAboutCaseLineEndsAndUnknownNames) {
    // 511 characters fill one piece of the reader's buffer, so text appended to them starts the
    // next piece. Behind plain x's, ti92_view_fps=1 is therefore taken as a line of its own;
    // behind a leading # it still belongs to the comment.
    const std::string long_piece(511, 'x');
    const ReadCase cases[] = {
        {"upper case, CR LF", "TI92_RENDER_MODE=1\r\n", {0, 1, 0, 0}},
        {"blanks around = make another name", "ti92_render_mode = 1\n", DEFAULTS},
        {"comment", "#ti92_view_fps=1\n", DEFAULTS},
        {"no range check", "psp_skip_max_frame=40\n", {0, 3, 0, 40}},
        {"unknown names, no final line end", "volume=9\npsp_reverse_analog=1", {1, 3, 0, 0}},
        {"the last of a repeated name", "ti92_view_fps=1\nti92_view_fps=0\nti92_view_fps=5\n", {0, 3, 5, 0}},
        {"no digits read as 0", "ti92_render_mode=abc\n", {0, 0, 0, 0}},
        {"blanks and sign before the digits", "ti92_render_mode=  -2x\n", {0, -2, 0, 0}},
        {"too large saturates", "psp_skip_max_frame=99999999999999\n", {0, 3, 0, 2147483647}},
        {"no equals sign", "ti92_render_mode\n", DEFAULTS},
        {"a long line read in pieces", long_piece + "ti92_view_fps=1\n", {0, 3, 1, 0}},
        // A comment is a comment to its end, however many pieces it takes.
        {"a long comment line", "#" + long_piece.substr(1) + "ti92_render_mode=2\n", DEFAULTS},
        {"a comment of many pieces", "#" + std::string(2000, 'x') + "ti92_render_mode=2\n", DEFAULTS},
        {"a comment filling the buffer, then a line", "#" + long_piece.substr(1) + "\nti92_view_fps=1\n",
         {0, 3, 1, 0}},
        {"a comment holding a NUL, then a line", std::string("#\0\nti92_view_fps=1\n", 19), {0, 3, 1, 0}},
        {"any order", "psp_skip_max_frame=4\nti92_view_fps=1\npsp_reverse_analog=1\nti92_render_mode=0\n", {1, 0, 1, 4}},
    };
    for (const ReadCase& c : cases) {
        // Each case starts from the defaults, so a value set by the case before cannot pass for
        // one read from this file. The countdown is made non-zero so that the 0 checked below
        // proves the load cleared it.
        settings_defaults();
        settings.skip_countdown = 5;
        write_file_text("ti92.cfg", c.file);
        EXPECT_EQ(settings_load(), 0) << c.what;
        EXPECT_EQ(current(), c.expected) << c.what;
        EXPECT_EQ(settings.skip_countdown, 0) << c.what;
    }
}

TEST_F(SettingsTest, MissingFileKeepsTheRecordAndStartUpReadsTheFileOverTheDefaults) {
    // 2 differs from the default 3, so a failed load that fell back to the defaults would show
    // here.
    settings.ti92_render_mode = 2;
    EXPECT_EQ(settings_load(), 1);
    EXPECT_EQ(settings.ti92_render_mode, 2);
    fs::create_directory("ti92.cfg");  // not a file either
    EXPECT_EQ(settings_load(), 1);
    fs::remove("ti92.cfg");

    write_file_text("ti92.cfg", "ti92_render_mode=1\n");
    // Start-up must clear this too, while the mode of 1 checked next can come only from the file,
    // as the default is 3.
    settings.screenshot_counter = 4;
    settings_init();
    EXPECT_EQ(current(), (Values{0, 1, 0, 0}));
    EXPECT_STREQ(settings.base_dir, ".");
    EXPECT_EQ(settings.screenshot_counter, 0);
}

// Start-up from a state left by anything before it: the defaults, then the
// built-in button mapping, the settings file over the defaults, the slot
// table, and default.kbd over the built-in mapping.
TEST_F(SettingsTest, StartUpTakesEachSourceInItsOrder) {
    const struct {
        const char* what;
        bool with_kbd;
        int32_t up;  // the standard layer's UP entry after start-up
    } cases[] = {
        {"with default.kbd", true, 59},
        {"without default.kbd", false, default_mapping.normal[0]},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one directory: without this the second case would still find the
        // default.kbd written by the first.
        fs::remove_all("save");
        fs::remove("default.kbd");
        write_file_text("ti92.cfg", "ti92_view_fps=1\n");
        if (c.with_kbd) write_file_text("default.kbd", "UP=59\n");
        fs::create_directory("save");
        write_file_text("save/sav_2.stz", "x");
        // What the run before left behind.
        settings.ti92_render_mode = 1;
        settings.psp_skip_max_frame = 4;
        // All five slots are marked as present although only slot 2 has a file, so the check below
        // fails unless start-up rebuilds the whole table.
        for (SlotInfo& slot : settings.slots) slot.exists = 1;
        // default.kbd names only UP, so these two entries can be put right only by copying the
        // built-in mapping first.
        button_mapping.normal[5] = 7;
        button_mapping.l[0] = 3;

        settings_init();
        EXPECT_EQ(current(), (Values{0, 3, 1, 0}));
        for (int n = 0; n < 5; n++) EXPECT_EQ(settings.slots[n].exists, n == 2 ? 1 : 0) << "slot " << n;
        // The built-in mapping with UP alone replaced: 59 when default.kbd is there, otherwise its
        // own value. Comparing the whole record also catches a stray change in any other entry or
        // layer.
        ButtonMapping expected = default_mapping;
        expected.normal[0] = c.up;
        EXPECT_EQ(std::memcmp(&button_mapping, &expected, sizeof expected), 0)
            << "UP " << button_mapping.normal[0] << ", B " << button_mapping.normal[5] << ", L UP " << button_mapping.l[0];
    }
}

TEST_F(SettingsTest, SaveWritesExactlyFourLinesInOrder) {
    // The save writes from the record and does not edit the old file: the comment and the unknown
    // extra=1 are lost, and the upper-case name comes back in lower case.
    write_file_text("ti92.cfg", "# mine\nti92_view_fps=1\npsp_skip_max_frame=7\nTI92_RENDER_MODE=2\nextra=1\n");
    ASSERT_EQ(settings_load(), 0);
    ASSERT_EQ(settings_save(), 0);
    EXPECT_EQ(read_file_text("ti92.cfg"),
              "psp_reverse_analog=0\nti92_render_mode=2\nti92_view_fps=1\npsp_skip_max_frame=7\n");
    EXPECT_FALSE(fs::exists("ti92.cfg.tmp"));
}

// The keyboard skin's line follows the four numbers once a skin has been
// chosen; it is read back as written, and a reader that knows only the four
// numbers (any name it does not know is skipped) reads them from the new
// file as from the old one.
TEST_F(SettingsTest, TheChosenSkinIsALineAfterTheFourThatOlderReadersSkip) {
    // No skin has been chosen yet, so the first save must write the four lines and nothing after
    // them.
    settings.ti92_render_mode = 1;
    ASSERT_EQ(settings_save(), 0);
    const std::string four = "psp_reverse_analog=0\nti92_render_mode=1\nti92_view_fps=0\npsp_skip_max_frame=0\n";
    EXPECT_EQ(read_file_text("ti92.cfg"), four);

    std::strcpy(settings.keyboard_skin, "sunlight");
    ASSERT_EQ(settings_save(), 0);
    EXPECT_EQ(read_file_text("ti92.cfg"), four + "keyboard_skin=sunlight\n");

    // The four numbers alone, as an older reader takes them: the same.
    settings_reset();
    // The record was reset just before, so the mode of 1 and the skin checked below must have come
    // from the file.
    ASSERT_EQ(settings_load(), 0);
    EXPECT_EQ(current(), (Values{0, 1, 0, 0}));
    EXPECT_STREQ(settings.keyboard_skin, "sunlight");

    const struct {
        const char* line;
        const char* skin;
    } cases[] = {
        {"KEYBOARD_SKIN=night\r\n", "night"},
        {"keyboard_skin=\n", ""},
        {"keyboard_skin=../../etc\n", "kept"},
        {"keyboard_skin=a/b\n", "kept"},
        {"#keyboard_skin=night\n", "kept"},
    };
    for (const auto& c : cases) {
        // A name already in place tells the outcomes apart: an empty value clears it, while a name
        // with a slash or a commented line leaves it alone.
        std::strcpy(settings.keyboard_skin, "kept");
        write_file_text("ti92.cfg", c.line);
        ASSERT_EQ(settings_load(), 0);
        EXPECT_STREQ(settings.keyboard_skin, c.skin) << c.line;
    }
    std::strcpy(settings.keyboard_skin, "kept");
    write_file_text("ti92.cfg", "keyboard_skin=" + std::string(64, 'n') + "\n");
    ASSERT_EQ(settings_load(), 0);
    EXPECT_STREQ(settings.keyboard_skin, "kept") << "a name too long to hold whole";
}

TEST_F(SettingsTest, FailedSaveLeavesTheOldFile) {
    write_file_text("ti92.cfg", "ti92_render_mode=1\n");
    fs::create_directory("ti92.cfg.tmp");  // the write beside it fails, even for root
    // Makes the record differ from the file, so a save that got through in spite of the blocked
    // temporary name would change the text compared below.
    settings.ti92_view_fps = 1;
    EXPECT_EQ(settings_save(), 1);
    EXPECT_EQ(read_file_text("ti92.cfg"), "ti92_render_mode=1\n");
}

TEST_F(SettingsTest, BaseDirectoryLongerThanItsShareOfThePathIsRefused) {
    // 119 characters fit; with 120, a path cut to 119 would name the
    // neighbour folder's file, so nothing is read or written.
    const std::string fits = "./" + std::string(117, 'a');
    // "./" and 117 letters make 119 characters; the added b makes 120, and cutting it back to 119
    // gives exactly the name of the first folder.
    const std::string too_long = fits + "b";
    fs::create_directory(fits);
    fs::create_directory(too_long);
    std::snprintf(settings.base_dir, sizeof settings.base_dir, "%s", fits.c_str());
    EXPECT_EQ(settings_save(), 0);
    EXPECT_TRUE(fs::exists(fits + "/ti92.cfg"));
    // Removed so that the last check of this test can tell whether the refused save landed in the
    // shorter folder after all.
    fs::remove(fits + "/ti92.cfg");

    std::snprintf(settings.base_dir, sizeof settings.base_dir, "%s", too_long.c_str());
    EXPECT_EQ(settings_save(), 1);
    // The file really exists in the long folder, so the load's 1 is due to the length of the name
    // and not to a missing file.
    write_file_text(too_long + "/ti92.cfg", "ti92_view_fps=1\n");
    EXPECT_EQ(settings_load(), 1);
    EXPECT_EQ(settings.ti92_view_fps, 0);
    EXPECT_FALSE(fs::exists(fits + "/ti92.cfg"));
}

// --- The menu ---------------------------------------------------------------

void run_settings(std::vector<ScriptAction> actions) {
    // The script has to be in place before the menu asks for input, and its actions must end with
    // one that leaves the menu; otherwise the loop waits until the fixture's alarm ends the test.
    script_start(std::move(actions));
    EXPECT_EQ(settings_menu(), 1);
}

// The first tap comes at 100 ms and the others `step` ms apart. Tests that bring up a one-second
// message pass 1500, so the next tap falls after the pause.
std::vector<ScriptAction> taps(std::initializer_list<int> buttons, uint32_t step = 100) {
    return script_taps(buttons, 100, step);
}

// The menu's rows from top to bottom, as settings_selection counts them. The values stand in the
// order swap, skip, fps, mode here, unlike in Values and the file.
enum { SWAP, SKIP, FPS, VIDEO_MODE, SAVE, RESET, BACK };

struct StepCase {
    int item;
    int start;
    int button;
    int expected;
};

// Meant for the four value rows only: any other item, SAVE for example, falls through to the video
// mode.
int* field_of(int item) {
    switch (item) {
        case SWAP: return &settings.psp_reverse_analog;
        case SKIP: return &settings.psp_skip_max_frame;
        case FPS: return &settings.ti92_view_fps;
        default: return &settings.ti92_render_mode;
    }
}

TEST_F(SettingsTest, ValuesStepAndWrapAsTheirKindWants) {
    // The video mode wraps within 0 to 3, and odd values from the file come back in: 7 steps right
    // to 0, -4 left to 3. Skip stops at 0 and 25 instead of wrapping; 40 stays at 40 going right
    // but steps down to 39. The two switches flip whichever way they are stepped, and 5 counts as
    // on, so it becomes 0. B and X step down like LEFT.
    const StepCase cases[] = {
        {VIDEO_MODE, 0, JOY_LEFT, 3},  {VIDEO_MODE, 0, JOY_B, 3},     {VIDEO_MODE, 0, JOY_X, 3},
        {VIDEO_MODE, 3, JOY_RIGHT, 0}, {VIDEO_MODE, 1, JOY_RIGHT, 2}, {VIDEO_MODE, 2, JOY_LEFT, 1},
        {VIDEO_MODE, 7, JOY_RIGHT, 0}, {VIDEO_MODE, 7, JOY_LEFT, 6},  {VIDEO_MODE, -4, JOY_LEFT, 3},
        {SKIP, 40, JOY_RIGHT, 40},     {SKIP, 40, JOY_LEFT, 39},      {SKIP, 24, JOY_RIGHT, 25},
        {SKIP, 25, JOY_RIGHT, 25},     {SKIP, 0, JOY_LEFT, 0},        {SKIP, 3, JOY_X, 2},
        {SWAP, 0, JOY_LEFT, 1},        {SWAP, 1, JOY_RIGHT, 0},       {SWAP, 5, JOY_B, 0},
        {FPS, 0, JOY_X, 1},            {FPS, 1, JOY_LEFT, 0},
    };
    for (const StepCase& c : cases) {
        settings_defaults();
        *field_of(c.item) = c.start;
        settings_selection = c.item;
        // SELECT leaves and keeps the change; leaving with A would put the start value back and
        // hide the step.
        run_settings(taps({c.button, JOY_SELECT}));
        EXPECT_EQ(*field_of(c.item), c.expected) << "item " << c.item << " from " << c.start;
    }
}

// The members are static because the callback has no object to store into. Each call overwrites
// them, so the test sees the last screen recorded.
struct Shown {
    static inline std::string values[4];
    static void record(uint32_t) {
        // text_at() looks for one colour, and this is the colour of rows that are not selected;
        // the test therefore keeps the selection off the four values.
        const uint16_t blue = map_rgb(128, 128, 255);
        // Rows in menu order. The widths take in the padding blanks, so remains of a longer text
        // drawn earlier would show up in the comparison.
        const int y[4] = {5, 15, 25, 35}, width[4] = {4, 4, 4, 13};
        for (int i = 0; i < 4; i++) values[i] = ScreenTest::text_at(140, y[i], width[i], blue);
    }
};

// Reads the Save row in cyan and the other two in blue, so it fits only a menu opened with SAVE
// selected.
struct Labels {
    static inline std::string save, swap, back;
    static void record(uint32_t) {
        save = ScreenTest::text_at(10, 55, 13, map_rgb(0, 255, 255));
        swap = ScreenTest::text_at(10, 5, 20, map_rgb(128, 128, 255));
        back = ScreenTest::text_at(10, 85, 12, map_rgb(128, 128, 255));
    }
};

TEST_F(SettingsTest, MenuShowsLabelsAndValueTexts) {
    struct Case {
        Values v;
        const char* shown[4];
    } cases[] = {
        {{1, 1, 1, 12}, {"yes ", "12  ", "on  ", "width        "}},
        {{0, 0, 0, 0}, {"no  ", "0   ", "off ", "normal       "}},
        {{0, 2, 0, 25}, {"no  ", "25  ", "off ", "x125         "}},
        {{0, 7, 0, 0}, {"no  ", "0   ", "off ", "7            "}},  // a mode only the file can set
    };
    for (const Case& c : cases) {
        settings.psp_reverse_analog = c.v.reverse;
        settings.ti92_render_mode = c.v.mode;
        settings.ti92_view_fps = c.v.fps;
        settings.psp_skip_max_frame = c.v.skip;
        // Selecting the last row leaves all four values in blue, the colour Shown reads.
        settings_selection = BACK;
        // A leaves without stepping anything, so the screen shows the record exactly as set above.
        script_start(taps({JOY_A}, 100));
        script_watch(Shown::record);
        settings_menu();
        for (int i = 0; i < 4; i++) EXPECT_EQ(Shown::values[i], c.shown[i]) << i;
        script_stop();
    }
    // The labels, with the selected one in cyan.
    settings_selection = SAVE;
    script_start(taps({JOY_A}));
    script_watch(Labels::record);
    settings_menu();
    EXPECT_EQ(Labels::save, "Save settings");
    EXPECT_EQ(Labels::swap, "Swap Analog/Cursor :");
    EXPECT_EQ(Labels::back, "Back to Menu");
}

TEST_F(SettingsTest, LeavingWithAOnlyDropsTheChanges) {
    struct Case {
        const char* how;
        std::vector<int> leave;
        Values expected;
        int countdown;  // set to 0 whenever settings are applied
    } cases[] = {
        {"A", {JOY_A}, {0, 1, 0, 0}, 5},
        {"SELECT", {JOY_SELECT}, {0, 1, 1, 0}, 0},
        {"Back to Menu", {JOY_DOWN, JOY_DOWN, JOY_DOWN, JOY_DOWN, JOY_X}, {0, 1, 1, 0}, 0},
        {"RTRIGGER", {JOY_R}, DEFAULTS, 0},  // resets, then applies the defaults
    };
    for (const Case& c : cases) {
        settings_defaults();
        // Neither the mode of 1 nor the countdown of 5 is a default, so the cases can tell changes
        // dropped (1 and 5 remain), changes applied (1 and 0) and a reset (3 and 0) apart.
        settings.ti92_render_mode = 1;
        settings.skip_countdown = 5;
        settings_selection = FPS;
        std::vector<ScriptAction> actions;
        uint32_t t = 100;
        script_tap(actions, JOY_RIGHT, t);  // display fps: on
        // The first tap is at 100 ms, so leaving starts at 200. For "Back to Menu" four DOWNs take
        // the selection from FPS (2) to BACK (6), and X at 600 activates it.
        for (int b : c.leave) script_tap(actions, b, t += 100);
        run_settings(actions);
        EXPECT_EQ(current(), c.expected) << c.how;
        EXPECT_EQ(settings.skip_countdown, c.countdown) << c.how;
        EXPECT_EQ(pixel(0, 0), 0) << c.how;  // the screen is left black
        EXPECT_EQ(pixel(319, 239), 0) << c.how;
        script_stop();
    }
}

TEST_F(SettingsTest, ResetThenAKeepsTheDefaults) {
    settings.ti92_render_mode = 1;
    settings.ti92_view_fps = 1;
    settings.psp_skip_max_frame = 9;
    settings_selection = RESET;
    MessageProbe::watch(170, 110, rgb(255, 0, 0));
    // The reset is applied at once, so the A that follows at 1600 ms, after the message, has only
    // later changes to drop and the defaults stay.
    run_settings(taps({JOY_X, JOY_A}, 1500));
    EXPECT_EQ(MessageProbe::seen, std::vector<std::string>{"Reset Settings !"});
    EXPECT_EQ(current(), DEFAULTS);
}

TEST_F(SettingsTest, SaveEntryAppliesWritesAndReports) {
    settings_selection = FPS;
    // Success is reported in dark yellow and failure in red. The probe reads a single colour, so
    // each run below watches for the one it expects.
    MessageProbe::watch(170, 110, rgb(144, 144, 0));
    // fps on, down to "Save settings", save, then A: the save applied it.
    run_settings(taps({JOY_RIGHT, JOY_DOWN, JOY_DOWN, JOY_X, JOY_A}, 1500));
    EXPECT_EQ(MessageProbe::seen, std::vector<std::string>{"File saved !"});
    EXPECT_EQ(read_file_text("ti92.cfg"), "psp_reverse_analog=0\nti92_render_mode=3\nti92_view_fps=1\npsp_skip_max_frame=0\n");
    EXPECT_EQ(settings.ti92_view_fps, 1);

    script_stop();
    // With the first file gone, the final check shows that the failed save created nothing, not
    // even a partial file.
    fs::remove("ti92.cfg");
    fs::create_directory("ti92.cfg.tmp");
    MessageProbe::watch(170, 110, rgb(255, 0, 0));
    // The selection outlasts the menu: the first run left it on SAVE, so B activates that row
    // straight away.
    run_settings(taps({JOY_B, JOY_A}, 1500));
    EXPECT_EQ(MessageProbe::seen, std::vector<std::string>{"Can't save file !"});
    EXPECT_FALSE(fs::exists("ti92.cfg"));
}

TEST_F(SettingsTest, TapOnAValueStepsItByItsHalf) {
    // "Video Mode         :" at (10, 35): x 10-142, y 36-43, halves split at 76.
    settings.ti92_render_mode = 3;
    // Starts on another row, so the tap itself has to move the selection to the value it hits.
    settings_selection = SAVE;
    // x 120 lies right of 76, so the mode steps up and wraps from 3 to 0. SELECT then keeps it.
    run_settings({{A::TOUCH, 100, 0, 120, 40}, {A::LIFT, 150, 0}, {A::PRESS, 300, JOY_SELECT}, {A::RELEASE, 350, JOY_SELECT}});
    EXPECT_EQ(settings_selection, VIDEO_MODE);
    EXPECT_EQ(settings.ti92_render_mode, 0);
    // Two taps in the left half step down twice, 0 to 3 to 2. The lift between them makes the
    // second touch a new tap.
    run_settings({{A::TOUCH, 100, 0, 20, 40}, {A::LIFT, 150, 0}, {A::TOUCH, 200, 0, 30, 40}, {A::LIFT, 250, 0},
                  {A::PRESS, 300, JOY_SELECT}, {A::RELEASE, 350, JOY_SELECT}});
    EXPECT_EQ(settings.ti92_render_mode, 2);
}

}  // namespace
