/* The graph screen and its trace, and what the graph's screens share:
   calc_eval with names bound to values, values written short, the zooms.

   The picture covers pixel rows 16-118 and columns 0-238 (graph/plot.h);
   the text rows 2-14 it lies over are the screen's picture rows, which
   flushing the text leaves alone. Each function drawn is read once into
   the plotter's steps (graph/fn.h) and computed in binary reals at every
   column, which a sine does in under a thousand instructions where the
   arithmetic's 14 digits take some eighty thousand; a line the plotter
   does not take is computed by calc_eval at every column instead. The trace's
   readings come from calc_eval, digit for digit what the home screen
   would answer. */
#include "system.h"
#include "font.h"
#include "calc/calc.h"
#include "graph/fn.h"
#include "graph/plot.h"

extern u8 __lcd_image[];
extern u8 __work[];
extern u8 __work_end[];

enum {
    PLOT_TOP = 2 * ROW_PIXELS,       /* the picture's first pixel row */
    BYTES_PER_ROW = SCREEN_W / 8,
    PICTURE_ROWS = ((1u << (HISTORY_LAST + 1)) - 1) & ~((1u << HISTORY_FIRST) - 1),
    PROGRESS_EVERY = 48              /* columns between updates of the progress mark */
};

/* --- Values --------------------------------------------------------------- */

typedef struct Names {
    const Bound *bound;
    int count, vars;
} Names;

static int same_name(const char *a, const char *b) {
    while (*a && *a == *b) a++, b++;
    return *a == *b;
}

static int names_get(void *ctx, const char *name, const unsigned char **bytes, unsigned *len) {
    const Names *n = ctx;
    int i;
    for (i = 0; i < n->count; i++)
        if (same_name(name, n->bound[i].name)) {
            *bytes = n->bound[i].value->b;
            *len = n->bound[i].value->len;
            return 1;
        }
    return n->vars ? store_get_var(0, name, bytes, len) : 0;
}

static int no_store(void *ctx, const char *name, const unsigned char *bytes, unsigned len) {
    (void)ctx, (void)name, (void)bytes, (void)len;
    return 0;
}

int value_eval(const u8 *text, unsigned len, const Bound *bound, int count, int flags, Value *out) {
    CalcEnv env;
    CalcResult res;
    Names names;
    int approx;
    names.bound = bound;
    names.count = count;
    names.vars = flags & VALUE_VARS;
    env.degrees = store_degrees();
    env.get_var = names_get;
    env.set_var = no_store;
    env.should_break = should_break;
    env.ctx = &names;
    env.work = __work;
    env.work_size = (unsigned)(__work_end - __work);
    for (approx = (flags & VALUE_APPROX) ? 1 : 0; approx < 2; approx++) {
        env.approx = approx;
        calc_eval(&env, text, len, &res);
        if (res.error != CALC_OK) return res.error;
        if (res.value_len <= SETTING_BYTES) break;
    }
    if (res.value_len > SETTING_BYTES) return CALC_ERR_MEMORY;
    out->len = res.value_len;
    memcpy(out->b, res.value, res.value_len);
    return CALC_OK;
}

int function_value(int i, const Value *x, Value *y) {
    const u8 *text;
    unsigned len;
    int selected;
    Bound b;
    if (!store_function(i, &text, &len, &selected)) return CALC_ERR_UNDEFINED;
    b.name = "x";
    b.value = x;
    return value_eval(text, len, &b, 1, VALUE_VARS, y);
}

int value_text(const Value *v, char *out, int width) {
    Value approx;
    if (v->b[0] != CALC_VALUE_APPROX) {
        Bound b;
        b.name = "v";
        b.value = v;
        if (value_eval((const u8 *)"v", 1, &b, 1, VALUE_APPROX, &approx) != CALC_OK) {
            out[0] = '?';
            return 1;
        }
        v = &approx;
    }
    return plot_format(v->b, v->len, out, width);
}

void value_setting(int k, Value *v) {
    const u8 *bytes;
    unsigned len;
    store_setting(k, &bytes, &len);
    v->len = len;
    memcpy(v->b, bytes, len);
}

static void set_text(int k, const char *text, const Bound *bound, int count) {
    Value v;
    if (value_eval((const u8 *)text, (unsigned)strlen(text), bound, count, 0, &v) == CALC_OK)
        store_setting_set(k, v.b, v.len);
}

