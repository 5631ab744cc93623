// Cursor movement. The column may lie beyond the end of its line (typing
// there pads the line with blanks); the goal column is where vertical moves
// try to return, and LAST_COLUMN as the goal means "the end of the line".
#include "editor/commands.h"
#include "editor/document.h"
#include "input/pad.h"

namespace {

// Moves the cursor held in the shared document and settles it afterwards. A command first writes a
// raw line and column, which may lie outside the text, then hands over to one of the after_
// helpers or finishes in place. The helpers differ in what they clamp and in what order, update an
// open selection, and set moved, which makes draw_cursor show the bar whatever its blink phase.
constexpr int PAGE = VISIBLE_ROWS;
constexpr int TEXT_LEFT = 160 - 3 * VISIBLE_COLUMNS;
constexpr int TEXT_RIGHT = TEXT_LEFT + 6 * VISIBLE_COLUMNS;
constexpr int TEXT_TOP = 120 - 5 * VISIBLE_ROWS;

bool is_blank(char c) { return c == ' '; }

// The column on the line reached by a vertical move.
int vertical_target(bool down) {
    Document& d = document;
    // The caller has already changed cursor_line, so this is the line arrived at, while
    // cursor_column still holds the old column.
    TextLine* t = line_at(d.cursor_line);
    if (!t) return 0;
    const int len = t->len;
    // With column 40, goal 20 and a length of 30 the result is 20; with goal 35 it is 30.
    if (d.end_of_line_mode || d.cursor_column > len) {
        if (d.goal_column != 0 && len > d.goal_column) return d.goal_column;
        return len;
    }
    if (d.goal_column <= len) return d.goal_column;
    // The goal lies past this line: going down takes the end, going up keeps the old column, which
    // the test above has shown to fit.
    return down ? len : d.cursor_column;
}

void after_vertical() {
    clamp_column(false);
    clamp_line();
    follow_selection();
    document.moved = 1;
}

// The selection is updated before the column is clamped, so it sees the column as the command left
// it.
void after_horizontal() {
    clamp_line();
    follow_selection();
    clamp_column(true);
    document.moved = 1;
}

void after_jump() {
    clamp_column(false);
    clamp_line();
    follow_selection();
    document.moved = 1;
}

void after_page() {
    clamp_line();
    follow_selection();
    document.moved = 1;
}

// Leaves the line unclamped, which cursor_to_pointer relies on.
void after_word() {
    clamp_column(true);
    follow_selection();
    document.moved = 1;
}

}  // namespace

// While a selection is open, its nearer end follows the cursor.
void follow_selection() {
    Document& d = document;
    if (!d.sel_active) return;
    const int l = d.cursor_line, c = d.cursor_column;
    if (l < d.sel_start_line) {
        d.sel_start_line = l;
        d.sel_start_column = c;
        return;
    }
    if (l > d.sel_end_line) {
        d.sel_end_line = l;
        d.sel_end_column = c;
        return;
    }
    if (l == d.sel_start_line && c < d.sel_start_column) d.sel_start_column = c;
    if (l == d.sel_end_line && c > d.sel_end_column) d.sel_end_column = c;
    if (l == d.sel_end_line - 1 && l > d.sel_start_line) {
        d.sel_end_line = l;
        d.sel_end_column = c;
        return;
    }
    if (l == d.sel_start_line + 1 && l < d.sel_end_line) {
        d.sel_start_line = l;
        d.sel_start_column = c;
    }
}

void cursor_down() {
    Document& d = document;
    if (d.cursor_line + 1 < d.count) {
        d.cursor_line++;
        d.cursor_column = vertical_target(true);
    }
    after_vertical();
}

void cursor_up() {
    Document& d = document;
    if (d.cursor_line > 0) {
        d.cursor_line--;
        d.cursor_column = vertical_target(false);
    }
    after_vertical();
}

void cursor_left() {
    Document& d = document;
    if (!line_at(d.cursor_line)) {
        d.cursor_column = 0;
    } else if (d.cursor_column > 0) {
        d.cursor_column--;
    } else if (d.cursor_line > 0) {
        d.cursor_line--;
        // Read after the decrement, so this is the length of the line above.
        d.cursor_column = line_length(d.cursor_line);
        d.goal_column = LAST_COLUMN;
    }
    after_horizontal();
}

