/* The Y= editor: the functions y1-y8 of x, one a row, a check mark before
   each one the graph draws. Typing on a function's row starts a new line
   for it in the entry line, ENTER (or F1) edits the one it has; ENTER
   stores the line once calc_eval finds its syntax right, and moves on to
   the next function. F2 marks or
   unmarks the function, F3 (or CLEAR) empties it. */
#include "system.h"
#include "font.h"
#include "calc/calc.h"

enum { FIRST_ROW = HISTORY_FIRST };

static const char *const menu[5] = {"EDIT", "CHECK", "DELETE", 0, 0};
static const char *const prompts[FUNCTION_COUNT] = {"y1=", "y2=", "y3=", "y4=", "y5=", "y6=", "y7=", "y8="};

static int row;          /* the function chosen */
static int editing;
static Edit line;

static void draw_function(int i) {
    const u8 *text;
    unsigned len;
    int selected, r = FIRST_ROW + i, n;
    char mark = ' ';
    screen_clear_row(r);
    if (store_function(i, &text, &len, &selected) && selected) mark = (char)CH_CHECK;
    screen_put(r, 0, &mark, 1, 0);
    screen_put(r, 1, prompts[i], 3, i == row);
    n = (int)len;
    if (n > TEXT_COLS - 4) {
        screen_put(r, 4, (const char *)text, TEXT_COLS - 5, 0);
        screen_put(r, TEXT_COLS - 1, "\x8F", 1, 0);
    } else {
        screen_put(r, 4, (const char *)text, n, 0);
    }
}

static void draw_all(void) {
    int i;
    for (i = 0; i < FUNCTION_COUNT; i++) draw_function(i);
    for (i = FIRST_ROW + FUNCTION_COUNT; i <= HISTORY_LAST; i++) screen_clear_row(i);
    screen_clear_row(ENTRY_ROW);
}

static void start_edit(const u8 *text, unsigned len) {
    editing = 1;
    line.prompt = prompts[row];
    edit_set(&line, text, len);
}

/* The line given up: the functions as they are drawn again. */
static void leave_line(void) {
    editing = 0;
    screen_cursor = -1;
    draw_all();
}

/* A line whose syntax calc_eval takes (x bound to 0, so that only a
   syntax error stops it) is stored. */
static void store_line(void) {
    Value zero, out;
    Bound x;
    value_whole(0, &zero);
    x.name = "x";
    x.value = &zero;
    if (line.len) {
        if (value_eval(line.text, (unsigned)line.len, &x, 1, VALUE_VARS, &out) == CALC_ERR_SYNTAX) {
            app_message("SYNTAX ERROR");
            app_status("Y=", 0);
            return;
        }
    }
    if (!store_function_set(row, line.text, (unsigned)line.len)) {
        app_message("TOO LONG");
        app_status("Y=", 0);
        return;
    }
    if (row < FUNCTION_COUNT - 1) row++;  /* ready for the next function */
    leave_line();
}

static void key(int event) {
    int code = event & 0xFF;
    const u8 *text;
    unsigned len;
    int selected;
    if (editing) {
        edit_value_key(&line, event, 1, store_line, leave_line);
        return;
    }
    store_function(row, &text, &len, &selected);
    switch (code) {
    case K_UP: case K_DOWN: {
        int old = row;
        row = (row + (code == K_UP ? FUNCTION_COUNT - 1 : 1)) % FUNCTION_COUNT;
        draw_function(old);
        draw_function(row);
        break;
    }
    case K_ENTER1: case K_ENTER2: case K_F1:
        start_edit(text, len);
        break;
    case K_F2:
        store_function_select(row, !selected);
        draw_function(row);
        break;
    case K_F3: case K_CLEAR:
        store_function_clear(row);
        draw_function(row);
        break;
    default:
        if (edit_types(event)) {
            start_edit(0, 0);
            edit_key(&line, event);
        }
        break;
    }
}

int yeq_screen(void) {
    screen_cursor = -1;
    editing = 0;
    app_status("Y=", 0);
    app_menu(menu);
    draw_all();
    app_follow_changes(draw_all);
    return app_run_keys("Y=", &line, &editing, key);
}
