// Cursor movement, the selection, the clipboard and the editing commands.
#include <cstdio>

#include "editor/editor.h"
#include "editor_fixture.h"
#include "input/osk.h"
#include "input/pad.h"

namespace {

using Lines = std::vector<std::string>;

class CommandTest : public DocumentTest {};

TEST_F(CommandTest, VerticalMovesReturnToTheGoalColumn) {
    set_lines({std::string(25, 'd'), std::string(20, 'c'), std::string(40, 'b'), std::string(35, 'a')});
    put_cursor(3, 30);
    clamp_column(true);
    ASSERT_EQ(document.goal_column, 30);
    cursor_up();  // 40 characters: the goal fits
    EXPECT_EQ(document.cursor_column, 30);
    cursor_up();  // 20 characters: its end
    EXPECT_EQ(document.cursor_column, 20);
    cursor_up();  // from the end of that line up to 25 characters: the column stays
    EXPECT_EQ(document.cursor_column, 20);
    EXPECT_EQ(document.goal_column, 30);
    // Down from the end of 20 characters to 25: the end of the line reached.
    set_lines({std::string(20, 'c'), std::string(25, 'd')});
    put_cursor(0, 20);
    document.goal_column = 30;
    cursor_down();
    EXPECT_EQ(document.cursor_column, 25);
}

TEST_F(CommandTest, AfterLineEndVerticalMovesKeepToLineEnds) {
    set_lines({"short", std::string(30, 'x'), "mid of it", std::string(12, 'y')});
    put_cursor(0, 1);
    line_end();
    EXPECT_EQ(document.cursor_column, 5);
    for (int expected : {30, 9, 12}) {
        cursor_down();
        EXPECT_EQ(document.cursor_column, expected);
    }
    cursor_up();
    EXPECT_EQ(document.cursor_column, 9);
}

TEST_F(CommandTest, HorizontalMovesCrossLinesAndEnterVirtualSpaceAtTheEnd) {
    set_lines({"l0", "l1", "l2", "l3", "line four", "l5"});
    put_cursor(5, 0);
    cursor_left();
    EXPECT_EQ(document.cursor_line, 4);
    EXPECT_EQ(document.cursor_column, 9);
    cursor_right();
    EXPECT_EQ(document.cursor_line, 5);
    EXPECT_EQ(document.cursor_column, 0);
    put_cursor(0, 0);
    cursor_left();  // the start of the document stays
    EXPECT_EQ(document.cursor_column, 0);
    EXPECT_EQ(document.cursor_line, 0);

    // Past the end of the last line; typing there pads with blanks.
    put_cursor(5, 2);
    cursor_right();
    cursor_right();
    EXPECT_EQ(document.cursor_line, 5);
    EXPECT_EQ(document.cursor_column, 4);
    type_char('!');
    EXPECT_EQ(line(5), "l5  !");
    EXPECT_EQ(document.cursor_column, 5);
}

struct WordCase {
    void (*command)();
    int from;
    int to;
};

TEST_F(CommandTest, WordMotionStopsAtWordStarts) {
    const WordCase cases[] = {
        {word_left, 10, 8}, {word_left, 8, 4}, {word_left, 4, 0}, {word_left, 1, 0},
        {word_right, 0, 4}, {word_right, 4, 8}, {word_right, 8, 13}, {word_right, 13, 13},
        {word_left, 40, 8},  // from virtual space: from the line's end
    };
    for (const WordCase& c : cases) {
        set_lines({"one two three"});
        put_cursor(0, c.from);
        c.command();
        EXPECT_EQ(document.cursor_column, c.to) << c.from;
    }
    set_lines({"  lead   gap"});
    put_cursor(0, 9);
    word_left();
    EXPECT_EQ(document.cursor_column, 2);
    word_left();
    EXPECT_EQ(document.cursor_column, 1);  // a line starting with a blank
    put_cursor(0, 6);
    word_right();
    EXPECT_EQ(document.cursor_column, 9);
}

TEST_F(CommandTest, ViewFollowsTheCursor) {
    Lines text;
    for (int i = 0; i < 60; i++) text.push_back("line " + std::to_string(i));
    text.push_back(std::string(200, 'w'));
    set_lines(text);
    put_cursor(0, 0);
    page_down();
    page_down();
    EXPECT_EQ(document.cursor_line, 48);
    EXPECT_EQ(document.top_line, 25);
    document_end();
    EXPECT_EQ(document.cursor_line, 60);
    EXPECT_EQ(document.top_line, 37);
    line_end();
    EXPECT_EQ(document.cursor_column, 200);
    EXPECT_EQ(document.first_column, 148);
    line_start();
    EXPECT_EQ(document.first_column, 0);
    put_cursor(60, 100);
    document.first_column = 148;
    clamp_column(true);  // left of the view: scroll back by a third of it
    EXPECT_EQ(document.first_column, 83);
    document_start();
    EXPECT_EQ(document.top_line, 0);
    EXPECT_EQ(document.first_column, 0);
    EXPECT_EQ(document.moved, 1);
}

TEST_F(CommandTest, PointerPlacesTheCursorInsideTheTextArea) {
    set_lines({"abc", "def"});
    PadState pad{};
    pad.pointer_x = 1 + 6 * 2 + 3;
    pad.pointer_y = 10 * 5 + 4;
    cursor_to_pointer(&pad);
    EXPECT_EQ(document.cursor_line, 5);  // past the end: typing there creates the lines
    EXPECT_EQ(document.cursor_column, 2);
    type_char('z');
    EXPECT_EQ(lines()[5], "  z");
    pad.pointer_x = 1;  // on the edge: nothing moves
    cursor_to_pointer(&pad);
    EXPECT_EQ(document.cursor_column, 3);
}

TEST_F(CommandTest, SelectionGrowsAndShrinksWithTheCursor) {
    set_lines({"zero", "one", "two and", "three", "four", "five"});
    put_cursor(2, 5);
    toggle_selection();
    cursor_down();
    cursor_down();
    EXPECT_EQ(document.sel_start_line, 2);
    EXPECT_EQ(document.sel_start_column, 5);
    EXPECT_EQ(document.sel_end_line, 4);
    EXPECT_EQ(document.sel_end_column, document.cursor_column);
    cursor_up();
    EXPECT_EQ(document.sel_end_line, 3);
    EXPECT_TRUE(is_selected(2, 6));
    EXPECT_FALSE(is_selected(2, 4));
    EXPECT_TRUE(is_selected(3, 0));
    EXPECT_FALSE(is_selected(4, 0));
    // Above the start: the start follows.
    cursor_up();
    cursor_up();
    EXPECT_EQ(document.sel_start_line, 1);
    toggle_selection();
    EXPECT_EQ(document.sel_active, 0);
}

TEST_F(CommandTest, CopyTakesWholeCharactersOfEachSelectedLine) {
    set_lines({"abcdefg", "hijk", "", "lm"});
    put_cursor(0, 3);
    toggle_selection();
    put_cursor(1, 1);
    follow_selection();
    copy_selection();
    EXPECT_EQ(clip(), (Lines{"defg", "hi"}));
    EXPECT_EQ(document.sel_active, 0);

    // Through an empty line, ending past a line's end, starting past one.
    put_cursor(0, 20);
    toggle_selection();
    put_cursor(3, 9);
    follow_selection();
    copy_selection();
    EXPECT_EQ(clip(), (Lines{"", "hijk", "", "lm"}));

    // An empty selection copies nothing and keeps the clipboard.
    put_cursor(1, 1);
    toggle_selection();
    copy_selection();
    EXPECT_EQ(clip().size(), 4u);
}

TEST_F(CommandTest, CutAndPasteMoveText) {
    set_lines({"first line", "second line", "third line"});
    put_cursor(0, 6);
    toggle_selection();
    put_cursor(1, 6);
    follow_selection();
    cut_selection();
    EXPECT_EQ(lines(), (Lines{"first line", "third line"}));
    EXPECT_EQ(clip(), (Lines{"line", "second "}));
    EXPECT_EQ(document.cursor_line, 0);
    EXPECT_EQ(document.cursor_column, 6);

    // Pasting while a selection is active does nothing.
    toggle_selection();
    put_cursor(0, 7);
    follow_selection();
    paste_clipboard();
    EXPECT_EQ(lines(), (Lines{"first line", "third line"}));
    toggle_selection();

    put_cursor(0, 6);
    paste_clipboard();
    EXPECT_EQ(lines(), (Lines{"first line", "second line", "third line"}));
}

TEST_F(CommandTest, PasteThatWouldPassTheMaximumLineLengthIsRefused) {
    const std::string long_line(2000, 'p');
    set_lines({long_line, std::string(60, 'q'), "short"});
    put_cursor(0, 0);
    toggle_selection();
    put_cursor(0, 1999);
    follow_selection();
    copy_selection();
    ASSERT_EQ(clip(), Lines{long_line});
    put_cursor(1, 10);
    paste_clipboard();
    EXPECT_EQ(lines(), (Lines{long_line, std::string(60, 'q'), "short"}));
    EXPECT_EQ(editor_config.modified, 0);
}

TEST_F(CommandTest, DeletingTheOnlyCharacterOfALineRemovesIt) {
    set_lines({"a", "x", "b"});
    put_cursor(1, 1);
    backspace();
    EXPECT_EQ(lines(), (Lines{"a", "b"}));
    EXPECT_EQ(document.cursor_line, 1);
    // At the end of the document the emptied line stays, absent, for typing.
    set_lines({"a", "x"});
    put_cursor(1, 0);
    delete_forward();
    EXPECT_EQ(lines(), (Lines{"a", ABSENT}));
    type_char('y');
    EXPECT_EQ(lines(), (Lines{"a", "y", ABSENT}));
}

TEST_F(CommandTest, BackspaceAndDeleteJoinLines) {
    set_lines({"ab", "cd", "ef"});
    put_cursor(1, 0);
    backspace();
    EXPECT_EQ(lines(), (Lines{"abcd", "ef"}));
    EXPECT_EQ(document.cursor_column, 2);
    line_end();
    delete_forward();
    // The last paragraph, rebuilt, leaves an absent line after it.
    EXPECT_EQ(lines(), (Lines{"abcdef", ABSENT}));
    EXPECT_EQ(document.cursor_column, 4);
}

TEST_F(CommandTest, NewLineBreaksTheParagraphAtTheCursor) {
    const std::string para =
        "one two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen sixteen "
        "seventeen eighteen nineteen twenty";
    load(para + "\r\nnext\r\n");
    ASSERT_TRUE(continued(0));
    ASSERT_TRUE(continued(1));
    put_cursor(0, 8);  // before "three"
    new_line();
    EXPECT_EQ(document.cursor_line, 1);
    EXPECT_EQ(document.cursor_column, 0);
    EXPECT_EQ(line(1).substr(0, 5), "three");
    ASSERT_EQ(document_save(path.c_str()), 0);
    EXPECT_EQ(read_file(path), "one two \r\n" + para.substr(8) + "\r\nnext\r\n");

    // Within a wrapped line the rest of the paragraph stays with the tail.
    load(para + "\r\n");
    put_cursor(1, 0);
    const std::string second = line(1);
    new_line();
    ASSERT_EQ(document_save(path.c_str()), 0);
    const size_t at = para.find(second);
    EXPECT_EQ(read_file(path), para.substr(0, at - 1) + " \r\n" + para.substr(at) + "\r\n");
}

TEST_F(CommandTest, BackspaceAtAParagraphStartJoinsTheParagraphs) {
    const std::string para = "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi omicron";
    load("first\r\n" + para + "\r\n");
    put_cursor(1, 0);
    backspace();
    ASSERT_EQ(document_save(path.c_str()), 0);
    EXPECT_EQ(read_file(path), "first" + para + "\r\n");

    // At the start of a paragraph's last wrapped line the blank between the
    // lines goes, and the next paragraph stays apart.
    load(para + "\r\nnext\r\n");
    const std::string first = line(0), second = line(1);
    ASSERT_EQ(first + " " + second, para);
    put_cursor(1, 0);
    backspace();
    ASSERT_EQ(document_save(path.c_str()), 0);
    EXPECT_EQ(read_file(path), first + second + "\r\nnext\r\n");
}

TEST_F(CommandTest, TypingAtTheEndOfAFullLineFlowsIntoTheNext) {
    load(std::string(50, 'a') + " bb\r\n");
    ASSERT_EQ(lines(), (Lines{std::string(50, 'a') + " bb"}));
    put_cursor(0, 53);
    type_char('c');
    EXPECT_EQ(wrapped(), (Lines{std::string(50, 'a') + "~", "bbc", ABSENT}));
    EXPECT_EQ(document.cursor_line, 1);
    EXPECT_EQ(document.cursor_column, 3);
}

TEST_F(CommandTest, ClearLineAndReformat) {
    load("one two\r\n");
    put_cursor(0, 4);
    clear_line();
    EXPECT_EQ(lines(), (Lines{""}));
    EXPECT_EQ(document.cursor_column, 0);
    // Two short lines of one paragraph, broken at a blank, become one line
    // again.
    set_lines({"abc", "def"});
    line_at(0)->flags |= LINE_CONTINUED;
    set_gap(line_at(0), " ", 1);
    put_cursor(1, 1);
    reformat_paragraph();
    EXPECT_EQ(lines(), (Lines{"abc def", ABSENT, ABSENT}));
    EXPECT_EQ(document.cursor_column, 5);
}

}  // namespace

