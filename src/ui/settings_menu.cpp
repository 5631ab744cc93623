// The settings menu: edits a working copy of the four user settings, which
// reaches the record (and so the running emulator) only when applied.
#include <cstdio>

#include "input/pad.h"
#include "gfx/draw.h"
#include "ui/menu.h"
#include "input/menu_input.h"
#include "ui/settings.h"

namespace {

struct WorkingCopy {
    int reverse_analog;
    int skip_frames;
    int view_fps;
    int render_mode;
};
WorkingCopy work;

enum SettingsItem { SWAP, SKIP, FPS, VIDEO_MODE, SAVE, RESET, BACK, SETTINGS_ITEMS };

// The labels carry their blanks so that the colons line up.
MenuItem items[SETTINGS_ITEMS] = {
    {"Swap Analog/Cursor :", 0, 0, 0, 0}, {"Skip frame         :", 0, 0, 0, 0},
    {"Display fps        :", 0, 0, 0, 0}, {"Video Mode         :", 0, 0, 0, 0},
    {"Save settings", 0, 0, 0, 0},        {"Reset settings", 0, 0, 0, 0},
    {"Back to Menu", 0, 0, 0, 0},
};
//  row of each item
constexpr int item_y[SETTINGS_ITEMS] = {5, 15, 25, 35, 55, 65, 85};
// Width each value is padded to, so a shorter one wipes a longer one.
constexpr int value_width[VIDEO_MODE + 1] = {4, 4, 4, 13};

constexpr int LABEL_X = 10;
constexpr int VALUE_X = 140;
constexpr int MSG_X = 170, MSG_Y = 110;
constexpr int SKIP_MAX = 25;
constexpr int MODE_COUNT = 4;
constexpr const char* mode_names[MODE_COUNT] = {"normal", "width", "x125", "max"};

void load_working_copy() {
    work = {settings.psp_reverse_analog, settings.psp_skip_max_frame, settings.ti92_view_fps,
            settings.ti92_render_mode};
}

void apply_working_copy() {
    settings.psp_reverse_analog = work.reverse_analog;
    settings.psp_skip_max_frame = work.skip_frames;
    settings.ti92_view_fps = work.view_fps;
    settings.ti92_render_mode = work.render_mode;
    settings.skip_countdown = 0;
}

void value_text(int item, char (&out)[32]) {
    switch (item) {
        case SWAP: std::snprintf(out, sizeof out, "%s", work.reverse_analog ? "yes" : "no "); break;
        case SKIP: std::snprintf(out, sizeof out, "%d", work.skip_frames); break;
        case FPS: std::snprintf(out, sizeof out, "%s", work.view_fps ? "on " : "off"); break;
        default:
            // A mode only the file can set has no name: its number shows
            // what is in force.
            if (work.render_mode >= 0 && work.render_mode < MODE_COUNT)
                std::snprintf(out, sizeof out, "%s", mode_names[work.render_mode]);
            else
                std::snprintf(out, sizeof out, "%d", work.render_mode);
            break;
    }
    pad_text(out, static_cast<size_t>(value_width[item]));
}

void draw_settings_menu() {
    show_help_background();
    for (int i = 0; i < SETTINGS_ITEMS; i++) {
        const uint16_t c = i == settings_selection ? map_rgb(0, 255, 255) : map_rgb(128, 128, 255);
        draw_text_on_background(LABEL_X, item_y[i], items[i].label, c);
        set_item_box(&items[i], LABEL_X, item_y[i], 10);
        if (i > VIDEO_MODE) continue;
        char text[32];
        value_text(i, text);
        draw_text_on_background(VALUE_X, item_y[i], text, c);
    }
}

// The defaults take effect at once, not only in the working copy.
void reset_settings() {
    draw_settings_menu();
    draw_text_on_background(MSG_X, MSG_Y, "Reset Settings !", map_rgb(255, 0, 0));
    flip_screen();
    settings_defaults();
    load_working_copy();
    menu_pause();
}

void save_settings(MenuInput* in) {
    apply_working_copy();
    const bool saved = settings_save() == 0;
    draw_settings_menu();
    if (saved)
        draw_text_on_background(MSG_X, MSG_Y, "File saved !", map_rgb(144, 144, 0));
    else
        draw_text_on_background(MSG_X, MSG_Y, "Can't save file !", map_rgb(255, 0, 0));
    flip_screen();
    menu_pause();
    menu_input_forget(in);
}

int toggled(int v) { return v == 0 ? 1 : 0; }

// Steps the selected value: d +1 for RIGHT, -1 for LEFT, 0 for B and X
// (which step down, like LEFT). Values read from the file are stepped from
// where they are, without a range check.
enum Change { KEEP_OPEN, LEAVE };
Change change_item(int d, MenuInput* in) {
    switch (settings_selection) {
        case SWAP: work.reverse_analog = toggled(work.reverse_analog); break;
        case FPS: work.view_fps = toggled(work.view_fps); break;
        case SKIP:
            if (d > 0) {
                if (work.skip_frames < SKIP_MAX) work.skip_frames++;
            } else if (work.skip_frames > 0) {
                work.skip_frames--;
            }
            break;
        case VIDEO_MODE:
            if (d > 0)
                work.render_mode = work.render_mode > MODE_COUNT - 2 ? 0 : work.render_mode + 1;
            else
                work.render_mode = work.render_mode <= 0 ? MODE_COUNT - 1 : work.render_mode - 1;
            break;
        case SAVE: save_settings(in); break;
        case RESET: reset_settings(); break;
        case BACK: apply_working_copy(); return LEAVE;
    }
    return KEEP_OPEN;
}

}  // namespace

int settings_selection = SAVE;

void settings_menu_reset() {
    settings_selection = SAVE;
    work = WorkingCopy{};
    for (MenuItem& i : items) i.x0 = i.y0 = i.x1 = i.y1 = 0;
}

int settings_menu() {
    MenuInput in;
    menu_input_begin(&in);
    load_working_copy();
    for (;;) {
        draw_settings_menu();
        flip_screen();
        PadState pad;
        menu_input_next(&in, &pad);

        uint32_t b = pad.buttons;
        int side;
        const int hit = first_item_hit(items, SETTINGS_ITEMS, &pad, &side);
        if (hit >= 0) {
            settings_selection = hit;
            // A tap on the left half of a value steps it down, on the right
            // half up.
            if (pad.pointer_state & POINTER_TAP) b |= side < 0 ? BTN_LEFT : BTN_RIGHT;
        }

        if (pad.buttons & BTN_RTRIGGER) {
            reset_settings();
            apply_working_copy();
            break;
        }
        if (b == BTN_RIGHT || b == BTN_LEFT || b == BTN_B || b == BTN_X) {
            if (change_item(b == BTN_RIGHT ? 1 : b == BTN_LEFT ? -1 : 0, &in) == LEAVE) break;
        } else if (b & BTN_UP) {
            settings_selection = (settings_selection + SETTINGS_ITEMS - 1) % SETTINGS_ITEMS;
        } else if (b & BTN_DOWN) {
            settings_selection = (settings_selection + 1) % SETTINGS_ITEMS;
        } else if (b & BTN_A) {
            break;  // the working copy's changes are dropped
        } else if (b & BTN_SELECT) {
            apply_working_copy();
            break;
        }
    }
    wait_for_release();
    for (int i = 0; i < 2; i++) {
        fill_screen(0);
        flip_screen();
    }
    return 1;
}
