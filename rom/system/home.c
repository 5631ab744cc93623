/* The home screen: the status line, the history of entries and results,
   the entry line (edit.c), the boxes for errors and modes, and the
   evaluation of a line through the arithmetic (calc/calc.h). F1 opens the
   modes, F2 clears the history. */
#include "system.h"
#include "font.h"
#include "calc/calc.h"
#include "keymap.h"

/* Both HISTORY_FIRST and HISTORY_LAST are history rows, hence the + 1. BLINK is half a second in
   ticks, so the cursor is on for one half second and off for the next. */
enum { HISTORY_ROWS = HISTORY_LAST - HISTORY_FIRST + 1, BLINK = TICKS_PER_SECOND / 2,
       FORMAT_BYTES = 8192, SCROLL_STEP = 10 };

/* Only the addresses of these two matter: their difference is the size of the work space handed to
   calc_eval. */
extern u8 __work[];
extern u8 __work_end[];
extern char __format[];

static Edit entry;
/* While this is 0 or more the arrow keys move through the history; at -1 keys go to the entry
   line. A box opens only from the last switch in key(), which is reached with nothing selected, so
   a box and a selection are never active together. */
static int selected = -1;        /* history item selected by UP, or -1 */
static int selected_part;        /* 0 its entry, 1 its result */
static int selected_scroll;      /* first character shown of the selected text */
static int view_bottom = -1;     /* item shown at the bottom, -1: the newest */
static int recall = -1;          /* item the ENTRY key copied last, or -1 */
/* The cursor state last drawn, compared by home_screen so that the entry line is redrawn on a
   blink and not on every pass. */
static int cursor_shown = -1;
static int busy;
enum { BOX_NONE, BOX_ERROR, BOX_MODE };
static int box;
static int mode_degrees, mode_approx;  /* the choices of the mode box */


/* --- Status line ------------------------------------------------------ */

static int put_number(char *out, unsigned n) {
    char digits[6];
    int k = 0, i;
    /* Digits come out lowest first and are reversed below: 42 gives '2', '4', then "42" and length
       2. The do loop makes 0 one digit. Nothing terminates the text, so callers must use the
       returned length. */
    do { digits[k++] = (char)('0' + n % 10); n /= 10; } while (n && k < 5);
    for (i = 0; i < k; i++) out[i] = digits[k - 1 - i];
    return k;
}

static void draw_status(void) {
    /* One modifier is named at a time, 2ND before DIAMOND before SHIFT, whether it is held down or
       latched for the next key. */
    u8 mods = (u8)(kbd_held | kbd_latched);
    char count[12];
    int n;
    screen_clear_row(STATUS_ROW);
    if (mods & MOD_2ND) screen_put(STATUS_ROW, 0, "2ND", 3, 0);
    else if (mods & MOD_DIAMOND) screen_put(STATUS_ROW, 0, "DIAMOND", 7, 0);
    else if (mods & MOD_SHIFT) screen_put(STATUS_ROW, 0, "SHIFT", 5, 0);
    screen_put(STATUS_ROW, 9, store_degrees() ? "DEG" : "RAD", 3, 0);
    screen_put(STATUS_ROW, 14, store_approx() ? "APPROX" : "EXACT", store_approx() ? 6 : 5, 0);
    if (edit_overwrite) screen_put(STATUS_ROW, 22, "OVR", 3, 0);
    if (busy) screen_put(STATUS_ROW, 28, "BUSY", 4, 1);
    n = put_number(count, (unsigned)store_history_count());
    count[n++] = '/';
    n += put_number(count + n, 99);
    /* The count ends at the right edge whatever its length: "7/99" is four characters and starts
       at STATUS_COLS - 4. */
    screen_put(STATUS_ROW, STATUS_COLS - n, count, n, 0);
}

/* --- History ----------------------------------------------------------- */

/* Text in a row's columns [0, 40): from `first` on, marks where more lies
   to the left or right, right-aligned when it fits and `right` is set. */