/* One axis zoomed about p (or its centre): by 4 in, by 4 out. */
static void zoom_axis(int low, int high, int in, const Value *p) {
    Value a, b, centre;
    Bound bound[3];
    value_setting(low, &a);
    value_setting(high, &b);
    bound[0].name = "a";
    bound[0].value = &a;
    bound[1].name = "b";
    bound[1].value = &b;
    if (!p) {
        if (value_eval((const u8 *)"(a+b)/2", 7, bound, 2, 0, &centre) != CALC_OK) return;
        p = &centre;
    }
    bound[2].name = "p";
    bound[2].value = p;
    set_text(low, in ? "p-(b-a)/8" : "p-(b-a)*2", bound, 3);
    set_text(high, in ? "p+(b-a)/8" : "p+(b-a)*2", bound, 3);
}

void zoom(int kind, const Value *x, const Value *y) {
    static const signed char standard[6] = {-10, 10, 1, -10, 10, 1};
    int k;
    switch (kind) {
    case ZOOM_STD:
        for (k = 0; k < 6; k++) store_setting_small(SET_XMIN + k, standard[k]);
        break;
    case ZOOM_TRIG:
        /* a column is pi/24 wide, x = 0 on the middle column */
        set_text(SET_XMIN, "\x80" "119\x81/24", 0, 0);
        set_text(SET_XMAX, "119\x81/24", 0, 0);
        set_text(SET_XSCL, "\x81/2", 0, 0);
        store_setting_small(SET_YMIN, -4);
        store_setting_small(SET_YMAX, 4);
        set_text(SET_YSCL, "1/2", 0, 0);
        break;
    case ZOOM_IN: case ZOOM_OUT:
        zoom_axis(SET_XMIN, SET_XMAX, kind == ZOOM_IN, x);
        zoom_axis(SET_YMIN, SET_YMAX, kind == ZOOM_IN, y);
        break;
    }
}

/* --- The picture ------------------------------------------------------------ */

/* 0 <= v <= 9999 as the arithmetic's exact value (calc.h): one limb of
   numerator (none for zero) over the denominator 1. */
void value_whole(int v, Value *out) {
    out->b[0] = CALC_VALUE_EXACT;
    out->b[1] = 0;
    out->b[2] = 0;
    out->b[3] = v ? 1 : 0;
    out->b[4] = 0;
    out->b[5] = 1;
    if (v) {
        out->b[6] = (u8)(v >> 8);
        out->b[7] = (u8)v;
        out->b[8] = 0;
        out->b[9] = 1;
        out->len = 10;
    } else {
        out->b[6] = 0;
        out->b[7] = 1;
        out->len = 8;
    }
}

static PlotMap map;
static int map_ok;
static FnCode code;
/* The last picture drawn whole, and the kept area's sum it was drawn from:
   coming back to the graph with nothing changed shows it again at once. */
static u8 saved[PLOT_ROWS * BYTES_PER_ROW];
static u32 saved_sum;
static int saved_ok;

static void window_reals(PlotWindow *w) {
    Real *r[6];
    int k;
    r[0] = &w->xmin, r[1] = &w->xmax, r[2] = &w->xscl, r[3] = &w->ymin, r[4] = &w->ymax, r[5] = &w->yscl;
    for (k = 0; k < 6; k++) {
        const u8 *bytes;
        unsigned len;
        store_setting(SET_XMIN + k, &bytes, &len);
        if (!fn_value_real(bytes, len, r[k])) *r[k] = real_zero;
    }
}

static void dot(int col, int row) {
    if (col < 0 || col >= PLOT_COLS || row < 0 || row >= PLOT_ROWS) return;
    __lcd_image[(PLOT_TOP + row) * BYTES_PER_ROW + (col >> 3)] |= (u8)(0x80 >> (col & 7));
}

static void flip(int col, int row) {
    if (col < 0 || col >= PLOT_COLS || row < 0 || row >= PLOT_ROWS) return;
    __lcd_image[(PLOT_TOP + row) * BYTES_PER_ROW + (col >> 3)] ^= (u8)(0x80 >> (col & 7));
}

