/* The screens and the switch between them. Each screen is a function that
   draws itself, takes keys until one opens another screen, and returns that
   key's event; the table below says which key opens which screen (the
   calculator's DIAMOND keys, as the key table names them). APPS opens the
   list of the screens with their keys, itself a screen of the table. The
   status line and the menu bar of the F keys are drawn the same way on
   every screen. */
#include "system.h"

static int apps_screen(void);

static const struct {
    u8 key;                 /* the code of the key that opens it */
    int (*run)(void);
    const char *name;       /* in the list of APPS */
    const char *keys;       /* the key, as the list shows it */
} screens[] = {
    {K_HOME, home_screen, "Home", "DIAMOND q"},
    {K_Y_EQ, yeq_screen, "Y= Editor", "DIAMOND w"},
    {K_WINDOW, window_screen, "Window", "DIAMOND e"},
    {K_GRAPH, graph_screen, "Graph", "DIAMOND r"},
    {K_TABLE, table_screen, "Table", "DIAMOND y"},
    {K_TBL_SET, table_setup_screen, "Table Setup", "DIAMOND t"},
    {K_VAR_LINK, vars_screen, "Var-Link", "2ND -"},
    {K_APPS, apps_screen, 0, "APPS"},
};
enum { SCREENS = sizeof screens / sizeof screens[0] };

static int current, previous;
static const char *message;
/* The screen's drawing of what the link may change under it (a backup
   restored while it is shown), and the count of changes it last drew. */
static void (*follow)(void);
static u16 followed;

void app_follow_changes(void (*redraw)(void)) {
    follow = redraw;
    followed = store_changes;
}

static int screen_of(int event) {
    int i;
    for (i = 0; i < (int)SCREENS; i++)
        if (screens[i].key == (event & 0xFF)) return i;
    return -1;
}

int app_opens_other(int event) {
    int i = screen_of(event);
    return i >= 0 && i != current;
}

void app_main(void) {
    for (;;) {
        int next;
        on_pressed = 0;  /* an ON pressed on the screen before breaks nothing on this one */
        follow = 0;
        next = screen_of(screens[current].run());
        if (next < 0) next = previous;  /* the list of APPS left with ESC */
        previous = current;
        current = next;
    }
}

/* The list of the screens, one a row, with the key that opens each: a
   digit, or UP and DOWN then ENTER, opens one; ESC goes back. */
static int apps_screen(void) {
    static const char *const menu[5] = {0, 0, 0, 0, 0};
    int chosen = 0, count = 0, i, r;
    app_status("APPS", 0);
    app_menu(menu);
    screen_cursor = -1;
    for (r = HISTORY_FIRST; r <= ENTRY_ROW; r++) screen_clear_row(r);
    for (;;) {
        for (i = 0, count = 0; i < (int)SCREENS; i++) {
            char digit[2];
            if (!screens[i].name) continue;
            r = HISTORY_FIRST + count;
            digit[0] = (char)('1' + count);
            digit[1] = ':';
            screen_clear_row(r);
            screen_put(r, 0, digit, 2, count == chosen);
            screen_put(r, 2, screens[i].name, (int)strlen(screens[i].name), count == chosen);
            screen_put(r, 20, screens[i].keys, (int)strlen(screens[i].keys), 0);
            count++;
        }
        {
            int event = app_wait("APPS", 0), code = event & 0xFF, pick = -1;
            if (app_opens_other(event)) return event;
            if (code == K_UP) chosen = (chosen + count - 1) % count;
            else if (code == K_DOWN) chosen = (chosen + 1) % count;
            else if (code == K_ENTER1 || code == K_ENTER2) pick = chosen;
            else if (code >= '1' && code < '1' + count) pick = code - '1';
            else if (code == K_ESC) return 0;
            if (pick >= 0)
                for (i = 0; i < (int)SCREENS; i++)
                    if (screens[i].name && pick-- == 0) return screens[i].key;
        }
    }
}

int should_break(void *ctx) {
    (void)ctx;
    return on_pressed;
}

enum { MENU_ITEM = 12 };

void app_menu(const char *const items[5]) {
    int i;
    screen_clear_row(MENU_ROW);
    for (i = 0; i < 5; i++) {
        char key[2];
        if (!items[i]) continue;
        key[0] = 'F';
        key[1] = (char)('1' + i);
        screen_put(MENU_ROW, i * MENU_ITEM, key, 2, 1);
        screen_put(MENU_ROW, i * MENU_ITEM + 3, items[i], (int)strlen(items[i]), 0);
    }
}

void app_status(const char *name, int busy) {
    u8 mods = (u8)(kbd_held | kbd_latched);
    screen_clear_row(STATUS_ROW);
    if (mods & MOD_2ND) screen_put(STATUS_ROW, 0, "2ND", 3, 0);
    else if (mods & MOD_DIAMOND) screen_put(STATUS_ROW, 0, "DIAMOND", 7, 0);
    else if (mods & MOD_SHIFT) screen_put(STATUS_ROW, 0, "SHIFT", 5, 0);
    screen_put(STATUS_ROW, 9, store_degrees() ? "DEG" : "RAD", 3, 0);
    screen_put(STATUS_ROW, 14, name, (int)strlen(name), 0);
    if (busy) screen_put(STATUS_ROW, 28, "BUSY", 4, 1);
    if (message) screen_put(STATUS_ROW, 34, message, (int)strlen(message), 1);
}

void app_message(const char *text) { message = text; }

/* While waiting the status line follows the modifiers held and latched,
   and the line being edited (if any) blinks its cursor twice a second. */
int app_wait(const char *name, Edit *editing) {
    int shown = -1;
    for (;;) {
        int event = kbd_get();
        if (event >= 0) {
            /* ON pressed while nothing ran breaks nothing: the key's work
               starts without it */
            on_pressed = 0;
            if (message) {
                message = 0;
                app_status(name, 0);
            }
            return event;
        }
        if (kbd_changed) {
            kbd_changed = 0;
            app_status(name, 0);
        }
        if (follow && followed != store_changes) {
            followed = store_changes;
            follow();
        }
        if (editing) {
            int show = ((ticks / (TICKS_PER_SECOND / 2)) & 1) == 0;
            if (show != shown) edit_draw(editing, show);
            shown = show;
        }
        screen_flush();
        if (kbd_changed) continue;
        system_idle();
    }
}

int app_run_keys(const char *name, Edit *line, int *editing, void (*key)(int event)) {
    for (;;) {
        int event = app_wait(name, *editing ? line : 0);
        if (app_opens_other(event)) {
            *editing = 0;
            screen_cursor = -1;
            return event;
        }
        key(event);
        if (*editing) edit_draw(line, 1);
    }
}