static void put_text(int row, const u8 *text, int len, int first, int right, int inverse) {
    /* The row must have been cleared, as only the text and its marks are written. With 60
       characters in 40 columns, first = 0 shows 0 to 38 and a mark in column 39; first = 10 puts a
       mark at each end and shows 10 to 47 between them; first = 30 shows 30 to 59 with the left
       mark alone. */
    int col = 0, n;
    if (first == 0 && len <= TEXT_COLS) {
        screen_put(row, right ? TEXT_COLS - len : 0, (const char *)text, len, inverse);
        return;
    }
    if (first > 0) {
        screen_put(row, 0, "\x8E", 1, 0);
        col = 1;
    }
    n = len - first;
    if (n > TEXT_COLS - col) {
        n = TEXT_COLS - col - 1;
        screen_put(row, TEXT_COLS - 1, "\x8F", 1, 0);
    }
    screen_put(row, col, (const char *)text + first, n, inverse);
}

static int item_rows(unsigned entry_len, unsigned result_len) {
    /* The + 1 keeps at least one blank between entry and result: lengths 20 and 19 share a row of
       40, 20 and 20 take two. */
    return entry_len + result_len + 1 <= TEXT_COLS ? 1 : 2;
}

static void draw_history(void) {
    int count = store_history_count();
    /* A view_bottom that no longer names an item, as after the history was cleared, falls back to
       the newest. With no items this is -1 and the rows are just left blank. */
    int item = view_bottom >= 0 && view_bottom < count ? view_bottom : count - 1;
    int row = HISTORY_LAST;
    int r;
    for (r = HISTORY_FIRST; r <= HISTORY_LAST; r++) screen_clear_row(r);
    /* Items are laid out from the bottom row upwards, newest first, so a two-row item has its
       result drawn before the entry above it. */
    for (; item >= 0 && row >= HISTORY_FIRST; item--) {
        const u8 *entry, *result;
        unsigned elen, rlen;
        int rows, sel_entry, sel_result;
        store_history_item(item, &entry, &elen, &result, &rlen);
        rows = item_rows(elen, rlen);
        sel_entry = item == selected && selected_part == 0;
        sel_result = item == selected && selected_part == 1;
        if (rows == 2) {
            put_text(row, result, (int)rlen, sel_result ? selected_scroll : 0, 1, sel_result);
            /* The topmost item may have room for its result alone; its entry is then left out. */
            if (--row < HISTORY_FIRST) break;
            put_text(row, entry, (int)elen, sel_entry ? selected_scroll : 0, 0, sel_entry);
        } else {
            /* Both texts fit in one row here, so neither is scrolled. */
            put_text(row, result, (int)rlen, 0, 1, sel_result);
            put_text(row, entry, (int)elen, 0, 0, sel_entry);
        }
        row--;
    }
}

/* The selected item must be on the screen: shown at the bottom when it
   would not be. */
static void show_selected(void) {
    int count = store_history_count();
    int bottom = view_bottom >= 0 ? view_bottom : count - 1;
    int rows = 0, item;
    if (selected < 0) {
        view_bottom = -1;
        return;
    }
    /* Adds up the rows from the bottom item up to the selected one. If the selected item lies
       below the bottom one the loop does not run and rows stays 0, which is why the test after it
       also compares the two positions. */
    for (item = bottom; item >= selected; item--) {
        const u8 *e, *r;
        unsigned el, rl;
        store_history_item(item, &e, &el, &r, &rl);
        rows += item_rows(el, rl);
    }
    if (selected > bottom || rows > HISTORY_ROWS) view_bottom = selected;
}

/* --- Entry line --------------------------------------------------------- */

static void draw_entry(void) {
    /* The cursor shows only when the entry line would take the next key: no selection, no box and
       no calculation running. */
    int show_cursor = selected < 0 && box == BOX_NONE && !busy && ((ticks / BLINK) & 1) == 0;
    edit_draw(&entry, show_cursor);
    cursor_shown = show_cursor;
}