static void run(int col, int top, int bottom) {
    u8 *p, bit;
    if (col < 0 || col >= PLOT_COLS) return;
    p = __lcd_image + (PLOT_TOP + top) * BYTES_PER_ROW + (col >> 3);
    bit = (u8)(0x80 >> (col & 7));
    for (; top <= bottom; top++, p += BYTES_PER_ROW) *p |= bit;
}

static void draw_axes(const PlotWindow *w) {
    int ticks[PLOT_TICKS_MAX], n, i;
    int row = plot_y_row(&map, real_zero), col = plot_x_column(&map, real_zero);
    if (row >= 0 && row < PLOT_ROWS) {
        for (i = 0; i < PLOT_COLS; i++) dot(i, row);
        n = plot_ticks(&map, 0, w->xscl, ticks, PLOT_TICKS_MAX);
        for (i = 0; i < n; i++) {
            dot(ticks[i], row - 1);
            dot(ticks[i], row + 1);
        }
    }
    if (col >= 0 && col < PLOT_COLS) {
        run(col, 0, PLOT_ROWS - 1);
        n = plot_ticks(&map, 1, w->yscl, ticks, PLOT_TICKS_MAX);
        for (i = 0; i < n; i++) {
            dot(col - 1, ticks[i]);
            dot(col + 1, ticks[i]);
        }
    }
}

static const char *const fn_names[FUNCTION_COUNT] = {"y1", "y2", "y3", "y4", "y5", "y6", "y7", "y8"};

static int put_count(char *out, int v) {
    char d[6];
    int n = 0, i;
    do { d[n++] = (char)('0' + v % 10); v /= 10; } while (v);
    for (i = 0; i < n; i++) out[i] = d[n - 1 - i];
    return n;
}

/* The progress mark: the function and the column reached, in the status line. */
static void progress(int i, int col) {
    char text[16];
    int n = 0;
    text[n++] = 'Y';
    text[n++] = (char)('1' + i);
    text[n++] = ' ';
    n += put_count(text + n, col);
    text[n++] = '/';
    n += put_count(text + n, PLOT_COLS);
    app_status("GRAPH", 1);
    screen_put(STATUS_ROW, 44, text, n, 0);
    screen_flush();
}

/* x at n steps across the window, approximate: `formula` is
   "a+c*(b-a)/" and the steps across, with a = xmin, b = xmax and c = n. */
static int window_x(int n, const char *formula, Value *x) {
    Value a, b, c;
    Bound bound[3];
    value_setting(SET_XMIN, &a);
    value_setting(SET_XMAX, &b);
    value_whole(n, &c);
    bound[0].name = "a", bound[0].value = &a;
    bound[1].name = "b", bound[1].value = &b;
    bound[2].name = "c", bound[2].value = &c;
    return value_eval((const u8 *)formula, 13, bound, 3, VALUE_APPROX, x);
}

/* The value at half-column h (column h / 2) by calc_eval, for a line the
   plotter does not take. */
static int slow_value(int i, int h, Real *y) {
    Value x, v;
    if (window_x(h, "a+c*(b-a)/476", &x) != CALC_OK) return 0;
    return function_value(i, &x, &v) == CALC_OK && fn_value_real(v.b, v.len, y);
}

/* Draws yi; returns 0 when ON broke it. */
static int plot_function(int i) {
    const u8 *text;
    unsigned len;
    int selected, col, fast, shown = 0;
    PlotPoint prev, p, mid;
    Real half_dx = real_mul2k(map.dx, -1);
    store_function(i, &text, &len, &selected);
    fast = fn_compile(&code, text, len, store_degrees(), store_get_var, 0);
    for (col = 0; col < PLOT_COLS; col++) {
        Real x = plot_column_x(&map, col), y;
        int defined = fast ? fn_eval(&code, x, &y) : slow_value(i, 2 * col, &y);
        p = plot_point(&map, defined, y);
        if (col > 0) {
            const PlotPoint *m = 0;
            if (plot_needs_middle(&prev, &p)) {
                Real ym;
                int md = fast ? fn_eval(&code, real_sub(x, half_dx), &ym) : slow_value(i, 2 * col - 1, &ym);
                mid = plot_point(&map, md, ym);
                m = &mid;
            }
            if (plot_joins(&prev, &p, m)) {
                int t0, b0, t1, b1;
                plot_segment(&prev, &p, &t0, &b0, &t1, &b1);
                run(col - 1, t0, b0);
                run(col, t1, b1);
            } else if (plot_on_screen(&p)) {
                dot(col, p.at);
            }
        } else if (plot_on_screen(&p)) {
            dot(col, p.at);
        }
        prev = p;
        if (on_pressed) return 0;
        if (++shown == PROGRESS_EVERY) {
            progress(i, col + 1);
            shown = 0;
        }
    }
    return 1;
}

