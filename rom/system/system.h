/* The system's parts and the hardware they share. */
#ifndef SYSTEM_H
#define SYSTEM_H

typedef unsigned char u8;
typedef unsigned short u16;
typedef unsigned long u32;

#define REG8(a) (*(volatile u8 *)(a))
#define REG_LCD_HI REG8(0x600010)   /* LCD start / 8, high byte */
#define REG_LCD_LO REG8(0x600011)
#define REG_TIMER REG8(0x600017)    /* programmable timer's reload value */
#define REG_ROWS_HI REG8(0x600018)  /* bits 1-0 select keyboard rows 9-8, 0 = selected */
#define REG_ROWS_LO REG8(0x600019)  /* bits 7-0 select rows 7-0 */
#define REG_ON REG8(0x60001A)       /* bit 1 clear while ON is held */
#define REG_COLUMNS REG8(0x60001B)  /* a held key of a selected row reads 0 */

/* The link's interrupt (level 4) and those below it held off, for a change
   its handler must not see half done; the status register as it was is
   returned for irq_restore. */
static inline u16 irq_mask_link(void) {
    u16 sr;
    __asm__ volatile("move.w %%sr,%0\n\tmove.w #0x2400,%%sr" : "=d"(sr) : : "memory", "cc");
    return sr;
}
static inline void irq_restore(u16 sr) { __asm__ volatile("move.w %0,%%sr" : : "d"(sr) : "memory", "cc"); }

/* Interrupts of level 1 come every 4 hardware ticks: 256 a second. */
enum { TICKS_PER_SECOND = 256 };

void *memcpy(void *dst, const void *src, unsigned long n);
void *memmove(void *dst, const void *src, unsigned long n);
void *memset(void *dst, int c, unsigned long n);
int memcmp(const void *a, const void *b, unsigned long n);
unsigned long strlen(const char *s);

/* Keyboard (kbd.c). A key event is the key's code (the key table's
   character code, keymap.h) in the low byte and the modifiers it came
   with in the high byte. */
enum { MOD_SHIFT = 1, MOD_DIAMOND = 2, MOD_2ND = 4 };
extern volatile u16 ticks;        /* level-1 interrupts, wrapping */
extern volatile u8 on_pressed;    /* set by the ON key's interrupt */
extern volatile u8 kbd_latched;   /* modifier latched for the next key */
extern volatile u8 kbd_held;      /* modifiers held now */
extern volatile u8 kbd_changed;   /* the modifiers shown are out of date */
/* Key codes of the key table (keymap.h) the screens act on. */
enum {
    K_NEG = 128, K_LN, K_SIN, K_COS, K_TAN, K_POWER, K_EXP, K_QUIT,
    K_SIN_INV = 137, K_COS_INV, K_TAN_INV, K_PI,
    K_INV_X = 143, K_SQRT,
    K_VAR_LINK = 148, K_EE,
    K_ANS = 153, K_ENTRY,
    K_ANGLE = 158,
    K_OFF = 161,
    K_INS = 163, K_HOME, K_Y_EQ, K_WINDOW, K_GRAPH, K_TBL_SET, K_TABLE,
    K_DEL = 172, K_ENVIRON,
    K_MODE = 178, K_CLEAR, K_THETA, K_STORE, K_BACKSPACE, K_ENTER1, K_ENTER2, K_ESC, K_APPS,
    K_LEFT, K_DOWN, K_UP, K_RIGHT, K_F1, K_F2, K_F3, K_F4, K_F5, K_F6, K_F7, K_F8
};
void kbd_init(void);
int kbd_get(void);                /* the next key event, or -1 */
void kbd_interrupt(void);

/* Screen (screen.c): a grid of 16 rows; row 0, the status line, in the
   small font, the others in the large one. */
#include "layout.h"
/* Rows are 64 bytes apart, so that a row's place is a shift away. */
enum { SCREEN_STRIDE = 64 };
extern u8 screen_text[SCREEN_ROWS][SCREEN_STRIDE];
extern u8 screen_inv[SCREEN_ROWS][SCREEN_STRIDE];
extern int screen_cursor;          /* column of the entry line's cursor, or -1 */
void screen_init(void);
void screen_clear_row(int row);
void screen_put(int row, int col, const char *s, int n, int inverse);
/* A box of line-drawing characters, blank inside: `rows` rows from `top`,
   `width` (at most TEXT_COLS) columns from `left`. */
