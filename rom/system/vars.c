/* The variables screen (VAR-LINK): every variable with its name, type and
   size in name order: the home screen's values, the functions y1..y8 and
   what arrived over the link. UP and DOWN choose one (2ND with them a
   page), ENTER sends it to the computer, B the system's backup of them
   all, BACKSPACE or DEL deletes it after asking. The status line shows
   what the link did last. */
#include "system.h"
#include "font.h"

enum {
    FUNCTIONS = 8,
    HEADING_ROW = HISTORY_FIRST, LIST_FIRST = HISTORY_FIRST + 1, LIST_ROWS = HISTORY_LAST - LIST_FIRST + 1,
    COL_NAME = 1, COL_TYPE = 20, COL_SIZE_END = 39,
    BOX_LEFT = 2, BOX_WIDTH = 36, BOX_TOP = 6, BOX_ROWS = 4
};

/* The names of the types of the TI-92's link, the others shown in hex. */
static const struct {
    u8 type;
    char name[7];
} type_names[] = {
    {0x00, "EXPR"}, {0x04, "LIST"}, {0x06, "MAT"},  {0x0A, "DATA"}, {0x0B, "TEXT"}, {0x0C, "STR"},
    {0x0D, "GDB"},  {0x0E, "FIG"},  {0x10, "PIC"},  {0x12, "PRGM"}, {0x13, "FUNC"}, {0x14, "MAC"},
    {0x1D, "BACKUP"},
};
enum { TYPE_FUNC = 0x13 };

/* One line of the list: a variable of the store, or function yi. */
typedef struct Entry {
    const u8 *name;
    unsigned name_len;
    unsigned type;
    unsigned size;
    int function;  /* 0..7, or -1 for a variable of the store */
} Entry;

static const u8 function_names[FUNCTIONS][2] = {
    {'y', '1'}, {'y', '2'}, {'y', '3'}, {'y', '4'}, {'y', '5'}, {'y', '6'}, {'y', '7'}, {'y', '8'}};

/* The list is walked from its start for every drawing, the store's
   records (already in name order) merged with the functions. */
typedef struct Walk {
    unsigned at;
    int function;           /* the next function, FUNCTIONS past the last */
    unsigned function_len;  /* its text's length */
    int have_var;
    StoreVar var;           /* the next variable of the store, if have_var */
} Walk;

static int next_function(int from, unsigned *len) {
    const u8 *text;
    int selected;
    for (; from < FUNCTIONS; from++)
        if (store_function(from, &text, len, &selected)) return from;
    return FUNCTIONS;
}

static void walk_start(Walk *w) {
    w->at = 0;
    w->have_var = store_var_next(&w->at, &w->var);
    w->function = next_function(0, &w->function_len);
}

static int walk_next(Walk *w, Entry *e) {
    int take_function = w->function < FUNCTIONS &&
                        (!w->have_var ||
                         store_name_compare(function_names[w->function], 2, w->var.name, w->var.name_len) < 0);
    if (take_function) {
        e->name = function_names[w->function];
        e->name_len = 2;
        e->type = TYPE_FUNC;
        e->size = w->function_len;
        e->function = w->function;
        w->function = next_function(w->function + 1, &w->function_len);
        return 1;
    }
    if (!w->have_var) return 0;
    e->name = w->var.name;
    e->name_len = w->var.name_len;
    e->type = w->var.type;
    e->size = w->var.len;
    e->function = -1;
    w->have_var = store_var_next(&w->at, &w->var);
    return 1;
}

static int count_entries(void) {
    Walk w;
    Entry e;
    int n = 0;
    walk_start(&w);
    while (walk_next(&w, &e)) n++;
    return n;
}

static int entry_at(int index, Entry *e) {
    Walk w;
    walk_start(&w);
    while (walk_next(&w, e))
        if (index-- == 0) return 1;
    return 0;
}

/* --- Drawing -------------------------------------------------------------------- */

