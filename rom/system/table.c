/* The table: x from the start by the step, one a row, and the value of
   each function the graph draws beside it, three functions across at a
   time. UP and DOWN move the chosen row and scroll past the ends, LEFT and
   RIGHT the chosen column; the bottom line shows the chosen cell in full.
   F1 edits the start, F2 the step, in the entry line; TBL_SET opens the
   table with the start being typed. Rows already
   computed are kept when the table scrolls by one, so that a step costs a
   row's values, not a screen's. */
#include "system.h"
#include "calc/calc.h"

enum {
    HEAD_ROW = HISTORY_FIRST, FIRST_ROW = HISTORY_FIRST + 1, ROWS = HISTORY_LAST - HISTORY_FIRST,
    COLUMNS = 4, CELL = 10, SHOWN = CELL - 1
};

static const char *const menu[5] = {"START", "STEP", 0, 0, 0};
static const char *const fn_names[FUNCTION_COUNT] = {"y1", "y2", "y3", "y4", "y5", "y6", "y7", "y8"};

static int top;                 /* the first row's index: x = start + index step */
static int cur_row, cur_col;    /* the chosen cell, on the screen */
static int first_fn;            /* the first function column's place among those drawn */
static int fns[FUNCTION_COUNT], fn_count;
static int editing;             /* 0, or SET_TBLSTART / SET_TBLSTEP + 1 */
static Edit line;

static struct {
    u8 len[COLUMNS];
    char text[COLUMNS][SHOWN];
} cells[ROWS];

static void row_x(int index, Value *x) {
    Value start, step, k;
    Bound b[3];
    value_setting(SET_TBLSTART, &start);
    value_setting(SET_TBLSTEP, &step);
    value_whole(index < 0 ? -index : index, &k);
    if (index < 0) k.b[1] = 1;
    b[0].name = "s", b[0].value = &start;
    b[1].name = "d", b[1].value = &step;
    b[2].name = "k", b[2].value = &k;
    if (value_eval((const u8 *)"s+k*d", 5, b, 3, VALUE_APPROX, x) != CALC_OK) value_whole(0, x);
}

static void compute_row(int r) {
    Value x, y;
    int c, err;
    row_x(top + r, &x);
    cells[r].len[0] = (u8)value_text(&x, cells[r].text[0], SHOWN);
    for (c = 1; c < COLUMNS; c++) {
        int f = first_fn + c - 1;
        if (f >= fn_count) {
            cells[r].len[c] = 0;
        } else if ((err = function_value(fns[f], &x, &y)) == CALC_OK) {
            cells[r].len[c] = (u8)value_text(&y, cells[r].text[c], SHOWN);
        } else if (err == CALC_ERR_BREAK) {
            cells[r].len[c] = 0;
        } else {
            memcpy(cells[r].text[c], "undef", 5);
            cells[r].len[c] = 5;
        }
    }
}

static void draw_row(int r) {
    int c;
    screen_clear_row(FIRST_ROW + r);
    for (c = 0; c < COLUMNS; c++)
        screen_put(FIRST_ROW + r, c * CELL, cells[r].text[c], cells[r].len[c], r == cur_row && c == cur_col);
}

static void draw_head(void) {
    int c;
    screen_clear_row(HEAD_ROW);
    screen_put(HEAD_ROW, 0, "x", 1, 0);
    for (c = 1; c < COLUMNS; c++)
        if (first_fn + c - 1 < fn_count) screen_put(HEAD_ROW, c * CELL, fn_names[fns[first_fn + c - 1]], 2, 0);
}

/* The chosen cell's value in full, on the bottom line. */
static void draw_chosen(void) {
    Value x, y;
    char text[TEXT_COLS];
    int n;
    screen_clear_row(ENTRY_ROW);
    row_x(top + cur_row, &x);
    if (cur_col == 0) {
        screen_put(ENTRY_ROW, 0, "x=", 2, 0);
        n = value_text(&x, text, TEXT_COLS - 2);
        screen_put(ENTRY_ROW, 2, text, n, 0);
    } else if (first_fn + cur_col - 1 < fn_count) {
        int f = fns[first_fn + cur_col - 1];
        screen_put(ENTRY_ROW, 0, fn_names[f], 2, 0);
        screen_put(ENTRY_ROW, 2, "=", 1, 0);
        if (function_value(f, &x, &y) == CALC_OK) {
            n = value_text(&y, text, TEXT_COLS - 3);
            screen_put(ENTRY_ROW, 3, text, n, 0);
        } else {
            screen_put(ENTRY_ROW, 3, "undef", 5, 0);
        }
    }
}