static void clear_picture(void) {
    memset(__lcd_image + PLOT_TOP * BYTES_PER_ROW, 0, PLOT_ROWS * BYTES_PER_ROW);
    /* the rule under the picture, where the text screens have it */
    memset(__lcd_image + (PLOT_TOP + PLOT_ROWS) * BYTES_PER_ROW, 0xFF, BYTES_PER_ROW);
}

/* The whole picture: axes, then each function chosen. */
static void plot_all(void) {
    PlotWindow w;
    int i;
    u8 *picture = __lcd_image + PLOT_TOP * BYTES_PER_ROW;
    clear_picture();
    window_reals(&w);
    map_ok = plot_map(&map, &w);
    if (!map_ok) {
        app_message("WINDOW ERROR");
        return;
    }
    if (saved_ok && saved_sum == store_sum()) {
        memcpy(picture, saved, sizeof saved);
        return;
    }
    saved_ok = 0;
    draw_axes(&w);
    for (i = 0; i < FUNCTION_COUNT; i++) {
        const u8 *text;
        unsigned len;
        int selected;
        if (!store_function(i, &text, &len, &selected) || !selected) continue;
        if (!plot_function(i)) {
            app_message("BREAK");
            on_pressed = 0;
            return;
        }
    }
    on_pressed = 0;
    memcpy(saved, picture, sizeof saved);
    saved_sum = store_sum();
    saved_ok = 1;
}

/* --- Trace ------------------------------------------------------------------- */

static int tracing, trace_fn, trace_col;
static Value trace_x;
static int cursor_col = -1, cursor_row;
static Edit typed;
static int typing;

static void flip_cursor(int col, int row) {
    int d;
    flip(col, row);
    for (d = 1; d <= 2; d++) {
        flip(col - d, row);
        flip(col + d, row);
        flip(col, row - d);
        flip(col, row + d);
    }
}

static void hide_cursor(void) {
    if (cursor_col >= 0) flip_cursor(cursor_col, cursor_row);
    cursor_col = -1;
}

static int next_function(int from, int step) {
    int k;
    for (k = 1; k <= FUNCTION_COUNT; k++) {
        int i = (from + step * k + 2 * FUNCTION_COUNT) % FUNCTION_COUNT;
        const u8 *text;
        unsigned len;
        int selected;
        if (store_function(i, &text, &len, &selected) && selected) return i;
    }
    return -1;
}

/* x of a column: xmin + col (xmax - xmin) / 238, approximate, so that the
   function's value comes approximate too and neither needs converting. */
static void column_x(int col, Value *x) { window_x(col, "a+c*(b-a)/238", x); }

static void show_trace(void) {
    Value y;
    char text[TEXT_COLS];
    int n, err;
    Real ry;
    hide_cursor();
    screen_clear_row(ENTRY_ROW);
    screen_put(ENTRY_ROW, 0, fn_names[trace_fn], 2, 0);
    screen_put(ENTRY_ROW, 3, "x:", 2, 0);
    n = value_text(&trace_x, text, 14);
    screen_put(ENTRY_ROW, 5, text, n, 0);
    screen_put(ENTRY_ROW, 20, "y:", 2, 0);
    err = function_value(trace_fn, &trace_x, &y);
    if (err == CALC_OK) {
        n = value_text(&y, text, 16);
        screen_put(ENTRY_ROW, 22, text, n, 0);
        if (fn_value_real(y.b, y.len, &ry)) {
            int row = plot_y_row(&map, ry);
            if (row >= 0 && row < PLOT_ROWS) {
                cursor_col = trace_col;
                cursor_row = row;
                flip_cursor(cursor_col, cursor_row);
            }
        }
    } else {
        screen_put(ENTRY_ROW, 22, "undef", 5, 0);
    }
}