static int selected, top, count;
static int confirming;  /* the delete box is open, for the variable below */
/* The variable the box asks about, by name: what arrives while it is open
   may move it in the list. */
static u8 doomed_name[STORE_NAME_MAX];
static unsigned doomed_len;
static int doomed_function;
static u16 seen_changes;

static int put_number(char *out, unsigned n) {
    char digits[10];
    int k = 0, i;
    do { digits[k++] = (char)('0' + n % 10); n /= 10; } while (n);
    for (i = 0; i < k; i++) out[i] = digits[k - 1 - i];
    return k;
}

static int type_text(unsigned type, char *out) {
    static const char hex[] = "0123456789ABCDEF";
    unsigned i;
    for (i = 0; i < sizeof type_names / sizeof type_names[0]; i++)
        if (type_names[i].type == type) {
            int n = (int)strlen(type_names[i].name);
            memcpy(out, type_names[i].name, (unsigned)n);
            return n;
        }
    out[0] = hex[type >> 4 & 15];
    out[1] = hex[type & 15];
    return 2;
}

static void draw_status(void) {
    char pos[16];
    int n;
    const char *message = link_message;
    screen_clear_row(STATUS_ROW);
    screen_put(STATUS_ROW, 0, "VAR-LINK", 8, 0);
    if (message) screen_put(STATUS_ROW, 12, message, (int)strlen(message), 0);
    n = put_number(pos, count ? (unsigned)selected + 1 : 0);
    pos[n++] = '/';
    n += put_number(pos + n, (unsigned)count);
    screen_put(STATUS_ROW, STATUS_COLS - n, pos, n, 0);
}

static void draw_entry_row(int row, const Entry *e, int inverse) {
    char text[TEXT_COLS], num[10];
    int n;
    memset(text, ' ', TEXT_COLS);
    memcpy(text + COL_NAME, e->name, e->name_len);
    type_text(e->type, text + COL_TYPE);
    n = put_number(num, e->size);
    memcpy(text + COL_SIZE_END - n, num, (unsigned)n);
    screen_put(row, 0, text, TEXT_COLS, inverse);
}

static void draw_list(void) {
    Walk w;
    Entry e;
    int i = 0, row;
    for (row = HISTORY_FIRST; row <= HISTORY_LAST; row++) screen_clear_row(row);
    screen_put(HEADING_ROW, COL_NAME, "Name", 4, 0);
    screen_put(HEADING_ROW, COL_TYPE, "Type", 4, 0);
    screen_put(HEADING_ROW, COL_SIZE_END - 4, "Size", 4, 0);
    if (count == 0) {
        screen_put(LIST_FIRST, COL_NAME, "No variables", 12, 0);
        return;
    }
    walk_start(&w);
    while (walk_next(&w, &e) && i < top + LIST_ROWS) {
        if (i >= top) draw_entry_row(LIST_FIRST + i - top, &e, i == selected);
        i++;
    }
}

static void draw_help(void) {
    static const char help[] = "ENTER=SEND B=BACKUP DEL=DELETE ESC=BACK";
    screen_clear_row(ENTRY_ROW);
    screen_put(ENTRY_ROW, 0, help, (int)sizeof help - 1, 0);
}

static void draw_confirm(void) {
    char text[BOX_WIDTH];
    static const char yes_no[] = "ENTER=YES  ESC=NO";
    int n = 0;
    memcpy(text, "Delete ", 7);
    n = 7;
    memcpy(text + n, doomed_name, doomed_len);
    n += (int)doomed_len;
    text[n++] = '?';
    screen_box(BOX_TOP, BOX_LEFT, BOX_WIDTH, BOX_ROWS);
    screen_put(BOX_TOP + 1, BOX_LEFT + (BOX_WIDTH - n) / 2, text, n, 0);
    screen_put(BOX_TOP + 2, BOX_LEFT + (BOX_WIDTH - (int)sizeof yes_no + 1) / 2, yes_no, (int)sizeof yes_no - 1, 0);
}

