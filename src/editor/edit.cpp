// The editing commands. Each ends by wrapping its paragraph again, so text
// typed at the end of a full line flows into the next one at once.
#include "editor/commands.h"
#include "editor/document.h"

void type_char(char ch) {
    Document& d = document;
    // A character that would make the line too long is not typed at all.
    if (!insert_char(d.cursor_line, d.cursor_column, ch)) return;
    d.cursor_column++;
    rewrap_current();
    clamp_column(true);
    d.sel_active = 0;
}

void backspace() {
    Document& d = document;
    if (d.sel_active) {
        cut_selection();
    } else if (d.cursor_column > 0) {
        delete_char_before(d.cursor_column);
        d.cursor_column--;
        rewrap_current();
        clamp_column(true);
    } else if (d.cursor_line > 0) {
        join_lines(d.cursor_line);
        rewrap_current();
        clamp_column(true);
        clamp_line();
    }
    d.sel_active = 0;
}

void delete_forward() {
    Document& d = document;
    if (d.sel_active) {
        cut_selection();
    } else {
        TextLine* t = create_line(d.cursor_line);
        if (t && d.cursor_column < t->len) delete_char_at(d.cursor_column);
        else join_lines(d.cursor_line + 1);
    }
    d.sel_active = 0;
    rewrap_current();
}

void new_line() {
    break_line_at_cursor();
    follow_selection();
    document.sel_active = 0;
}

void clear_line() {
    Document& d = document;
    set_line(d.cursor_line, "", 0);
    d.cursor_column = 0;
    clamp_column(true);
    d.sel_active = 0;
}

void reformat_paragraph() {
    rewrap_paragraph(document.cursor_line);
    clamp_column(true);
    clamp_line();
    document.sel_active = 0;
}
