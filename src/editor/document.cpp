// The document's line table and the line operations every edit is made of.
//
// Every operation keeps the table's invariants: each line's text is
// terminated, holds no NUL, and its length stays within its capacity and
// the maximum line length; count stays between 1 and the table's size once
// the document exists. An insertion that would pass the maximum line
// length is refused and leaves the line as it was.
#include "editor/document.h"

#include <cstdlib>
#include <cstring>

#include "gfx/draw.h"

Document document;
Clipboard clipboard;
EditorConfig editor_config;

namespace {

// Room for the first paragraph; the buffer grows when a longer one is wrapped.
constexpr int FIRST_PARAGRAPH_SIZE = 2048;

void touch() { editor_config.modified = 1; }

// Moves entries [from, count) one place down, opening entry `from`.
// Callers make sure count < max_lines.
void open_entry(int from) {
    Document& d = document;
    if (from < d.count)
        std::memmove(&d.lines[from + 1], &d.lines[from], sizeof(TextLine*) * static_cast<size_t>(d.count - from));
    d.lines[from] = nullptr;
}

void remove_chars(TextLine* t, int at, int n) {
    if (!t || n <= 0 || at < 0 || at + n > t->len) return;
    std::memmove(t->text + at, t->text + at + n, static_cast<size_t>(t->len - at - n + 1));
    t->len = static_cast<uint16_t>(t->len - n);
}

}  // namespace

TextLine* line_at(int i) {
    if (!document.lines || i < 0 || i >= document.max_lines) return nullptr;
    return document.lines[i];
}

TextLine* create_line(int i) {
    if (TextLine* t = line_at(i)) return t;
    return set_line(i, "", 0);
}

TextLine* new_text_line() { return static_cast<TextLine*>(std::calloc(1, sizeof(TextLine))); }

void free_text_line(TextLine* line) {
    if (!line) return;
    std::free(line->text);
    std::free(line->gap);
    std::free(line);
}

void set_gap(TextLine* line, const char* text, uint32_t n) {
    std::free(line->gap);
    line->gap = nullptr;
    line->gap_len = 0;
    if (n == 0) return;
    line->gap = static_cast<char*>(std::malloc(n));
    if (!line->gap) std::abort();
    std::memcpy(line->gap, text, n);
    line->gap_len = n;
}

namespace {

// Hands line `from`'s gap to line `to`, whose own gap goes.
void move_gap(TextLine* from, TextLine* to) {
    std::free(to->gap);
    to->gap = from->gap;
    to->gap_len = from->gap_len;
    from->gap = nullptr;
    from->gap_len = 0;
}

}  // namespace

void grow_line(TextLine* line, int n) {
    const int m = n < document.max_line_length ? n : document.max_line_length;
    if (m <= line->capacity && line->text) return;
    const int cap = m > line->capacity ? m : line->capacity;
    char* p = static_cast<char*>(std::realloc(line->text, static_cast<size_t>(cap) + 1));
    if (!p) std::abort();
    if (!line->text) p[0] = '\0';
    line->text = p;
    line->capacity = static_cast<uint16_t>(cap);
    touch();
}

TextLine* set_line(int i, const char* text, int n) {
    Document& d = document;
    if (!d.lines || i < 0 || i >= d.max_lines) return nullptr;
    if (n > d.max_line_length) n = d.max_line_length;
    TextLine*& t = d.lines[i];
    if (!t) t = new_text_line();
    if (!t) std::abort();
    if (!t->text || n >= t->capacity) {
        char* p = static_cast<char*>(std::malloc(static_cast<size_t>(n) + 1));
        if (!p) std::abort();
        std::free(t->text);
        t->text = p;
        t->capacity = static_cast<uint16_t>(n);
    }
    std::memmove(t->text, text, static_cast<size_t>(n));
    t->text[n] = '\0';
    t->len = static_cast<uint16_t>(n);
    if (d.count < i + 1) d.count = i + 1;
    touch();
    return t;
}

TextLine* insert_line(int i, const char* text, int n) {
    Document& d = document;
    if (d.count >= d.max_lines || i < 0 || i >= d.max_lines) return nullptr;
    if (i < d.count) open_entry(i);
    TextLine* t = set_line(i, text, n);
    // The line after one inserted at or beyond the end stays absent; count
    // never passes the table's size.
    if (d.count < d.max_lines) d.count++;
    clamp_column(true);
    clamp_line();
    return t;
}

