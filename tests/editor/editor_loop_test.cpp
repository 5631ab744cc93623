// The editor's screen and loop, driven headless by scripted buttons and
// pointer on the dummy screen: its repeat rhythm, the button layers, the
// on-screen keyboard, leaving with and without saving, and reopening.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "editor/editor_loop_fixture.h"


namespace {

TEST_F(EditorLoopTest, HeldRightMovesAtOnceThenEvery150Milliseconds) {
    write(std::string(50, 'x') + "\r\n");
    std::vector<ScriptAction> a{{ScriptAction::PRESS, 100, JOY_RIGHT}, {ScriptAction::RELEASE, 1100, JOY_RIGHT}};
    run(leave_at(a, 1400));
    // Acts at 100 ms and then at the first poll more than 150 ms after the
    // last act; polls come every 5 ms, so every 155 ms up to the release.
    EXPECT_EQ(document.cursor_column, 1 + (1100 - 100 - 1) / 155);
    EXPECT_EQ(read(), std::string(50, 'x') + "\r\n");
}

// The script's clock, seen 350 ms later from script time 400 on: one slow
// drawing pass.
uint32_t (*script_clock)();
uint32_t clock_with_a_slow_pass() {
    const uint32_t t = script_clock();
    return t >= 400 ? t + 350 : t;
}

TEST_F(EditorLoopTest, AfterASlowPassAHeldButtonRepeatsFast) {
    write(std::string(200, 'x') + "\r\n");
    script_start(leave_at({{ScriptAction::PRESS, 100, JOY_RIGHT}, {ScriptAction::RELEASE, 1100, JOY_RIGHT}}, 1400));
    script_clock = platform.ticks_ms;
    platform.ticks_ms = clock_with_a_slow_pass;
    comment_editor(path.c_str());
    // Acts at 100 and 255, then after the gap of more than 300 ms at the
    // first poll more than 10 ms after the last act until the release: on
    // this clock every 25 ms (the cursor's reading of the clock, a poll too
    // early, the pause, the poll that acts).
    EXPECT_GE(document.cursor_column, 2 + 1 + (1100 - 400) / 25 - 2);
    EXPECT_LE(document.cursor_column, 2 + 1 + (1100 - 400) / 25 + 2);
}

TEST_F(EditorLoopTest, KeyboardTypesAndSelectOrStartHidesIt) {
    write("ello\r\n");
    auto a = taps({{JOY_START, 100}, {JOY_A, 300}, {JOY_RIGHT, 500}, {JOY_SELECT, 700}});
    // Hidden again: the d-pad moves the cursor; START and START again.
    auto more = taps({{JOY_RIGHT, 900}, {JOY_START, 1100}, {JOY_START, 1300}, {JOY_B, 1500}});
    a.insert(a.end(), more.begin(), more.end());
    run(leave_at(a, 1700));
    EXPECT_EQ(FakeKeyboard::opened, 2);
    EXPECT_GT(FakeKeyboard::drawn, 0);
    EXPECT_EQ(FakeKeyboard::placed_dx, -20);
    EXPECT_EQ(FakeKeyboard::placed_dy, -20);
    EXPECT_EQ(FakeKeyboard::draw_mode, 1);
    // With the keyboard shown RIGHT worked the keyboard, not the text; the
    // B after it was hidden typed a blank.
    EXPECT_GT(FakeKeyboard::dpad_polls, 0);
    EXPECT_EQ(line(0), "he llo");
    EXPECT_EQ(read(), "he llo\r\n");
}

TEST_F(EditorLoopTest, TheOnScreenKeyboardTypesItsCharacters) {
    editor_keyboard = real_keyboard;
    attach_keyboard(screen_surface);
    // Its first page: B picks the right-hand character of the cell the
    // d-pad points at, "5" in the centre and "2" below it.
    std::vector<ScriptAction> a = taps({{JOY_START, 100}, {JOY_B, 300}});
    a.push_back({ScriptAction::PRESS, 500, JOY_DOWN});
    script_tap(a, JOY_B, 550);
    a.push_back({ScriptAction::RELEASE, 700, JOY_DOWN});
    script_tap(a, JOY_SELECT, 900);
    run(leave_at(a, 1100));
    EXPECT_EQ(line(0), "52");
    EXPECT_EQ(read(), "52\r\n");
}

TEST_F(EditorLoopTest, SwipeOutsideTheShownKeyboardStillScrolls) {
    std::string text;
    for (int i = 0; i < 60; i++) text += "line " + std::to_string(i) + "\r\n";
    write(text);
    std::vector<ScriptAction> a = taps({{JOY_DOWN, 100}});
    chord(a, JOY_L, JOY_DOWN, 300);  // to the last line
    script_tap(a, JOY_START, 600);
    a.push_back({ScriptAction::TOUCH, 800, 0, 40, 200});
    a.push_back({ScriptAction::TOUCH, 850, 0, 40, 100});
    a.push_back({ScriptAction::LIFT, 900, 0});
    // A tap on the keyboard picks its letter.
    a.push_back({ScriptAction::TOUCH, 1100, 0, 200, 150});
    a.push_back({ScriptAction::LIFT, 1150, 0});
    script_tap(a, JOY_SELECT, 1300);  // hides the keyboard
    run(leave_at(a, 1500));
    EXPECT_EQ(document.cursor_line, 59 - 24);
    EXPECT_EQ(line(35), "hline 35");
}

TEST_F(EditorLoopTest, RTriggerSelectsCopiesAndPastes) {
    write("abcdef\r\nsecond\r\n");
    std::vector<ScriptAction> a;
    chord(a, JOY_R, JOY_SELECT, 100);
    script_tap(a, JOY_RIGHT, 400);
    script_tap(a, JOY_RIGHT, 600);
    run(leave_at(a, 800));
    // The selection from column 0 to 2 shows as black cells (the cursor
    // bar may stand in the third).
    ASSERT_EQ(document.sel_active, 1);
    EXPECT_TRUE(cell_selected(0, 0, 'a'));
    EXPECT_TRUE(cell_selected(1, 0, 'b'));
    EXPECT_TRUE(cell_shows(3, 0, 'd'));
    EXPECT_TRUE(cell_shows(0, 1, 's'));

    a.clear();
    chord(a, JOY_R, JOY_Y, 100);  // copy, which ends the selection
    script_tap(a, JOY_DOWN, 400);
    chord(a, JOY_L, JOY_RIGHT, 600);  // line end
    chord(a, JOY_R, JOY_B, 900);      // paste
    run(leave_at(a, 1200));
    EXPECT_EQ(document.sel_active, 0);
    EXPECT_EQ(line(0), "abcdef");
    EXPECT_EQ(line(1), "secondabc");
    EXPECT_TRUE(cell_shows(8, 1, 'c'));
}

TEST_F(EditorLoopTest, LTriggerXJumpsToTheStartOfTheLastLine) {
    write("one\r\ntwo\r\nthree\r\n");
    std::vector<ScriptAction> a = taps({{JOY_RIGHT, 100}});
    chord(a, JOY_L, JOY_X, 300);
    run(leave_at(a, 600));
    EXPECT_EQ(document.cursor_line, 2);
    EXPECT_EQ(document.cursor_column, 0);
    EXPECT_EQ(read(), "one\r\ntwo\r\nthree\r\n");  // moving changes nothing
}

TEST_F(EditorLoopTest, LeavingWithoutAChangeWritesNothing) {
    // No file: none is made. A file: neither rewritten nor replaced.
    run(leave_at(taps({{JOY_DOWN, 100}, {JOY_RIGHT, 300}}), 500));
    EXPECT_FALSE(exists());
    write("kept as it is\n");
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    run(leave_at(taps({{JOY_RIGHT, 100}}), 300), dir + "/./comment.txt");  // another name: the file is read
    struct stat after {};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(read(), "kept as it is\n");
}

TEST_F(EditorLoopTest, DeletingEverythingRemovesTheFile) {
    write("ab\r\n");
    run(leave_at(taps({{JOY_A, 100}, {JOY_A, 300}}), 500));
    EXPECT_FALSE(exists());
}

TEST_F(EditorLoopTest, ReopeningShowsTextCursorAndScrollAsLeft) {
    std::string text;
    for (int i = 0; i < 40; i++) text += "row " + std::to_string(i) + "\r\n";
    write(text);
    std::vector<ScriptAction> a;
    chord(a, JOY_R, JOY_DOWN, 100);  // a page down
    script_tap(a, JOY_DOWN, 400);
    script_tap(a, JOY_DOWN, 600);
    script_tap(a, JOY_RIGHT, 800);
    run(leave_at(a, 1000));
    const int line = document.cursor_line, column = document.cursor_column, top = document.top_line;
    ASSERT_EQ(line, 26);
    ASSERT_EQ(top, 3);

    // The file changes on disk; the reopened editor does not read it again.
    write("other text\r\n");
    run(leave_at({}, 300));
    EXPECT_EQ(document.cursor_line, line);
    EXPECT_EQ(document.cursor_column, column);
    EXPECT_EQ(document.top_line, top);
    EXPECT_TRUE(cell_shows(0, 0, 'r'));
    EXPECT_TRUE(cell_shows(4, 0, '3'));  // "row 3" in the first visible row
    EXPECT_EQ(read(), "other text\r\n");
}

TEST_F(EditorLoopTest, FailedSaveShowsTheMessageAndTriesAgainNextTime) {
    // A folder stands where the file should go, so it cannot be written.
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    run(leave_at(taps({{JOY_B, 100}}), 300));
    EXPECT_EQ(editor_config.modified, 1);
    EXPECT_GE(script_slept_us(), 1000000u);
    // "Can't save file !" in red from (110, 110): its first two letters.
    const uint16_t red = map_rgb(255, 0, 0);
    for (int k = 0; k < 2; k++)
        for (int y = 0; y < 10; y++)
            for (int x = 0; x < 6; x++)
                EXPECT_EQ(pixel(110 + 6 * k + x, 110 + y) == red, glyph_bit("Ca"[k], y, x)) << k << " " << x << "," << y;

    // Once the folder is gone the next leave saves.
    ASSERT_EQ(rmdir(path.c_str()), 0);
    run(leave_at({}, 300));
    EXPECT_EQ(editor_config.modified, 0);
    EXPECT_LT(script_slept_us(), 1000000u);  // only the idle pauses, no message
    EXPECT_EQ(read(), " \r\n");
}

// Closing the window or SIGTERM inside the editor ends the program as the
// exit dialog's "save and exit" does, with the comment saved first, as
// leaving the editor saves it; a save that fails is named on the output
// with its reason, and the program ends with code 1.
class EditorScreenTest : public EditorLoopTest {};

uint32_t blink_clock_ms;
uint32_t blink_clock() { return blink_clock_ms; }

// Standing still, the cursor turns on and off at the first drawing more
// than half a second after its last change.
TEST_F(EditorScreenTest, TheCursorBlinksEveryHalfSecond) {
    write("text\r\n");
    run(leave_at({}, 200));
    platform.ticks_ms = blink_clock;
    document.moved = 0;
    const uint32_t base = document.blink_time;
    std::vector<uint32_t> changes = {0};
    int phase = document.blink_phase;
    for (uint32_t t = 10; t <= 2000; t += 10) {
        blink_clock_ms = base + t;
        draw_cursor();
        if (document.blink_phase != phase) {
            changes.push_back(t);
            phase = document.blink_phase;
        }
    }
    platform_reset_hooks();
    // The last change at the loop's start; then 510, 1020, 1530.
    EXPECT_EQ(changes, (std::vector<uint32_t>{0, 510, 1020, 1530}));
}

TEST_F(EditorScreenTest, TabShowsAsADiamondAndControlCharactersAsBlanks) {
    write("a\tb\x01" "c\r\n");
    run(leave_at({}, 200));
    EXPECT_TRUE(cell_shows(1, 0, 1));  // the diamond, in the tab's own cell
    EXPECT_TRUE(cell_shows(2, 0, 'b'));
    EXPECT_TRUE(cell_shows(3, 0, ' '));
    EXPECT_TRUE(cell_shows(4, 0, 'c'));
}

TEST_F(EditorScreenTest, CursorBarBlinksAndStaysWhileMoving) {
    write("text\r\n");
    run(leave_at({}, 100));
    document.cursor_column = 2;
    document.moved = 1;
    draw_document();
    draw_cursor();
    const uint16_t cyan = map_rgb(0, 255, 255);
    // A bar 1 pixel wide and 11 high at the left edge of the cursor's cell.
    for (int y = 0; y <= 10; y++) EXPECT_EQ(pixel(13, y), cyan) << y;
    EXPECT_NE(pixel(13, 11), cyan);
    EXPECT_NE(pixel(12, 5), cyan);
    // Not moving: shown or hidden with the phase, which flips every 500 ms.
    document.moved = 0;
    int shown = 0;
    script_start({});
    for (int k = 0; k < 400; k++) {  // 2 s at 5 ms a reading
        draw_document();
        draw_cursor();
        shown += pixel(13, 0) == cyan;
    }
    EXPECT_GT(shown, 150);
    EXPECT_LT(shown, 250);
}

}  // namespace
