/* The window: the x and y ranges the graph shows and the distances of
   their tick marks, one a row. Typing on a row starts a new value in the
   entry line, ENTER edits the one it has; ENTER stores what calc_eval
   makes of the line (2pi and the like are taken), once the ranges stay
   the right way round. F2-F5 are the zooms, as in the graph. */
#include "system.h"
#include "calc/calc.h"
#include "graph/real.h"
#include "graph/fn.h"

enum { FIRST_ROW = HISTORY_FIRST, VALUES = 6 };

static const char *const menu[5] = {0, "ZOOMSTD", "ZOOMIN", "ZOOMOUT", "ZOOMTRIG"};
static const char *const names[VALUES] = {"xmin=", "xmax=", "xscl=", "ymin=", "ymax=", "yscl="};

static int row, editing;
static Edit line;

static void draw_value(int k) {
    Value v;
    char text[TEXT_COLS];
    int r = FIRST_ROW + k, n, left = (int)strlen(names[k]);
    screen_clear_row(r);
    screen_put(r, 0, names[k], left, k == row);
    value_setting(SET_XMIN + k, &v);
    n = value_text(&v, text, TEXT_COLS - left);
    screen_put(r, left, text, n, 0);
}

static void draw_all(void) {
    int k;
    for (k = 0; k < VALUES; k++) draw_value(k);
    for (k = FIRST_ROW + VALUES; k <= HISTORY_LAST; k++) screen_clear_row(k);
    screen_clear_row(ENTRY_ROW);
}

/* The ranges go from low to high, the scales are not negative. */
static int fits(int k, const Value *v) {
    Value other;
    Real a, b;
    if (!fn_value_real(v->b, v->len, &a)) return 0;
    if (k == 2 || k == 5) return real_cmp(a, real_zero) >= 0;
    value_setting(SET_XMIN + (k == 0 ? 1 : k == 1 ? 0 : k == 3 ? 4 : 3), &other);
    if (!fn_value_real(other.b, other.len, &b)) return 0;
    return k == 1 || k == 4 ? real_cmp(a, b) > 0 : real_cmp(a, b) < 0;
}

/* The line given up: the values as they are drawn again. */
static void leave_line(void) {
    editing = 0;
    screen_cursor = -1;
    draw_all();
}

static void store_line(void) {
    Value v;
    int err = value_eval(line.text, (unsigned)line.len, 0, 0, VALUE_VARS, &v);
    if (err != CALC_OK) {
        app_message(err == CALC_ERR_SYNTAX ? "SYNTAX ERROR" : "ERROR");
        app_status("WINDOW", 0);
        return;
    }
    if (!fits(row, &v)) {
        app_message(row == 2 || row == 5 ? "SCALE BELOW 0" : "MIN NOT BELOW MAX");
        app_status("WINDOW", 0);
        return;
    }
    store_setting_set(SET_XMIN + row, v.b, v.len);
    leave_line();
}

static void key(int event) {
    int code = event & 0xFF;
    if (editing) {
        edit_value_key(&line, event, 1, store_line, leave_line);
        return;
    }
    switch (code) {
    case K_UP: case K_DOWN: {
        int old = row;
        row = (row + (code == K_UP ? VALUES - 1 : 1)) % VALUES;
        draw_value(old);
        draw_value(row);
        break;
    }
    case K_ENTER1: case K_ENTER2: {
        Value v;
        char text[TEXT_COLS];
        int n;
        value_setting(SET_XMIN + row, &v);
        n = value_text(&v, text, TEXT_COLS - 6);
        editing = 1;
        line.prompt = names[row];
        edit_set(&line, (const u8 *)text, (unsigned)n);
        break;
    }
    case K_F2: case K_F3: case K_F4: case K_F5: {
        static const u8 kinds[4] = {ZOOM_STD, ZOOM_IN, ZOOM_OUT, ZOOM_TRIG};
        zoom(kinds[code - K_F2], 0, 0);
        draw_all();
        break;
    }
    default:
        if (edit_types(event)) {
            editing = 1;
            line.prompt = names[row];
            edit_clear(&line);
            edit_key(&line, event);
        }
        break;
    }
}

int window_screen(void) {
    screen_cursor = -1;
    editing = 0;
    app_status("WINDOW", 0);
    app_menu(menu);
    draw_all();
    return app_run_keys("WINDOW", &line, &editing, key);
}
