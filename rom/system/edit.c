/* The entry line's editor, shared by every screen that takes a line of
   the expression language: the home screen's entries, the functions of
   the Y= editor, the window's values, the table's start and step and the
   x a trace jumps to. It keeps the line, the cursor and the first
   character shown, types the keys' characters and the functions' names,
   and draws the line on the bottom row with marks where more of it lies. */
#include "system.h"
#include "font.h"
#include "keymap.h"
#include "calc/calc.h"

int edit_overwrite;

void edit_set(Edit *e, const u8 *s, unsigned n) {
    if (n > EDIT_MAX) n = EDIT_MAX;
    memcpy(e->text, s, n);
    e->len = e->cursor = (int)n;
    e->scroll = 0;
}

void edit_clear(Edit *e) { e->len = e->cursor = e->scroll = 0; }

void edit_insert(Edit *e, const char *s, int n) {
    int i;
    if (edit_overwrite) {
        for (i = 0; i < n; i++) {
            if (e->cursor < e->len) e->text[e->cursor++] = (u8)s[i];
            else if (e->len < EDIT_MAX) { e->text[e->cursor++] = (u8)s[i]; e->len++; }
        }
        return;
    }
    if (e->len + n > EDIT_MAX) return;
    memmove(e->text + e->cursor + n, e->text + e->cursor, (unsigned)(e->len - e->cursor));
    memcpy(e->text + e->cursor, s, (unsigned)n);
    e->len += n;
    e->cursor += n;
}

static void delete_at(Edit *e, int at) {
    if (at < 0 || at >= e->len) return;
    memmove(e->text + at, e->text + at + 1, (unsigned)(e->len - at - 1));
    e->len--;
    if (e->cursor > at) e->cursor--;
}

/* What the keys of the functions and symbols type. */
static const struct { u8 code; char text[6]; } typed[] = {
    {K_NEG, "\x80"}, {K_PI, "\x81"}, {K_SQRT, "\x82("}, {K_STORE, "\x83"}, {K_EE, "\x84"},
    {K_EXP, "\x85^("}, {KEYMAP_CONSTANT_E, "\x85"}, {K_ANGLE, "\x86"}, {K_LN, "ln("}, {K_SIN, "sin("},
    {K_COS, "cos("}, {K_TAN, "tan("}, {K_SIN_INV, "asin("}, {K_COS_INV, "acos("}, {K_TAN_INV, "atan("},
    {K_POWER, "^"}, {K_INV_X, "^\x80" "1"}, {K_ANS, "ans"},
};

int edit_key(Edit *e, int event) {
    int code = event & 0xFF, mods = event >> 8;
    unsigned i;
    if (code >= 32 && code < 127) {
        char ch = (char)code;
        /* The bracket keys' codes are crossed: the [ key gives '{' and so on. */
        if (code == '{') ch = '[';
        else if (code == '}') ch = ']';
        else if (code == '[') ch = '{';
        else if (code == ']') ch = '}';
        edit_insert(e, &ch, 1);
        return 1;
    }
    for (i = 0; i < sizeof typed / sizeof typed[0]; i++)
        if (typed[i].code == code) {
            edit_insert(e, typed[i].text, (int)strlen(typed[i].text));
            return 1;
        }
    switch (code) {
    case K_LEFT:
        if (mods & MOD_2ND) e->cursor = 0;
        else if (e->cursor > 0) e->cursor--;
        return 1;
    case K_RIGHT:
        if (mods & MOD_2ND) e->cursor = e->len;
        else if (e->cursor < e->len) e->cursor++;
        return 1;
    case K_BACKSPACE: delete_at(e, e->cursor - 1); return 1;
    case K_DEL: delete_at(e, e->cursor); return 1;
    case K_INS: edit_overwrite = !edit_overwrite; return 1;
    default: return 0;
    }
}

/* Whether a key starts typing a line (a character or a function's name). */
int edit_types(int event) {
    int code = event & 0xFF;
    unsigned i;
    if (code >= 32 && code < 127) return 1;
    for (i = 0; i < sizeof typed / sizeof typed[0]; i++)
        if (typed[i].code == code) return 1;
    return 0;
}

void edit_draw(Edit *e, int show_cursor) {
    int col, left = e->prompt ? (int)strlen(e->prompt) : 0, cols = TEXT_COLS - left;
    u8 *text = screen_text[ENTRY_ROW] + left, *inv = screen_inv[ENTRY_ROW] + left;
    if (e->cursor - e->scroll > cols - 2 && e->len + 1 > cols) e->scroll = e->cursor - (cols - 2);
    if (e->scroll > 0 && e->cursor - e->scroll < 1) e->scroll = e->cursor > 0 ? e->cursor - 1 : 0;
    if (e->scroll > 0 && e->len + 1 - e->scroll < cols) {
        e->scroll = e->len + 1 - cols;
        if (e->scroll < 0) e->scroll = 0;
    }
    if (left) screen_put(ENTRY_ROW, 0, e->prompt, left, 0);
    for (col = 0; col < cols; col++) {
        int i = e->scroll + col;
        u8 ch = i < e->len ? e->text[i] : ' ';
        if (col == 0 && e->scroll > 0) ch = CH_MORE_LEFT;
        else if (col == cols - 1 && i < e->len && i != e->cursor) ch = CH_MORE_RIGHT;
        text[col] = ch;
        inv[col] = 0;
    }
    screen_cursor = show_cursor ? left + e->cursor - e->scroll : -1;
    screen_dirty(ENTRY_ROW);
}

void edit_value_key(Edit *e, int event, int clears, void (*store)(void), void (*leave)(void)) {
    int code = event & 0xFF;
    if (code == K_ENTER1 || code == K_ENTER2) store();
    else if (code == K_ESC) leave();
    else if (code == K_CLEAR && clears) edit_clear(e);
    else edit_key(e, event);
}
