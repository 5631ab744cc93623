// The keyboard-mapping menu: the keyboard skin, and the calculator key each
// handheld button presses in each of the three layers. Edits are made on a
// working copy that reaches the live mapping only when the menu is left
// with "Back to Menu" or SELECT, or when the mapping is saved.
#include "ui/keymenu.h"

#include <cstdio>
#include <cstring>

#include "input/keys.h"
#include "input/osk.h"
#include "input/pad.h"
#include "ui/browser.h"
#include "gfx/draw.h"
#include "ui/menu.h"
#include "input/menu_input.h"

namespace {

// A held button repeats every 0.1 s in this menu.
constexpr uint32_t REPEAT_US = 100000;

// Mapping values that are not keys.
constexpr int32_t UNASSIGNED = -1;
constexpr int32_t L_MAPPING = -2;
constexpr int32_t R_MAPPING = -3;
constexpr int32_t LAST_KEY = TI_KEY_COUNT - 1;

// The layer shown, numbered like the values that select it.
constexpr int SHOW_STANDARD = -1;
constexpr int SHOW_LEFT = L_MAPPING;
constexpr int SHOW_RIGHT = R_MAPPING;

constexpr int ROW_SKIN = 0;
constexpr int ROW_LAYER = 1;
constexpr int FIRST_BUTTON_ROW = 2;
constexpr int LAST_BUTTON_ROW = 16;
constexpr int ROW_LOAD = 17;
constexpr int ROW_SAVE = 18;
constexpr int ROW_RESET = 19;
constexpr int ROW_BACK = 20;
constexpr int ROWS = 21;

// The rows, and the mapping entry each button row edits (-1: none).
// Entries 13-16 are the stick's directions, stored up, right, down, left.
struct Row {
    MenuItem item;
    int entry;
};
Row rows[ROWS] = {
    // {label}, mapping entry
    {{"Skin     :", 0, 0, 0, 0}, -1},
    {{"Mapping  :", 0, 0, 0, 0}, -1},
    {{"Up       :", 0, 0, 0, 0}, 0},
    {{"Down     :", 0, 0, 0, 0}, 2},
    {{"Left     :", 0, 0, 0, 0}, 3},
    {{"Right    :", 0, 0, 0, 0}, 1},
    {{"X        :", 0, 0, 0, 0}, 6},
    {{"A        :", 0, 0, 0, 0}, 7},
    {{"Y        :", 0, 0, 0, 0}, 4},
    {{"B        :", 0, 0, 0, 0}, 5},
    {{"LTrigger :", 0, 0, 0, 0}, 10},
    {{"RTrigger :", 0, 0, 0, 0}, 11},
    {{"JoyFire  :", 0, 0, 0, 0}, 12},
    {{"JoyUp    :", 0, 0, 0, 0}, 13},
    {{"JoyDown  :", 0, 0, 0, 0}, 15},
    {{"JoyLeft  :", 0, 0, 0, 0}, 16},
    {{"JoyRight :", 0, 0, 0, 0}, 14},
    {{"Load Keyboard", 0, 0, 0, 0}, -1},
    {{"Save Keyboard", 0, 0, 0, 0}, -1},
    {{"Reset Keyboard", 0, 0, 0, 0}, -1},
    {{"Back to Menu", 0, 0, 0, 0}, -1},
};

// Kept between visits.
int shown_layer = SHOW_STANDARD;
int selected = ROW_LOAD;

// Per visit.
ButtonMapping work;
bool keyboard_shown;

int32_t* shown_values() { return shown_layer == SHOW_LEFT ? work.l : shown_layer == SHOW_RIGHT ? work.r : work.normal; }

bool is_button_row(int row) { return row >= FIRST_BUTTON_ROW && row <= LAST_BUTTON_ROW; }

void value_text(int32_t v, char* out, size_t size) {
    if (v >= 0 && v <= LAST_KEY)
        std::snprintf(out, size, "%s", ti_keys[v].name);
    else if (v == UNASSIGNED)
        std::snprintf(out, size, "UNASSIGNED");
    else if (v == L_MAPPING)
        std::snprintf(out, size, "L MAPPING");
    else if (v == R_MAPPING)
        std::snprintf(out, size, "R MAPPING");
    else
        std::snprintf(out, size, "KEY %d", v);
}

void draw_menu() {
    show_help_background();
    for (int i = 0; i < ROWS; i++) {
        const int y = i <= LAST_BUTTON_ROW ? 5 + 10 * i : 15 + 10 * i;
        const uint16_t colour = i == selected    ? map_rgb(0, 255, 255)
                                : i == ROW_LAYER ? map_rgb(0, 255, 0)
                                                 : map_rgb(128, 128, 255);
        draw_text_on_background(10, y, rows[i].item.label, colour);
        set_item_box(&rows[i].item, 10, y, 10);

        char value[64] = "";
        if (i == ROW_SKIN) {
            const char* name = skin_name(current_skin());
            const size_t len = std::strcspn(name, "/");
            std::snprintf(value, sizeof value, "%.*s", static_cast<int>(len < 29 ? len : 29), name);
        } else if (i == ROW_LAYER) {
            std::snprintf(value, sizeof value, "%s",
                          shown_layer == SHOW_LEFT    ? "left"
                          : shown_layer == SHOW_RIGHT ? "right"
                                                      : "standard");
            pad_text(value, 20);
        } else if (is_button_row(i)) {
            value_text(shown_values()[rows[i].entry], value, sizeof value);
            pad_text(value, 12);
        }
        if (value[0]) draw_text_on_background(80, y, value, colour);
    }
    if (keyboard_shown) {
        place_keyboard(-10, -50);
        draw_keyboard(1);
    }
    flip_screen();
}

// The menu drawn again with a one-line message over it.
void show_message(const char* text, uint16_t colour) {
    draw_menu();
    draw_text_on_background(180, 80, text, colour);
    flip_screen();
}

void apply_working_copy() {
    sync_layer_buttons();
    button_mapping = work;
}

void step_value(int d) {
    int32_t& v = shown_values()[rows[selected].entry];
    v += d;
    if (v < R_MAPPING) v = LAST_KEY;
    if (v > LAST_KEY) v = R_MAPPING;
}

void step_skin(int d) {
    const int n = skin_count();
    if (n <= 0) return;
    const int next = d > 0 ? (current_skin() + 1) % n : (current_skin() + n - 1) % n;
    // A skin that cannot be loaded is not taken: the keyboard keeps the
    // one it has, and the menu carries on.
    if (switch_skin(next) != 0) {
        show_message("Can't load file !", map_rgb(255, 0, 0));
        menu_pause();
    }
}

void step_layer(int d) {
    // standard -> left -> right -> standard forwards, the other way back.
    if (d > 0)
        shown_layer = shown_layer == SHOW_STANDARD ? SHOW_LEFT : shown_layer == SHOW_LEFT ? SHOW_RIGHT : SHOW_STANDARD;
    else
        shown_layer = shown_layer == SHOW_STANDARD ? SHOW_RIGHT : shown_layer == SHOW_RIGHT ? SHOW_LEFT : SHOW_STANDARD;
    sync_layer_buttons();
}

enum Outcome { STAY, LEAVE };

// Activates the selected row with direction d: +1 RIGHT, -1 LEFT, 0 B or X.
Outcome activate(int d, MenuInput* in) {
    if (is_button_row(selected)) {
        step_value(d);
    } else if (selected == ROW_SKIN) {
        step_skin(d);
    } else if (selected == ROW_LAYER) {
        step_layer(d);
    } else if (selected == ROW_LOAD) {
        const int r = browse_and_load(2);
        if (r != 0) {
            show_message(r == 1 ? "File loaded !" : "Can't load file !",
                         r == 1 ? map_rgb(144, 144, 0) : map_rgb(255, 0, 0));
            menu_pause();
        }
        work = button_mapping;
        shown_layer = SHOW_STANDARD;
        menu_input_forget(in);
    } else if (selected == ROW_SAVE) {
        apply_working_copy();
        if (save_default_mapping() != 0)
            show_message("Can't save file !", map_rgb(255, 0, 0));
        else
            show_message("File saved !", map_rgb(144, 144, 0));
        menu_pause();
    } else if (selected == ROW_RESET) {
        show_message("Reset Keyboard !", map_rgb(255, 0, 0));
        reset_mapping();
        menu_pause();
        work = button_mapping;
    } else if (selected == ROW_BACK) {
        apply_working_copy();
        wait_for_release();
        return LEAVE;
    }
    return STAY;
}

Outcome act_on_mask(uint32_t m, const PadState* pad, MenuInput* in) {
    if (m == BTN_RIGHT || m == BTN_LEFT || m == BTN_B || m == BTN_X)
        return activate(m == BTN_RIGHT ? 1 : m == BTN_LEFT ? -1 : 0, in);
    if (m & BTN_UP) {
        selected = selected == 0 ? ROWS - 1 : selected - 1;
    } else if (m & BTN_DOWN) {
        selected = selected == ROWS - 1 ? 0 : selected + 1;
    } else if (m & BTN_A) {
        wait_for_release();
        return LEAVE;
    } else if (m & BTN_SELECT) {
        apply_working_copy();
        wait_for_release();
        return LEAVE;
    } else if (m & BTN_START) {
        if (!is_button_row(selected)) selected = FIRST_BUTTON_ROW;
        keyboard_shown = true;
        osk_open(pad);
    }
    return STAY;
}

// While the keyboard is shown it takes everything that is not on a row: a
// picked key becomes the selected button row's value, SELECT or START
// hides it again.
void keyboard_step(const PadState* pad, MenuInput* in) {
    const int r = (pad->pointer_state & POINTER_RELEASED) ? pointer_select(pad) : pad_select(pad);
    if (r >= 32) {
        const int key = key_for_code(r);
        if (key >= 0 && is_button_row(selected)) shown_values()[rows[selected].entry] = key;
    } else if (r == 1 || r == 2) {
        wait_for_release();
        menu_input_forget(in);
        keyboard_shown = false;
    }
}

}  // namespace