static void start_trace(void) {
    int i = next_function(tracing ? trace_fn : -1, 1);
    if (i < 0 || !map_ok) return;
    tracing = 1;
    trace_fn = i;
    trace_col = PLOT_COLS / 2;
    column_x(trace_col, &trace_x);
    show_trace();
}

static void stop_trace(void) {
    hide_cursor();
    tracing = typing = 0;
    screen_clear_row(ENTRY_ROW);
}

/* The typed x given up: the trace where it was. */
static void leave_typed(void) {
    typing = 0;
    screen_cursor = -1;
    show_trace();
}

/* ENTER after a typed x: the cursor goes to that x, on the nearest column. */
static void jump(void) {
    Value x;
    Real rx;
    int col;
    if (value_eval(typed.text, (unsigned)typed.len, 0, 0, VALUE_VARS, &x) != CALC_OK || !fn_value_real(x.b, x.len, &rx)) {
        app_message("ERROR");
        return;
    }
    col = plot_x_column(&map, rx);
    if (col < 0 || col >= PLOT_COLS) {
        app_message("OUTSIDE THE WINDOW");
        return;
    }
    trace_col = col;
    trace_x = x;
    leave_typed();
}

static void trace_key(int event) {
    int code = event & 0xFF;
    if (typing) {
        edit_value_key(&typed, event, 0, jump, leave_typed);
        return;
    }
    switch (code) {
    case K_LEFT: case K_RIGHT:
        if (code == K_LEFT ? trace_col > 0 : trace_col < PLOT_COLS - 1) trace_col += code == K_LEFT ? -1 : 1;
        column_x(trace_col, &trace_x);
        show_trace();
        break;
    case K_UP: case K_DOWN: {
        int i = next_function(trace_fn, code == K_UP ? -1 : 1);
        if (i >= 0) trace_fn = i;
        show_trace();
        break;
    }
    case K_ESC:
        stop_trace();
        break;
    default:
        if (edit_types(event)) {
            typing = 1;
            typed.prompt = "x=";
            edit_clear(&typed);
            screen_clear_row(ENTRY_ROW);
            edit_key(&typed, event);
        }
        break;
    }
}

/* --- The screen ---------------------------------------------------------------- */

static const char *const menu[5] = {"TRACE", "ZOOMSTD", "ZOOMIN", "ZOOMOUT", "ZOOMTRIG"};

static void redraw(void) {
    int was_tracing = tracing;
    on_pressed = 0;  /* from here on ON breaks the drawing */
    hide_cursor();
    app_status("GRAPH", 1);
    screen_flush();
    plot_all();
    app_status("GRAPH", 0);
    if (was_tracing && map_ok) show_trace();
}

int graph_screen(void) {
    int i;
    for (i = HISTORY_FIRST; i <= ENTRY_ROW; i++) screen_clear_row(i);
    screen_cursor = -1;
    tracing = typing = 0;
    cursor_col = -1;
    app_menu(menu);
    screen_flush();
    screen_picture_rows(PICTURE_ROWS);
    redraw();
    for (;;) {
        int event = app_wait("GRAPH", typing ? &typed : 0), code = event & 0xFF;
        if (app_opens_other(event)) {
            screen_picture_rows(0);
            tracing = typing = 0;
            return event;
        }
        if (code >= K_F2 && code <= K_F5 && !typing) {
            static const u8 kinds[4] = {ZOOM_STD, ZOOM_IN, ZOOM_OUT, ZOOM_TRIG};
            int kind = kinds[code - K_F2];
            Value y;
            if (tracing && (kind == ZOOM_IN || kind == ZOOM_OUT) && function_value(trace_fn, &trace_x, &y) == CALC_OK) {
                Value x = trace_x;
                zoom(kind, &x, &y);
            } else {
                zoom(kind, 0, 0);
            }
            if (tracing) {
                /* the cursor stays on its x, on the column it falls on now */
                PlotWindow w;
                Real rx;
                window_reals(&w);
                if (plot_map(&map, &w) && fn_value_real(trace_x.b, trace_x.len, &rx)) {
                    int col = plot_x_column(&map, rx);
                    trace_col = col < 0 ? 0 : col >= PLOT_COLS ? PLOT_COLS - 1 : col;
                    column_x(trace_col, &trace_x);
                }
            }
            redraw();
        } else if (code == K_F1 && !typing) {
            start_trace();
        } else if (tracing) {
            trace_key(event);
        }
    }
}
