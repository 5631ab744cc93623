// Word wrap: a paragraph's text broken at separators into display lines of
// at most the wrap width, and the rebuilding of the paragraph around a line
// after an edit.
#include <cstdlib>
#include <cstring>

#include "editor/commands.h"
#include "editor/document.h"

namespace {

bool is_separator(char c) { return c == '\t' || c == ' ' || c == '\v' || c == '\f'; }

// Puts the cursor at column `column` of line i, but not beyond the line's
// length; column 0 when no line could be inserted there.
void place_cursor(TextLine* t, int i, int column) {
    Document& d = document;
    d.cursor_line = i < d.max_lines ? i : d.max_lines - 1;
    if (!t) column = 0;
    else if (column > t->len) column = t->len;
    d.cursor_column = column;
}

}  // namespace

int wrap_paragraph(int i, int o) {
    const char* s = document.paragraph;
    const int n = static_cast<int>(std::strlen(s));
    if (n == 0) return i;
    const int w = editor_config.wrap_width;
    int p = 0, r = n;
    TextLine* last = nullptr;
    for (;;) {
        const int offset = n - r;
        if (r <= w) {
            TextLine* t = insert_line(i, s + p, r);
            if (t) t->flags |= LINE_CONTINUED;
            last = t;
            if (o >= 0 && offset <= o && o <= n) place_cursor(t, i, o - offset);
            break;
        }
        // Break at the separator at the wrap width, else at the last one
        // before it; a word longer than the whole width breaks hard.
        int k = w;
        if (!is_separator(s[p + w])) {
            for (int j = p + w - 1; j > p; j--)
                if (is_separator(s[j])) {
                    k = j - p;
                    break;
                }
        }
        TextLine* t = insert_line(i, s + p, k);
        if (t) t->flags |= LINE_CONTINUED;
        last = t;
        if (o >= 0 && offset <= o && o <= offset + k) place_cursor(t, i, o - offset);
        r -= k;
        p += k;
        // The separators at a break are not shown: they become the line's
        // gap, which saving writes back.
        const int gap_start = p;
        while (r > 0 && is_separator(s[p])) {
            r--;
            p++;
        }
        if (t) set_gap(t, s + gap_start, static_cast<uint32_t>(p - gap_start));
        if (r == 0) break;
        i++;
    }
    if (last) last->flags &= static_cast<uint8_t>(~LINE_CONTINUED);
    return i + 1;
}

void rewrap_paragraph(int i) {
    Document& d = document;
    TextLine* at = line_at(i);
    if (!at) return;

    auto continued = [](int k) {
        TextLine* t = line_at(k);
        return t && (t->flags & LINE_CONTINUED);
    };
    int start = i;
    while (start > 0 && continued(start - 1)) start--;
    int end = i;
    while (continued(end) && end + 1 < d.count && line_at(end + 1)) end++;

    // The paragraph's text is each line's text followed by its gap; a line
    // an edit has emptied leaves its gap out too, so the words on both
    // sides of it stay one separator run apart.
    auto joined = [](const TextLine* t) { return t && t->len > 0; };
    int total = 0;
    int offset = -1;
    for (int k = start; k <= end; k++) {
        TextLine* t = line_at(k);
        if (k == d.cursor_line) {
            const int len = line_length(k);
            offset = total + (d.cursor_column < len ? d.cursor_column : len);
        }
        if (joined(t)) total += t->len + static_cast<int>(t->gap_len);
    }
    if (total > d.paragraph_size) {
        char* p = static_cast<char*>(std::realloc(d.paragraph, static_cast<size_t>(total) + 1));
        if (!p) std::abort();
        d.paragraph = p;
        d.paragraph_size = total;
    }

    char* out = d.paragraph;
    for (int k = start; k <= end; k++) {
        TextLine* t = line_at(k);
        if (!joined(t)) continue;
        std::memcpy(out, t->text, t->len);
        out += t->len;
        if (t->gap_len) std::memcpy(out, t->gap, t->gap_len);
        out += t->gap_len;
    }
    *out = '\0';

    delete_lines(start, end - start + 1);
    wrap_paragraph(start, offset);
}

void rewrap_current() {
    if (!editor_config.word_wrap) return;
    rewrap_paragraph(document.cursor_line);
    clamp_column(true);
    clamp_line();
    document.sel_active = 0;
}

void break_line_at_cursor() {
    Document& d = document;
    split_line(d.cursor_line, d.cursor_column);
    d.cursor_column = 0;
    d.cursor_line++;
    rewrap_current();
    clamp_column(true);
    clamp_line();
}