void screen_box(int top, int left, int width, int rows);
void screen_dirty(int row);
void screen_flush(void);
/* Rows (bit r for row r) whose pixels a picture owns: flushing leaves them. */
void screen_picture_rows(unsigned rows);

/* The entry line's editor (edit.c), drawn on the bottom row. */
enum { EDIT_MAX = 250 };
typedef struct Edit {
    u8 text[EDIT_MAX];
    int len, cursor, scroll;
    const char *prompt;            /* shown before the line (y1=, xmin=), or 0 */
} Edit;
extern int edit_overwrite;         /* INS: typing replaces */
void edit_set(Edit *e, const u8 *s, unsigned n);
void edit_clear(Edit *e);
void edit_insert(Edit *e, const char *s, int n);
int edit_key(Edit *e, int event);  /* 1 when the key edits the line */
int edit_types(int event);         /* 1 when the key types something */
void edit_draw(Edit *e, int show_cursor);
/* A key while a screen edits one of its values on the entry line: ENTER
   (either) calls `store`, ESC calls `leave`, CLEAR empties the line where
   `clears` (else it goes to the editor like any other key). */
void edit_value_key(Edit *e, int event, int clears, void (*store)(void), void (*leave)(void));

/* Kept area (store.c). */
void store_init(int cold);
void store_commit(void);
int store_degrees(void);
u32 store_sum(void);               /* changes with anything kept */
int store_approx(void);
void store_set_modes(int degrees, int approx);
int store_history_count(void);
/* Entry and result of history item i, 0 the oldest. */
void store_history_item(int i, const u8 **entry, unsigned *entry_len, const u8 **result, unsigned *result_len);
void store_history_add(const u8 *entry, unsigned entry_len, const u8 *result, unsigned result_len);
void store_history_clear(void);
int store_get_var(void *ctx, const char *name, const unsigned char **bytes, unsigned *len);
int store_set_var(void *ctx, const char *name, const unsigned char *bytes, unsigned len);
/* The functions y1-y8 (i = 0..7) as their text, whether each is drawn, and
   the graph's settings as the arithmetic's values. */
enum { FUNCTION_COUNT = 8, FUNCTION_TEXT = 160, SETTING_BYTES = 47 };
enum { SET_XMIN, SET_XMAX, SET_XSCL, SET_YMIN, SET_YMAX, SET_YSCL, SET_TBLSTART, SET_TBLSTEP, SETTING_COUNT };
int store_function(int i, const u8 **text, unsigned *len, int *selected);  /* 0 when yi is empty */
int store_function_set(int i, const u8 *text, unsigned len);                /* 0 when too long */
void store_function_select(int i, int selected);
void store_function_clear(int i);
/* All eight at once, as a backup brings them (an empty text: none). */
void store_functions_replace(const u8 *const text[FUNCTION_COUNT], const unsigned len[FUNCTION_COUNT], u8 marks);
void store_setting(int k, const u8 **bytes, unsigned *len);
int store_setting_set(int k, const u8 *bytes, unsigned len);  /* 0 when longer than SETTING_BYTES */
void store_setting_small(int k, int v);                       /* a whole number */

/* Every variable: the home screen's values (type STORE_TYPE_VALUE, a plain
   name) and what arrived over the link (its type, folder\name, its bytes
   as they came and the size their header announced), in name order. */
enum { STORE_NAME_MAX = 17, STORE_TYPE_VALUE = 0x00, STORE_TYPE_BACKUP = 0x1D };
typedef struct StoreVar {
    const u8 *name;
    unsigned name_len;
    unsigned type;
    const u8 *data;
    unsigned len;
    unsigned size;
} StoreVar;
extern u16 store_changes;        /* counts every change of the variables */
extern volatile u8 store_changing;  /* records are being moved: not to be read */
/* The next variable from *at (0 for the first); 0 past the last. */
int store_var_next(unsigned *at, StoreVar *v);
int store_var_find(const u8 *name, unsigned n, StoreVar *v);
/* Stores or replaces a variable; 0 when there is no room (an old value of
   that name then stays). */
int store_var_put(const u8 *name, unsigned n, unsigned type, unsigned size, const u8 *data, unsigned len);
int store_var_delete(const u8 *name, unsigned n);
unsigned store_var_room(void);
/* The records as they lie (STORE_RECORD_HEAD bytes of head, then name and
   value), and all of them replaced at once by records of that form, in
   name order with no name twice (the caller has checked them); 0 when
   they do not fit, and nothing changed. */