/* Every row computed again, drawn as each is done. */
static void fill(void) {
    int r;
    draw_head();
    for (r = 0; r < ROWS; r++) screen_clear_row(FIRST_ROW + r);
    app_status("TABLE", 1);
    screen_flush();
    for (r = 0; r < ROWS && !on_pressed; r++) {
        compute_row(r);
        draw_row(r);
        screen_flush();
    }
    if (on_pressed) {
        /* ON breaks the filling: the rows not reached stay empty */
        for (; r < ROWS; r++) cells[r].len[0] = cells[r].len[1] = cells[r].len[2] = cells[r].len[3] = 0;
        app_message("BREAK");
    }
    app_status("TABLE", 0);
    draw_chosen();
}

static void scroll(int by) {
    int r;
    /* x's index is a number of up to four digits (value_whole) */
    if (top + by < -(9999 - ROWS) || top + by > 9999 - ROWS) return;
    top += by;
    if (by > 0) {
        memmove(&cells[0], &cells[1], sizeof cells[0] * (ROWS - 1));
        compute_row(ROWS - 1);
    } else {
        memmove(&cells[1], &cells[0], sizeof cells[0] * (ROWS - 1));
        compute_row(0);
    }
    for (r = 0; r < ROWS; r++) draw_row(r);
}

static void find_functions(void) {
    int i;
    fn_count = 0;
    for (i = 0; i < FUNCTION_COUNT; i++) {
        const u8 *text;
        unsigned len;
        int selected;
        if (store_function(i, &text, &len, &selected) && selected) fns[fn_count++] = i;
    }
    if (first_fn > fn_count - 1) first_fn = fn_count > 0 ? fn_count - 1 : 0;
}

static void start_edit(int k) {
    /* a new value, typed from the start: the table shows the old one */
    editing = k + 1;
    line.prompt = k == SET_TBLSTART ? "tblStart=" : "tblStep=";
    edit_clear(&line);
    screen_clear_row(ENTRY_ROW);
}

/* The line given up: the table as it was, its chosen cell shown again. */
static void leave_line(void) {
    editing = 0;
    screen_cursor = -1;
    draw_chosen();
}

static void store_line(void) {
    Value v;
    int k = editing - 1, err = value_eval(line.text, (unsigned)line.len, 0, 0, VALUE_VARS, &v);
    if (err != CALC_OK) {
        app_message(err == CALC_ERR_SYNTAX ? "SYNTAX ERROR" : "ERROR");
        app_status("TABLE", 0);
        return;
    }
    store_setting_set(k, v.b, v.len);
    editing = 0;
    screen_cursor = -1;
    top = 0;
    fill();
}

static void key(int event) {
    int code = event & 0xFF, r;
    if (editing) {
        edit_value_key(&line, event, 1, store_line, leave_line);
        return;
    }
    switch (code) {
    case K_UP: case K_DOWN: {
        int old = cur_row, by = code == K_UP ? -1 : 1;
        if (cur_row + by < 0 || cur_row + by >= ROWS) {
            scroll(by);
        } else {
            cur_row += by;
            draw_row(old);
            draw_row(cur_row);
        }
        draw_chosen();
        break;
    }
    case K_LEFT: case K_RIGHT: {
        int by = code == K_LEFT ? -1 : 1, c = cur_col + by;
        if (c >= 1 && c < COLUMNS && first_fn + c - 1 >= fn_count) break;
        if (c < 1 && cur_col >= 1 && first_fn > 0) {
            first_fn--;  /* the columns slide right, the chosen one stays */
        } else if (c >= COLUMNS && first_fn + COLUMNS - 1 < fn_count) {
            first_fn++;
        } else if (c >= 0 && c < COLUMNS) {
            cur_col = c;
            for (r = 0; r < ROWS; r++) draw_row(r);
            draw_chosen();
            break;
        } else {
            break;
        }
        fill();
        break;
    }
    case K_F1: case K_F2:
        start_edit(code == K_F1 ? SET_TBLSTART : SET_TBLSTEP);
        break;
    default:
        break;
    }
}

static int setup;  /* the screen opened by TBL_SET: the start typed first */

int table_setup_screen(void) {
    setup = 1;
    return table_screen();
}

int table_screen(void) {
    screen_cursor = -1;
    editing = 0;
    top = 0;
    cur_row = 0;
    cur_col = 0;
    find_functions();
    app_status("TABLE", 0);
    app_menu(menu);
    screen_clear_row(ENTRY_ROW);
    fill();
    if (setup) start_edit(SET_TBLSTART);
    setup = 0;
    return app_run_keys("TABLE", &line, &editing, key);
}
