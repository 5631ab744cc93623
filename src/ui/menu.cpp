// The main menu: the hub between calculator sessions. It runs inside the
// hardware tick, so the calculator stands still while it is shown and goes
// on exactly where it was when the menu returns.
#include "ui/menu.h"

#include <cstdio>
#include <ctime>

#include "cpu/cpu.h"
#include "editor/editor.h"
#include "hw/snapshot.h"
#include "ui/keymenu.h"
#include "input/pad.h"
#include "base/exit.h"
#include "ui/browser.h"
#include "gfx/draw.h"
#include "ui/help.h"
#include "input/menu_input.h"
#include "ui/settings.h"
#include "video/lcd.h"

namespace {

struct Rgb {
    int r, g, b;
};
constexpr Rgb ITEM_BLUE = {128, 128, 255};
constexpr Rgb HELP_GREEN = {0, 255, 0};
constexpr Rgb EXIT_RED = {255, 0, 0};
constexpr Rgb SELECTED = {0, 255, 255};
constexpr Rgb SLOT_SELECTED = {255, 0, 128};
constexpr Rgb SUCCESS = {144, 144, 0};  // success, and "Slot is empty !"
constexpr Rgb FAILURE = {255, 0, 0};    // failures and prompts

uint16_t colour(Rgb c) { return map_rgb(c.r, c.g, c.b); }

// Row and colour of each item; a gap of one row separates the groups.
struct ItemLook {
    int y;
    Rgb colour;
};
//  y    colour when not selected
constexpr ItemLook item_look[MAIN_MENU_ITEMS] = {
    {10, ITEM_BLUE},   // Save Screenshot :
    {30, ITEM_BLUE},   // Load Slot
    {40, ITEM_BLUE},   // Save Slot
    {50, ITEM_BLUE},   // Delete Slot
    {70, HELP_GREEN},  // Help
    {90, ITEM_BLUE},   // Load Program
    {110, ITEM_BLUE},  // Comments
    {120, ITEM_BLUE},  // Settings
    {130, ITEM_BLUE},  // Keyboard
    {150, ITEM_BLUE},  // Reset TI-92
    {160, ITEM_BLUE},  // Hard Reset TI-92
    {180, ITEM_BLUE},  // Back to TI-92
    {200, EXIT_RED},   // Exit
};

constexpr int ITEM_X = 10;
constexpr int ROW_HEIGHT = 10;
constexpr int COUNTER_X = 140;
constexpr int SLOT_X = 120;
constexpr int SLOT_Y = 30;

enum Outcome { STAY, RETURN };

// A one-line message over the menu, left up for a second.
void message(int x, int y, const char* text, Rgb c) {
    draw_main_menu();
    draw_text_on_background(x, y, text, colour(c));
    flip_screen();
    menu_pause();
}

int return_to_calculator() {
    wait_for_release();
    lcd_clear_screen();
    return 1;
}

// A processor reset; RAM, and with it the calculator's memory, stays.
void reset_calculator() {
    draw_main_menu();
    draw_text_on_background(180, 110, "Reset TI-92 !", colour(FAILURE));
    flip_screen();
    cpu_reset();
    menu_pause();
}

Outcome hard_reset_dialog() {
    draw_main_menu();
    draw_text_on_background(140, 110, "press X to hard reset ", colour(FAILURE));
    flip_screen();
    wait_for_release();
    PadState pad;
    wait_for_button(&pad);
    if (!(pad.buttons & BTN_X)) {
        wait_for_release();
        return STAY;
    }
    draw_main_menu();
    draw_text_on_background(180, 110, "Hard Reset TI-92 !", colour(FAILURE));
    flip_screen();
    hard_reset();
    menu_pause();
    wait_for_release();
    return RETURN;
}

// LEFT and RIGHT on a slot entry step the slot, wrapping; B and X act.
void step_slot(int d) { slot_selection = (slot_selection + d + SLOT_COUNT) % SLOT_COUNT; }

constexpr int MSG_X = 120, MSG_Y = 100;
// Where the program browser and the comment entry report.
constexpr int LOAD_MSG_X = 180, LOAD_MSG_Y = 110;

Outcome load_slot() {
    if (!settings.slots[slot_selection].exists) {
        message(MSG_X, MSG_Y, "Slot is empty !", SUCCESS);
        return STAY;
    }
    if (slot_load(slot_selection) != 0) {
        message(MSG_X, MSG_Y, "Can't load file !", FAILURE);
        return STAY;
    }
    message(MSG_X, MSG_Y, "File loaded !", SUCCESS);
    return RETURN;
}

void save_slot() {
    if (slot_save(slot_selection) == 0)
        message(MSG_X, MSG_Y, "File saved !", SUCCESS);
    else
        message(MSG_X, MSG_Y, "Can't save file !", FAILURE);
}

void delete_slot() {
    if (!settings.slots[slot_selection].exists)
        message(MSG_X, MSG_Y, "Slot is empty !", SUCCESS);
    else if (slot_delete(slot_selection) == 0)
        message(MSG_X, MSG_Y, "File deleted !", SUCCESS);
    else
        message(MSG_X, MSG_Y, "Can't delete file !", FAILURE);
}

void load_program_entry() {
    int result = browse_and_load(1);
    if (result == 1)
        message(LOAD_MSG_X, LOAD_MSG_Y, "File loaded !", SUCCESS);
    else if (result == -1)
        message(LOAD_MSG_X, LOAD_MSG_Y, "Can't load file !", FAILURE);
}

// The comment file beside the calculator's other files. A base directory
// too long for the path buffer is refused: a cut-short name would edit some
// other file.
void comments_entry() {
    char path[128];
    int n = std::snprintf(path, sizeof path, "%s/comment.txt", settings.base_dir);
    if (n < 0 || n >= static_cast<int>(sizeof path)) {
        message(LOAD_MSG_X, LOAD_MSG_Y, "Can't load file !", FAILURE);
        return;
    }
    comment_editor(path);
}

// d: +1 RIGHT, -1 LEFT, 0 B or X. Only the slot entries tell them apart.
Outcome activate(int d, MenuInput* in) {
    const bool slot_entry = menu_selection >= ITEM_LOAD_SLOT && menu_selection <= ITEM_DELETE_SLOT;
    if (slot_entry && d != 0) {
        step_slot(d);
        return STAY;
    }
    switch (menu_selection) {
        case ITEM_SCREENSHOT:
            // Taken after ten drawn frames, so the shot shows the
            // calculator's screen and not the menu.
            screenshot_countdown = 10;
            return RETURN;
        case ITEM_LOAD_SLOT:
            return load_slot();
        case ITEM_SAVE_SLOT:
            save_slot();
            return STAY;
        case ITEM_DELETE_SLOT:
            delete_slot();
            return STAY;
        case ITEM_HELP:
            help_viewer();
            menu_input_forget(in);
            return STAY;
        case ITEM_LOAD_PROGRAM:
            load_program_entry();
            menu_input_forget(in);
            return STAY;
        case ITEM_COMMENTS:
            comments_entry();
            menu_input_forget(in);
            return STAY;
        case ITEM_SETTINGS:
            settings_menu();
            menu_input_forget(in);
            return STAY;
        case ITEM_KEYBOARD:
            keyboard_menu();
            menu_input_forget(in);
            return STAY;
        case ITEM_RESET:
            reset_calculator();
            return RETURN;
        case ITEM_HARD_RESET:
            return hard_reset_dialog();
        case ITEM_BACK:
            return RETURN;
        case ITEM_EXIT:
            exit_dialog();
            return STAY;
    }
    return STAY;
}

}  // namespace