enum { STORE_RECORD_HEAD = 6, STORE_VAR_BYTES = 20 * 1024 };
const u8 *store_var_records(unsigned *used);
int store_var_replace(const u8 *records, unsigned used);
int store_name_compare(const u8 *a, unsigned an, const u8 *b, unsigned bn);

/* The system's own backup of its variables (backup.c): made into `out`
   (its size returned, 0 when it does not fit in `room`), and restored,
   replacing every variable, or nothing changed when it is not whole. */
enum { BACKUP_RESTORED, BACKUP_DAMAGED, BACKUP_NEWER, BACKUP_NO_ROOM };
unsigned backup_make(u8 *out, unsigned room);
int backup_is_own(const u8 *data, unsigned len);  /* begins as the system's own do */
int backup_restore(const u8 *data, unsigned len);

/* The link (link.c, link_io.s). Its interrupt answers the computer; what
   arrives waits in a buffer of its own until link_service, called by the
   screens between keys (system_idle), moves it into the variables, and a
   variable the computer asks for is looked up there too. */
enum { LINK_TIMEOUT = TICKS_PER_SECOND };
extern const char *volatile link_message;   /* the last thing the link did, for the screens */
extern volatile u8 link_changed;            /* link_message is new */
void link_interrupt(void);
void link_tick(void);
void link_service(void);
/* Sends a variable to the computer, unasked, under its whole name; 0 when
   the link is busy sending or the variable cannot be sent. */
int link_send(const u8 *name, unsigned n);
/* Sends the system's backup to the computer, unasked; 0 when the link is
   busy sending or the backup does not fit the sending buffer. */
int link_send_backup(void);

/* Waits for the next interrupt, the link's arrivals kept first. */
void system_idle(void);

/* Screens (app.c): each runs until a key opens another screen, and
   returns that key's event. */
int app_opens_other(int event);    /* 1 when the event opens another screen */
void app_menu(const char *const items[5]);  /* the menu bar of F1-F5 */
void app_status(const char *name, int busy);  /* the status line of a screen */
int app_wait(const char *name, Edit *editing);  /* the next key event, sleeping until one comes */
/* While the screen waits, redraw is called when the variables or the
   functions changed under it (the link restoring a backup). */
void app_follow_changes(void (*redraw)(void));
/* The keys of a screen that edits its values on the entry line: each goes
   to `key`, the line drawn after it while *editing; returns the event that
   opens another screen, the editing given up. */
int app_run_keys(const char *name, Edit *line, int *editing, void (*key)(int event));
int should_break(void *ctx);       /* the ON key's break, for calc_eval */
void app_message(const char *text);  /* shown in the status line until the next key */
void app_main(void);
int home_screen(void);
int yeq_screen(void);
int window_screen(void);
int graph_screen(void);
int table_screen(void);
int table_setup_screen(void);      /* the table, its start being typed */
int vars_screen(void);

/* Values of the arithmetic for the graph's screens (graph.c): a value's
   bytes, small enough to keep, and calc_eval with names bound to them. */
typedef struct Value {
    unsigned len;
    u8 b[SETTING_BYTES];
} Value;
typedef struct Bound {
    const char *name;
    const Value *value;
} Bound;
/* text evaluated with the names bound (and, with VALUE_VARS, the
   variables); a result too long to keep comes approximate, as every result
   does with VALUE_APPROX. Returns a CalcError. */
enum { VALUE_VARS = 1, VALUE_APPROX = 2 };
int value_eval(const u8 *text, unsigned len, const Bound *bound, int count, int flags, Value *out);
/* yi at x; a CalcError */
int function_value(int i, const Value *x, Value *y);
/* A value in at most width characters (width >= 7), approximate. */
int value_text(const Value *v, char *out, int width);
void value_setting(int k, Value *v);
void value_whole(int v, Value *out);  /* 0 <= v <= 9999, exact */
enum { ZOOM_STD, ZOOM_IN, ZOOM_OUT, ZOOM_TRIG };
/* Changes the window; ZOOM_IN and ZOOM_OUT about (x, y), or the centre when x is 0. */
void zoom(int kind, const Value *x, const Value *y);

#endif
