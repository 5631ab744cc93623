// The selection, which grows and shrinks with the cursor, and the clipboard
// of copied lines. Both ends of the selection are inclusive.
#include <cstdlib>

#include "editor/commands.h"
#include "editor/document.h"
#include "input/pad.h"

namespace {

void append_clip(const char* text, int n) {
    TextLine* t = new_text_line();
    ClipNode* node = static_cast<ClipNode*>(std::calloc(1, sizeof(ClipNode)));
    if (!t || !node) std::abort();
    t->text = static_cast<char*>(std::malloc(static_cast<size_t>(n) + 1));
    if (!t->text) std::abort();
    for (int k = 0; k < n; k++) t->text[k] = text[k];
    t->text[n] = '\0';
    t->len = t->capacity = static_cast<uint16_t>(n);
    node->line = t;
    if (clipboard.last) clipboard.last->next = node;
    else clipboard.first = node;
    clipboard.last = node;
    clipboard.count++;
}

// Copies columns from..to of a line, never past its last character.
void clip_part(int line, int from, int to) {
    TextLine* t = line_at(line);
    if (!t || from < 0 || from >= t->len) {
        append_clip("", 0);
        return;
    }
    if (to > t->len - 1) to = t->len - 1;
    append_clip(t->text + from, to >= from ? to - from + 1 : 0);
}

// Whether the characters of the clipboard's first and last lines fit the
// lines they are typed into; a paste that would pass the maximum line
// length is refused whole.
bool paste_fits() {
    const Document& d = document;
    const int first_len = clipboard.first->line->len;
    const int len = line_length(d.cursor_line);
    const int base = d.cursor_column > len ? d.cursor_column : len;
    if (base + first_len > d.max_line_length) return false;
    if (clipboard.count == 1) return true;
    // The last line is typed at the start of what follows the cursor after
    // the break: the rest of the cursor line, wrapped, or the next line.
    const int rest = d.cursor_column < len ? len - d.cursor_column : 0;
    int target = line_length(d.cursor_line + 1);
    if (rest > target) target = rest;
    if (target < WRAP_WIDTH) target = WRAP_WIDTH;
    return target + clipboard.last->line->len <= d.max_line_length;
}

void type_clip_line(const TextLine* t) {
    Document& d = document;
    for (int k = 0; k < t->len; k++) {
        insert_char(d.cursor_line, d.cursor_column, t->text[k]);
        d.cursor_column++;
    }
}

}  // namespace

int selection_nonempty() {
    const Document& d = document;
    return d.sel_active && (d.sel_start_line != d.sel_end_line || d.sel_start_column != d.sel_end_column);
}

int is_selected(int l, int k) {
    const Document& d = document;
    const int sl = d.sel_start_line, sc = d.sel_start_column, el = d.sel_end_line, ec = d.sel_end_column;
    if (sl == el) return sc != ec && l == sl && sc <= k && k <= ec;
    return (l == sl && k >= sc) || (l == el && k <= ec) || (sl < l && l < el);
}

void toggle_selection() {
    Document& d = document;
    d.sel_active = !d.sel_active;
    if (d.sel_active) {
        d.sel_start_line = d.sel_end_line = d.cursor_line;
        d.sel_start_column = d.sel_end_column = d.cursor_column;
    }
    wait_for_release();
}

void copy_selection() {
    Document& d = document;
    if (!selection_nonempty()) return;
    clipboard_clear();
    const int sl = d.sel_start_line, sc = d.sel_start_column, el = d.sel_end_line, ec = d.sel_end_column;
    if (sl == el) {
        clip_part(sl, sc, ec);
    } else {
        clip_part(sl, sc, LAST_COLUMN);
        for (int l = sl + 1; l < el; l++) clip_part(l, 0, LAST_COLUMN);
        clip_part(el, 0, ec);
    }
    d.sel_active = 0;
}

void cut_selection() {
    Document& d = document;
    if (!selection_nonempty()) return;
    const int sl = d.sel_start_line, sc = d.sel_start_column, el = d.sel_end_line, ec = d.sel_end_column;
    copy_selection();
    d.cursor_line = sl;
    d.cursor_column = sc;
    if (sl == el) {
        delete_range(sl, sc, ec);
    } else {
        delete_range(sl, sc, line_length(sl));
        delete_range(el, 0, ec);
        delete_lines(sl + 1, el - sl - 1);
        // What is left of the first and the last line becomes one line.
        create_line(sl);
        join_lines(sl + 1);
        rewrap_current();
    }
    d.sel_active = 0;
    rewrap_current();
    clamp_column(true);
    clamp_line();
}

void paste_clipboard() {
    Document& d = document;
    if (!clipboard.first || d.sel_active) return;
    if (!paste_fits()) return;
    type_clip_line(clipboard.first->line);
    if (clipboard.count > 1) {
        break_line_at_cursor();
        for (ClipNode* n = clipboard.first->next; n && n != clipboard.last; n = n->next) {
            if (insert_line(d.cursor_line, n->line->text, n->line->len)) d.cursor_line++;
        }
        type_clip_line(clipboard.last->line);
    }
    rewrap_current();
    clamp_column(true);
    clamp_line();
}