void cursor_right() {
    Document& d = document;
    TextLine* t = line_at(d.cursor_line);
    const bool next_exists = d.cursor_line + 1 < d.count;
    // Equality matters: a column already past the end fails this test and keeps moving right
    // instead of going to the next line.
    if (!t || d.cursor_column == t->len) {
        if (next_exists) {
            d.cursor_line++;
            d.cursor_column = 0;
        } else if (t) {
            // Only the last line lets the cursor step off its end, from 5 to 6 on a line of five
            // characters.
            d.cursor_column++;
        }
    } else {
        d.cursor_column++;
    }
    after_horizontal();
}

void line_start() {
    document.cursor_column = 0;
    clamp_column(true);
    document.moved = 1;
}

void line_end() {
    Document& d = document;
    if (TextLine* t = line_at(d.cursor_line)) {
        d.cursor_column = t->len;
        // Together with the goal below, this makes later vertical moves aim for line ends.
        d.end_of_line_mode = 1;
        d.goal_column = LAST_COLUMN;
    } else {
        d.cursor_column = 0;
    }
    clamp_column(true);
    follow_selection();
    d.moved = 1;
}

void document_start() {
    document.cursor_line = 0;
    document.cursor_column = 0;
    after_jump();
}

void document_end() {
    // One past the last line's index; the line is left for clamp_line to settle.
    document.cursor_line = document.count;
    document.cursor_column = 0;
    after_jump();
}

void page_down() {
    document.cursor_line += PAGE;
    after_page();
}

void page_up() {
    document.cursor_line -= PAGE;
    after_page();
}

// Only the blank separates words here.
void word_left() {
    Document& d = document;
    TextLine* t = line_at(d.cursor_line);
    if (!t || t->len == 0) {
        d.cursor_column = 0;
        after_word();
        return;
    }
    const char* s = t->text;
    // A cursor in the padding counts as standing at the line's end, so the scan stays inside the
    // text.
    const int c = d.cursor_column < t->len ? d.cursor_column : t->len;
    int column = -1;
    if (c > 1) {
        int j = c - 1;
        if (is_blank(s[j])) {
            j = c - 2;
            while (j >= 1 && is_blank(s[j])) j--;
        }
        if (j >= 1) {
            int m = j - 1;
            while (m >= 1 && !is_blank(s[m])) m--;
            // m is the blank before the word: in "ab cd" from column 5 it stops at 2, giving 3.
            if (m >= 1) column = m + 1;
        }
    }
    // The scan reached the line's first character without finding a word start.
    if (column < 0) column = is_blank(s[0]) ? 1 : 0;
    d.cursor_column = column;
    after_word();
}

void word_right() {
    Document& d = document;
    TextLine* t = line_at(d.cursor_line);
    if (!t || t->len == 0) {
        d.cursor_column = 0;
    } else if (d.cursor_column < t->len) {
        const char* s = t->text;
        // Skips the rest of the current word, then the blanks after it: "ab  cd" goes from 0 to 4.
        // With no further word it stops at the line's end.
        int c = d.cursor_column;
        while (c < t->len && !is_blank(s[c])) c++;
        while (c < t->len && is_blank(s[c])) c++;
        d.cursor_column = c;
    }
    after_word();
}

void cursor_to_pointer(const PadState* pad) {
    Document& d = document;
    const int x = pad->pointer_x, y = pad->pointer_y;
    if (x > TEXT_LEFT && x < TEXT_RIGHT && y > TEXT_TOP) {
        // Cells are 6 pixels wide, so with the left edge at 1, x = 20 falls in the fourth visible
        // column, first_column + 3.
        d.cursor_column = d.first_column + (x - TEXT_LEFT) / 6;
        d.cursor_line = d.top_line + (y - TEXT_TOP) / 10;
        // The line may lie past the document's end (typing there creates
        // the lines up to it), but never past the line table.
        if (d.cursor_line >= d.max_lines) d.cursor_line = d.max_lines - 1;
    }
    after_word();
}