/* --- Boxes -------------------------------------------------------------- */

enum { BOX_LEFT = 2, BOX_WIDTH = 36 };

static void box_frame(int top, int rows) {
    int r;
    /* Whole rows are cleared, including the columns outside the frame, so closing a box has to
       draw the history again. */
    for (r = 0; r < rows; r++) screen_clear_row(top + r);
    screen_box(top, BOX_LEFT, BOX_WIDTH, rows);
}

static void box_line(int row, const char *s, int centred) {
    int n = (int)strlen(s);
    /* Centring "MODE" gives column 2 + (36 - 4) / 2 = 18; other lines start in column 4, inside
       the frame. */
    int col = centred ? BOX_LEFT + (BOX_WIDTH - n) / 2 : BOX_LEFT + 2;
    screen_put(row, col, s, n, 0);
}

/* Indexed directly by the calculation's error code, so the order must follow the codes of calc.h. */
static const char *const error_text[] = {
    "", "Error: Divide by zero", "Error: Domain error", "Error: Overflow", "Error: Syntax",
    "Error: Memory", "Break", "Error: Undefined variable"
};

static void show_error(int error) {
    box = BOX_ERROR;
    box_frame(6, 4);
    box_line(7, error_text[error], 1);
    box_line(8, "ENTER=OK  ESC=CANCEL", 1);
}

/* Shows the box's working copies of the modes, which may differ from the stored ones until ENTER
   saves them. */
static void draw_mode_box(void) {
    box_frame(5, 6);
    box_line(6, "MODE", 1);
    box_line(7, mode_degrees ? "F1 Angle............DEGREE" : "F1 Angle............RADIAN", 0);
    box_line(8, mode_approx ? "F2 Exact/Approx.....APPROXIMATE" : "F2 Exact/Approx.....EXACT", 0);
    box_line(9, "ENTER=SAVE  ESC=CANCEL", 1);
}

static void close_box(void) {
    box = BOX_NONE;
    draw_history();
}

/* --- Evaluation --------------------------------------------------------- */

static void evaluate(int approx) {
    CalcEnv env;
    CalcResult res;
    char *out = __format;
    unsigned n;
    if (entry.len == 0) {
        /* An empty ENTER repeats the last entry, as on the calculator. */
        const u8 *e, *r;
        unsigned el, rl;
        if (store_history_count() == 0) return;
        store_history_item(store_history_count() - 1, &e, &el, &r, &rl);
        edit_set(&entry, e, el);
    }
    /* BUSY has to be drawn and flushed now, because nothing reaches the screen from here until
       calc_eval returns. */
    busy = 1;
    draw_status();
    draw_entry();
    screen_flush();
    /* A press made before the calculation must not count as one made during it. */
    on_pressed = 0;
    env.degrees = store_degrees();
    env.approx = approx || store_approx();
    env.get_var = store_get_var;
    env.set_var = store_set_var;
    env.should_break = should_break;
    env.ctx = 0;
    env.work = __work;
    env.work_size = (unsigned)(__work_end - __work);
    calc_eval(&env, entry.text, (unsigned)entry.len, &res);
    busy = 0;
    if (res.error == CALC_OK) {
        /* The result is formatted before it is stored as "ans", so a result too long to show
           leaves "ans" alone. If either step fails the line becomes a memory error and no history
           item is added. */
        n = calc_format(res.value, res.value_len, out, FORMAT_BYTES);
        if (n >= FORMAT_BYTES) res.error = CALC_ERR_MEMORY;
        else if (!store_set_var(0, "ans", res.value, res.value_len)) res.error = CALC_ERR_MEMORY;
    }
    if (res.error != CALC_OK) {
        /* The failed entry is kept for correction, with the cursor at the place of a syntax error
           when that lies within the line, otherwise at its end. */
        if (res.error == CALC_ERR_SYNTAX && res.error_pos <= (unsigned)entry.len) entry.cursor = (int)res.error_pos;
        else entry.cursor = entry.len;
        draw_status();
        draw_entry();
        show_error(res.error);
        return;
    }
    /* The history takes its text from the entry, so this must come before edit_clear. n was set
       because only a successful calculation gets here. */
    store_history_add(entry.text, (unsigned)entry.len, (const u8 *)out, n);
    edit_clear(&entry);
    view_bottom = -1;
    draw_status();
    draw_history();
    draw_entry();
}