/* Where the variable the box asks about is now, or -1 when it is gone. */
static int doomed_index(void) {
    Walk w;
    Entry e;
    int i = 0;
    walk_start(&w);
    for (; walk_next(&w, &e); i++)
        if (e.function == doomed_function && store_name_compare(e.name, e.name_len, doomed_name, doomed_len) == 0)
            return i;
    return -1;
}

/* The list after a change: the choice kept in range and in view (on the
   variable the box asks about while it is open). */
static void refresh(void) {
    if (confirming) {
        int at = doomed_index();
        if (at < 0) confirming = 0;
        else selected = at;
    }
    count = count_entries();
    if (selected >= count) selected = count - 1;
    if (selected < 0) selected = 0;
    if (top > selected) top = selected;
    if (selected >= top + LIST_ROWS) top = selected - LIST_ROWS + 1;
    if (top > 0 && top + LIST_ROWS > count) top = count > LIST_ROWS ? count - LIST_ROWS : 0;
    seen_changes = store_changes;
    draw_status();
    draw_list();
    if (confirming) draw_confirm();
}

/* --- Keys ----------------------------------------------------------------------- */

static void ask_delete(void) {
    Entry e;
    if (!entry_at(selected, &e)) return;
    memcpy(doomed_name, e.name, e.name_len);
    doomed_len = e.name_len;
    doomed_function = e.function;
    confirming = 1;
}

static void delete_doomed(void) {
    if (doomed_function >= 0) {
        store_function_clear(doomed_function);
        store_changes++;
    } else {
        store_var_delete(doomed_name, doomed_len);
    }
}

static void send_selected(void) {
    Entry e;
    if (!entry_at(selected, &e)) return;
    if (e.function >= 0 || !link_send(e.name, e.name_len)) {
        link_message = "CANNOT SEND";
        link_changed = 1;
    }
}

/* The keys of other screens end this one and are handed on; ESC and QUIT
   go back to the screen it was opened from (0). Returns the key event to
   hand on, or -1. */
static int key(int event) {
    int code = event & 0xFF, page = (event >> 8) & MOD_2ND;
    if (confirming) {
        if (code == K_ENTER1 || code == K_ENTER2) {
            confirming = 0;
            if (doomed_index() >= 0) delete_doomed();
        } else if (code == K_ESC) {
            confirming = 0;
        }
        refresh();
        return -1;
    }
    if (app_opens_other(event)) return event;
    switch (code) {
    case K_UP:
        selected -= page ? LIST_ROWS : 1;
        break;
    case K_DOWN:
        selected += page ? LIST_ROWS : 1;
        if (selected >= count) selected = count - 1;
        break;
    case K_BACKSPACE: case K_DEL: case K_F2:
        ask_delete();
        break;
    case K_ENTER1: case K_ENTER2: case K_F1:
        send_selected();
        break;
    case K_F3: case 'b': case 'B':
        if (!link_send_backup()) {
            link_message = "CANNOT SEND";
            link_changed = 1;
        }
        break;
    case K_ESC: case K_QUIT:
        return 0;
    default:
        return -1;
    }
    refresh();
    return -1;
}

int vars_screen(void) {
    static const char *const menu[5] = {"SEND", "DELETE", "BACKUP", 0, 0};
    int event, handed;
    selected = top = 0;
    confirming = 0;
    screen_cursor = -1;
    link_service();  /* what has arrived and waits is listed too */
    app_menu(menu);
    refresh();
    draw_help();
    for (;;) {
        while ((event = kbd_get()) >= 0)
            if ((handed = key(event)) >= 0) return handed;
        if (store_changes != seen_changes) refresh();
        if (link_changed) {
            link_changed = 0;
            draw_status();
        }
        kbd_changed = 0;
        screen_flush();
        system_idle();
    }
}