void keymenu_reset() {
    shown_layer = SHOW_STANDARD;
    selected = ROW_LOAD;
    work = ButtonMapping{};
    keyboard_shown = false;
    for (Row& r : rows) r.item.x0 = r.item.y0 = r.item.x1 = r.item.y1 = 0;
}

void sync_layer_buttons() {
    for (int e = 0; e < MAPPING_ENTRIES; e++) {
        const int32_t v = work.normal[e];
        if (v == L_MAPPING || v == R_MAPPING) work.l[e] = work.r[e] = v;
    }
}

void keyboard_menu() {
    MenuInput in;
    menu_input_begin(&in, REPEAT_US);
    work = button_mapping;
    keyboard_shown = false;
    for (;;) {
        draw_menu();
        PadState pad;
        menu_input_next(&in, &pad);

        int hit = -1;
        for (int i = 0; i < ROWS && hit < 0; i++)
            if (item_hit(&rows[i].item, &pad) != 0) hit = i;
        if (hit >= 0) {
            selected = hit;
            const uint32_t m = pad.buttons | ((pad.pointer_state & POINTER_TAP) ? uint32_t{BTN_X} : 0u);
            if (act_on_mask(m, &pad, &in) == LEAVE) return;
        } else if (keyboard_shown) {
            keyboard_step(&pad, &in);
        } else if (act_on_mask(pad.buttons, &pad, &in) == LEAVE) {
            return;
        }
    }
}