void delete_line(int i) {
    Document& d = document;
    if (i < 0 || i >= d.max_lines) return;
    free_text_line(d.lines[i]);
    d.lines[i] = nullptr;
    if (i < d.count - 1) {
        std::memmove(&d.lines[i], &d.lines[i + 1], sizeof(TextLine*) * static_cast<size_t>(d.count - 1 - i));
        d.lines[d.count - 1] = nullptr;
    }
    if (i < d.count) d.count--;
    if (d.count <= 0) {
        d.count = 0;
        set_line(0, "", 0);
    }
    d.sel_active = 0;
    touch();
}

void delete_lines(int i, int n) {
    Document& d = document;
    if (i < 0) return;
    if (i + n > d.max_lines) n = d.max_lines - i;
    if (n > 0) {
        for (int k = i; k < i + n; k++) {
            free_text_line(d.lines[k]);
            d.lines[k] = nullptr;
        }
        // With lines after the block they close the gap; otherwise the
        // freed entries stay as absent lines at the end.
        if (d.count > i + n) {
            std::memmove(&d.lines[i], &d.lines[i + n], sizeof(TextLine*) * static_cast<size_t>(d.count - i - n));
            for (int k = d.count - n; k < d.count; k++) d.lines[k] = nullptr;
            d.count -= n;
        }
        touch();
    }
    if (d.count <= 0) {
        d.count = 0;
        set_line(0, "", 0);
    }
    d.sel_active = 0;
}

void split_line(int i, int c) {
    Document& d = document;
    if (d.count >= d.max_lines || i < 0 || i + 1 >= d.max_lines) return;
    TextLine* head = create_line(i);
    open_entry(i + 1);
    TextLine* tail = set_line(i + 1, "", 0);
    if (c < 0) c = 0;
    if (head->len > c) {
        const int n = head->len - c;
        grow_line(tail, n * 3 / 2 + 1);
        std::memcpy(tail->text, head->text + c, static_cast<size_t>(n) + 1);
        tail->len = static_cast<uint16_t>(n);
        head->text[c] = '\0';
        head->len = static_cast<uint16_t>(c);
    }
    // The paragraph now ends at the split, and the tail carries on wherever
    // the split line carried on, so the rest of a wrapped paragraph stays
    // joined to the tail.
    tail->flags = head->flags & LINE_CONTINUED;
    head->flags &= static_cast<uint8_t>(~LINE_CONTINUED);
    move_gap(head, tail);
    if (d.count < d.max_lines) d.count++;
    touch();
}

int join_lines(int i) {
    Document& d = document;
    if (i < 1 || i >= d.max_lines) return 0;
    if (line_length(i - 1) + line_length(i) > d.max_line_length) return 0;
    TextLine* lower = create_line(i);
    TextLine* upper = create_line(i - 1);
    const int old_len = upper->len;
    grow_line(upper, old_len + lower->len);
    std::memcpy(upper->text + old_len, lower->text, static_cast<size_t>(lower->len) + 1);
    upper->len = static_cast<uint16_t>(old_len + lower->len);
    // The joined line ends where the lower line ended: within a paragraph
    // or at its end.
    // The separators between them go, as typing backspace there removes
    // what stood between the two words.
    upper->flags = static_cast<uint8_t>((upper->flags & ~LINE_CONTINUED) | (lower->flags & LINE_CONTINUED));
    move_gap(lower, upper);
    d.cursor_line = i - 1;
    d.cursor_column = old_len;
    delete_line(i);
    return 1;
}

int insert_char(int i, int c, char ch) {
    Document& d = document;
    if (ch == '\0' || i < 0 || i >= d.max_lines || c < 0) return 0;
    const int len = line_length(i);
    const int new_len = c < len ? len + 1 : c + 1;
    if (new_len > d.max_line_length) return 0;
    TextLine* t = create_line(i);
    if (c < len) {
        if (len + 1 >= t->capacity) grow_line(t, len * 3 / 2 + 1);
        std::memmove(t->text + c + 1, t->text + c, static_cast<size_t>(len - c) + 1);
        t->text[c] = ch;
    } else {
        grow_line(t, c * 3 / 2 + 1);
        std::memset(t->text + len, ' ', static_cast<size_t>(c - len));
        t->text[c] = ch;
        t->text[c + 1] = '\0';
    }
    t->len = static_cast<uint16_t>(new_len);
    d.sel_active = 0;
    touch();
    return 1;
}

void delete_char_at(int c) {
    TextLine* t = create_line(document.cursor_line);
    if (t && c >= 0 && c < t->len) {
        remove_chars(t, c, 1);
        touch();
    }
    document.sel_active = 0;
}

void delete_char_before(int c) {
    TextLine* t = create_line(document.cursor_line);
    if (t && c > 0 && c <= t->len) {
        remove_chars(t, c - 1, 1);
        touch();
    }
}