/* --- Keys --------------------------------------------------------------- */

static void select_move(int up) {
    /* Each item has two stops, its result and its entry. With two items, UP goes through result 1,
       entry 1, result 0 and entry 0, then stays there. DOWN goes back the same way, and from the
       newest result it returns to the entry line. */
    int count = store_history_count();
    if (count == 0) return;
    if (selected < 0) {
        if (!up) return;
        selected = count - 1;
        selected_part = 1;
    } else if (up) {
        if (selected_part == 1) selected_part = 0;
        else if (selected > 0) { selected--; selected_part = 1; }
    } else {
        if (selected_part == 0) selected_part = 1;
        else if (selected < count - 1) { selected++; selected_part = 0; }
        else selected = -1;
    }
    /* The scroll belonged to the text just left; the new one starts at its first character. */
    selected_scroll = 0;
    show_selected();
    draw_history();
}

/* Needs a selection: selected is passed on as the item's index. */
static void selected_text(const u8 **text, unsigned *len) {
    const u8 *e, *r;
    unsigned el, rl;
    store_history_item(selected, &e, &el, &r, &rl);
    *text = selected_part ? r : e;
    *len = selected_part ? rl : el;
}

static void selected_key(int code) {
    const u8 *text;
    unsigned len;
    selected_text(&text, &len);
    switch (code) {
    case K_UP: select_move(1); break;
    case K_DOWN: select_move(0); break;
    case K_LEFT:
        selected_scroll = selected_scroll > SCROLL_STEP ? selected_scroll - SCROLL_STEP : 0;
        draw_history();
        break;
    case K_RIGHT:
        /* TEXT_COLS - 2 is what shows between two marks. For 60 characters in 40 columns the
           scroll goes 0, 10, 20, 30 and stops, since 30 + 38 is past the end. */
        if ((int)len > TEXT_COLS && selected_scroll + TEXT_COLS - 2 < (int)len) selected_scroll += SCROLL_STEP;
        draw_history();
        break;
    case K_ENTER1: case K_ENTER2: case K_ENVIRON:
        /* The chosen text goes into the entry line, then the selection ends as with ESC.
           home_screen redraws the entry line after the key. */
        edit_insert(&entry, (const char *)text, (int)len);
        /* fall through */
    case K_ESC: case K_HOME: case K_QUIT:
        selected = -1;
        view_bottom = -1;
        draw_history();
        break;
    /* Clears the whole history, not just the selected item. */
    case K_CLEAR:
        selected = -1;
        view_bottom = -1;
        store_history_clear();
        draw_history();
        break;
    default:
        break;
    }
}

static void mode_key(int code) {
    switch (code) {
    /* Each mode has two values, so either direction simply flips it. */
    case K_F1: case '1': case K_LEFT: case K_RIGHT: mode_degrees = !mode_degrees; break;
    case K_F2: case '2': case K_UP: case K_DOWN: mode_approx = !mode_approx; break;
    case K_ENTER1: case K_ENTER2:
        /* Only ENTER writes the modes to the store; ESC and MODE close the box and drop the
           choices. */
        store_set_modes(mode_degrees, mode_approx);
        draw_status();
        /* fall through */
    case K_ESC: case K_MODE:
        close_box();
        /* Returns before the redraw below, which would paint the closed box again. */
        return;
    default:
        return;
    }
    draw_mode_box();
}