MenuItem main_menu_items[MAIN_MENU_ITEMS] = {
    {"Save Screenshot :", 0, 0, 0, 0}, {"Load Slot", 0, 0, 0, 0},    {"Save Slot", 0, 0, 0, 0},
    {"Delete Slot", 0, 0, 0, 0},       {"Help", 0, 0, 0, 0},         {"Load Program", 0, 0, 0, 0},
    {"Comments", 0, 0, 0, 0},          {"Settings", 0, 0, 0, 0},     {"Keyboard", 0, 0, 0, 0},
    {"Reset TI-92", 0, 0, 0, 0},       {"Hard Reset TI-92", 0, 0, 0, 0}, {"Back to TI-92", 0, 0, 0, 0},
    {"Exit", 0, 0, 0, 0},
};
int menu_selection = ITEM_LOAD_PROGRAM;
int slot_selection = 0;

void slot_line(const SlotInfo* slot, char (&out)[33]) {
    out[0] = '\0';
    const time_t t = slot->time;
    const struct tm* tm = slot->exists ? std::localtime(&t) : nullptr;
    if (tm)
        std::snprintf(out, sizeof out, "- %02d/%02d %02d:%02d:%02d", tm->tm_mday, tm->tm_mon + 1, tm->tm_hour,
                      tm->tm_min, tm->tm_sec);
    else
        std::snprintf(out, sizeof out, "- empty");
    pad_text(out, 32);
}