namespace {

struct CodeCase {
    int code;
    Lines expected;
    int line, column;  // the cursor afterwards
};

TEST_F(CommandTest, KeyboardCodesTypeOrEdit) {
    const CodeCase cases[] = {
        {'Q', {"one", "twQo", "three"}, 1, 3},
        {127, {"one", "tw\x7fo", "three"}, 1, 3},
        {182, {"one", "to", "three"}, 1, 1},     // BACKSPACE
        {172, {"one", "to", "three"}, 1, 1},     // DEL, also backwards
        {179, {"one", "", "three"}, 1, 0},       // CLEAR
        {164, {"one", "two", "three"}, 0, 0},    // HOME
        {183, {"one", "tw", "o", "three"}, 2, 0},  // ENTER
        {200, {"one", "two", "three"}, 1, 2},    // anything else
        {31, {"one", "two", "three"}, 1, 2},
    };
    for (const CodeCase& c : cases) {
        set_lines({"one", "two", "three"});
        put_cursor(1, 2);
        keyboard_code(c.code);
        EXPECT_EQ(lines(), c.expected) << c.code;
        EXPECT_EQ(document.cursor_line, c.line) << c.code;
        EXPECT_EQ(document.cursor_column, c.column) << c.code;
    }
}

// The reset leaves the editor as before its first opening: no document, an
// empty clipboard, no file name, and its own keyboard functions back in
// place of a stand-in; the next editor_init starts an empty document.
TEST_F(CommandTest, ResetLeavesNoDocumentUntilTheNextInit) {
    set_lines({"abc", "def"});
    put_cursor(0, 0);
    toggle_selection();
    put_cursor(1, 2);
    follow_selection();
    copy_selection();
    ASSERT_EQ(clip().size(), 2u);
    std::snprintf(editor_config.file_name, sizeof editor_config.file_name, "%s", path.c_str());
    editor_keyboard.open = nullptr;

    editor_reset();
    EXPECT_EQ(editor_ready(), 0);
    EXPECT_EQ(line_at(0), nullptr);
    EXPECT_EQ(clipboard.first, nullptr);
    EXPECT_EQ(clipboard.count, 0);
    EXPECT_STREQ(editor_config.file_name, "");
    EXPECT_EQ(editor_keyboard.open, &osk_open);
    EXPECT_EQ(editor_keyboard.draw, &draw_keyboard);

    editor_init();
    EXPECT_EQ(lines(), std::vector<std::string>{""});
    EXPECT_EQ(document.cursor_line, 0);
    EXPECT_EQ(document.sel_active, 0);
    EXPECT_EQ(editor_config.modified, 0);
}

}  // namespace