static void key(int event) {
    /* The switches here compare the low byte alone, while edit_key gets the whole event. */
    int code = event & 0xFF;
    if (box == BOX_ERROR) {
        if (code == K_ENTER1 || code == K_ENTER2 || code == K_ESC) close_box();
        return;
    }
    if (box == BOX_MODE) {
        mode_key(code);
        return;
    }
    if (selected >= 0) {
        if (code == K_UP || code == K_DOWN || code == K_LEFT || code == K_RIGHT || code == K_ENTER1 ||
            code == K_ENTER2 || code == K_ENVIRON || code == K_ESC || code == K_CLEAR || code == K_HOME ||
            code == K_QUIT) {
            selected_key(code);
            return;
        }
        /* Any other key ends the selection and then carries on below, so it acts on the entry line
           at once. */
        selected = -1;
        view_bottom = -1;
        draw_history();
    }
    /* Repeated ENTRY presses step back through the history; any other key that gets here makes the
       next one start at the newest again. */
    if (code != K_ENTRY) recall = -1;
    /* The editor is offered the key first; the switch below sees only what it did not take. INS
       changes the OVR mark, hence the status line. */
    if (edit_key(&entry, event)) {
        if (code == K_INS) draw_status();
        return;
    }
    switch (code) {
    case K_ENTRY: {
        int count = store_history_count();
        const u8 *e, *r;
        unsigned el, rl;
        if (count == 0) break;
        /* With three items, successive presses recall 2, 1, 0 and then 2 again. */
        recall = recall <= 0 ? count - 1 : recall - 1;
        store_history_item(recall, &e, &el, &r, &rl);
        edit_set(&entry, e, el);
        break;
    }
    case K_UP: select_move(1); break;
    case K_CLEAR:
        /* The first CLEAR empties the line; on an empty line it clears the history. */
        if (entry.len) edit_clear(&entry);
        else { store_history_clear(); draw_status(); draw_history(); }
        break;
    case K_ENTER1: case K_ENTER2: evaluate(0); break;
    case K_ENVIRON: evaluate(1); break;
    case K_F2:
        store_history_clear();
        draw_status();
        draw_history();
        break;
    case K_MODE: case K_F1:
        /* The box works on copies, so leaving it without saving changes nothing. */
        mode_degrees = store_degrees();
        mode_approx = store_approx();
        box = BOX_MODE;
        draw_mode_box();
        break;
    case K_HOME: case K_QUIT:
        view_bottom = -1;
        draw_history();
        break;
    default:
        break;
    }
}

/* The order matches the F1 and F2 cases in key(). */
static const char *const menu[5] = {"MODE", "CLEAN UP", 0, 0, 0};

/* Runs until a key opens another application and returns that event to the caller. The entry line
   is static and is not cleared here, so a half-typed line is still there on the next call. */
int home_screen(void) {
    int event;
    draw_status();
    app_menu(menu);
    draw_history();
    draw_entry();
    screen_flush();
    for (;;) {
        int changed = 0;
        while ((event = kbd_get()) >= 0) {
            /* Tested before key(), so switching works even while a box is open. */
            if (app_opens_other(event)) {
                /* a box or a chosen item is left as on leaving with ESC */
                box = BOX_NONE;
                selected = -1;
                view_bottom = -1;
                screen_cursor = -1;
                return event;
            }
            key(event);
            changed = 1;
        }
        if (kbd_changed) {
            /* Reset before drawing, so that a change arriving during the drawing sets it again and
               is not lost. */
            kbd_changed = 0;
            draw_status();
        }
        {
            int show = selected < 0 && box == BOX_NONE && ((ticks / BLINK) & 1) == 0;
            if (changed || show != cursor_shown) draw_entry();
        }
        screen_flush();
        /* A modifier that changed since the test above is drawn before the system idles. */
        if (kbd_changed) continue;
        system_idle();
    }
}