void draw_main_menu() {
    show_menu_background();
    for (int i = 0; i < MAIN_MENU_ITEMS; i++) {
        const int y = item_look[i].y;
        const uint16_t c = colour(i == menu_selection ? SELECTED : item_look[i].colour);
        draw_text_on_background(ITEM_X, y, main_menu_items[i].label, c);
        set_item_box(&main_menu_items[i], ITEM_X, y, ROW_HEIGHT);
        if (i == ITEM_SCREENSHOT) {
            char counter[16];
            std::snprintf(counter, sizeof counter, "%d", settings.screenshot_counter);
            pad_text(counter, 4);
            draw_text_on_background(COUNTER_X, y, counter, c);
        }
    }
    for (int n = 0; n < SLOT_COUNT; n++) {
        char line[33];
        slot_line(&settings.slots[n], line);
        draw_text_on_background(SLOT_X, SLOT_Y + ROW_HEIGHT * n, line,
                                colour(n == slot_selection ? SLOT_SELECTED : ITEM_BLUE));
    }
}

void exit_dialog() {
    draw_main_menu();
    draw_text_on_background(180, 110, "press X to exit ", colour(FAILURE));
    draw_text_on_background(150, 120, "press B to save and exit", colour(FAILURE));
    flip_screen();
    wait_for_release();
    PadState pad;
    wait_for_button(&pad);
    if (pad.buttons & BTN_X) {
        // Leaves without writing anything.
    } else if (pad.buttons & BTN_B) {
        // The settings file's failure alone does not keep the program
        // running, but the memory file's does: the user chose to keep the
        // calculator's memory and would lose it silently. They can still
        // leave with X.
        settings_save();
        if (memory_file_save() != 0) {
            message(MSG_X, MSG_Y, "Can't save file !", FAILURE);
            wait_for_release();
            return;
        }
    } else {
        wait_for_release();
        return;
    }
    for (int i = 0; i < 2; i++) {
        fill_screen(0);
        flip_screen();
    }
    app_exit(0);
}

void ui_reset() {
    menu_selection = ITEM_LOAD_PROGRAM;
    slot_selection = 0;
    for (MenuItem& i : main_menu_items) i.x0 = i.y0 = i.x1 = i.y1 = 0;
    settings_menu_reset();
    keymenu_reset();
    browser_reset();
    help_reset();
}

int main_menu() {
    MenuInput in;
    menu_input_begin(&in);
    for (;;) {
        draw_main_menu();
        flip_screen();
        PadState pad;
        menu_input_next(&in, &pad);

        uint32_t b = pad.buttons;
        int side;
        const int hit = first_item_hit(main_menu_items, MAIN_MENU_ITEMS, &pad, &side);
        if (hit >= 0) {
            menu_selection = hit;
            // A tap activates; a drag that ends on an item only selects it.
            if (pad.pointer_state & POINTER_TAP) b = BTN_X;
        }

        if (pad.buttons & BTN_RTRIGGER) {
            reset_calculator();
            return return_to_calculator();
        }
        if (b == BTN_RIGHT || b == BTN_LEFT || b == BTN_B || b == BTN_X) {
            const int d = b == BTN_RIGHT ? 1 : b == BTN_LEFT ? -1 : 0;
            if (activate(d, &in) == RETURN) return return_to_calculator();
        } else if (b & BTN_UP) {
            menu_selection = (menu_selection + MAIN_MENU_ITEMS - 1) % MAIN_MENU_ITEMS;
        } else if (b & BTN_DOWN) {
            menu_selection = (menu_selection + 1) % MAIN_MENU_ITEMS;
        } else if (b & (BTN_A | BTN_SELECT)) {
            return return_to_calculator();
        }
    }
}