void delete_range(int line, int from, int to) {
    TextLine* t = line_at(line);
    if (!t || from < 0 || from > t->len) return;
    const int last = to < t->len - 1 ? to : t->len - 1;
    if (last < from) return;
    remove_chars(t, from, last - from + 1);
    touch();
}

void clipboard_clear() {
    for (ClipNode* n = clipboard.first; n;) {
        ClipNode* next = n->next;
        free_text_line(n->line);
        std::free(n);
        n = next;
    }
    clipboard = Clipboard{};
}

void document_clear() {
    Document& d = document;
    // Every line is released, record and text, so a cleared table holds
    // only absent lines and nothing of the old document can come back.
    // Entries from count on are always absent.
    for (int i = 0; d.lines && i < d.count; i++) {
        free_text_line(d.lines[i]);
        d.lines[i] = nullptr;
    }
    d.count = 0;
    d.top_line = d.first_column = 0;
    d.cursor_line = d.cursor_column = 0;
    d.blink_phase = d.moved = 0;
    d.end_of_line_mode = d.goal_column = 0;
    d.sel_start_line = d.sel_start_column = d.sel_end_line = d.sel_end_column = d.sel_active = 0;
    set_line(0, "", 0);
}

void document_new(const char* name) {
    document_clear();
    editor_config.modified = 0;
    // A new document under the name of a file that could not be loaded
    // still must not replace that file.
    if (std::strcmp(name, editor_config.file_name) != 0) editor_config.keep_file = 0;
    std::strncpy(editor_config.file_name, name, FILE_NAME_SIZE - 1);
    editor_config.file_name[FILE_NAME_SIZE - 1] = '\0';
}

void document_reset() {
    Document& d = document;
    for (int i = 0; d.lines && i < d.max_lines; i++) free_text_line(d.lines[i]);
    std::free(d.lines);
    std::free(d.paragraph);
    d = Document{};
    clipboard_clear();
    editor_config = EditorConfig{};
}

int editor_ready() { return document.lines != nullptr; }

void editor_init() {
    Document& d = document;
    if (!d.lines) {
        d = Document{};
        d.lines = static_cast<TextLine**>(std::calloc(MAX_LINES, sizeof(TextLine*)));
        d.paragraph = static_cast<char*>(std::malloc(FIRST_PARAGRAPH_SIZE + 1));
        if (!d.lines || !d.paragraph) std::abort();
        d.paragraph_size = FIRST_PARAGRAPH_SIZE;
    }
    d.max_line_length = MAX_LINE_LENGTH;
    d.max_lines = MAX_LINES;
    clipboard_clear();
    document_new("");
    // The palette needs the screen's pixel format; the document alone does not.
    if (screen_surface) build_palette();
    editor_config.line_ends = "\r\n";
    editor_config.expand_tabs = 0;
    editor_config.tab_width = 4;
    editor_config.text_colour = 10;
    editor_config.background = 16;
    editor_config.visible_columns = VISIBLE_COLUMNS;
    editor_config.visible_rows = VISIBLE_ROWS;
    editor_config.wrap_width = WRAP_WIDTH;
    editor_config.word_wrap = 1;
}

// Columns kept left of the cursor when the view scrolls left.
static constexpr int SCROLL_BACK = VISIBLE_COLUMNS / 3;

void clamp_column(bool update_goal) {
    Document& d = document;
    if (d.cursor_column >= d.max_line_length) d.cursor_column = d.max_line_length - 1;
    if (d.cursor_column - d.first_column >= VISIBLE_COLUMNS) d.first_column = d.cursor_column - (VISIBLE_COLUMNS - 1);
    if (d.cursor_column < 0) d.cursor_column = 0;
    if (d.first_column > d.cursor_column) {
        d.first_column = d.cursor_column - SCROLL_BACK;
        if (d.first_column < 0) d.first_column = 0;
    }
    TextLine* t = line_at(d.cursor_line);
    if (!t || t->len == 0) return;
    if (d.cursor_column != t->len) {
        d.end_of_line_mode = 0;
        if (update_goal) d.goal_column = d.cursor_column;
    } else if (!d.end_of_line_mode && update_goal) {
        d.goal_column = d.cursor_column;
    }
}

void clamp_line() {
    Document& d = document;
    if (d.cursor_line >= d.count) d.cursor_line = d.count - 1;
    if (d.cursor_line - d.top_line >= VISIBLE_ROWS) d.top_line = d.cursor_line - (VISIBLE_ROWS - 1);
    if (d.cursor_line < 0) d.cursor_line = 0;
    if (d.top_line > d.cursor_line) d.top_line = d.cursor_line;
}
