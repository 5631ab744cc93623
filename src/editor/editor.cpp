// The editor's screen loop: its own auto-repeat, the three button layers
// (plain, with RTRIGGER, with LTRIGGER), pointer gestures and the on-screen
// keyboard for typing. Leaving saves the document when it was changed.
#include "editor/editor.h"

#include <cstring>

#include "editor/commands.h"
#include "editor/document.h"
#include "editor/screen.h"
#include "input/osk.h"
#include "input/pad.h"
#include "gfx/draw.h"
#include "input/menu_input.h"

namespace {
constexpr EditorKeyboard own_keyboard = {osk_open,           pad_select,     pointer_select,
                                         pointer_in_keyboard, place_keyboard, draw_keyboard};
}  // namespace

EditorKeyboard editor_keyboard = own_keyboard;

namespace {

// A held button acts at once and then every REPEAT_US; when a drawing pass
// is so slow that more than SLOW_US pass between two acts, the repeat
// speeds up to every FAST_US until the set changes.
constexpr uint32_t REPEAT_US = 150000;
constexpr uint32_t SLOW_US = 300000;
constexpr uint32_t FAST_US = 10000;

// The keyboard sits 20 pixels in from the bottom-right corner, drawn
// translucent.
constexpr int KEYBOARD_DX = -20;
constexpr int KEYBOARD_DY = -20;
constexpr int KEYBOARD_TRANSLUCENT = 1;

constexpr int MESSAGE_X = 110;
constexpr int MESSAGE_Y = 110;

struct EditorLoop {
    uint32_t buttons;  // the set last acted on
    uint32_t time;     // when it was acted on
    bool fast;
    bool keyboard;     // the on-screen keyboard is shown
    bool leaving;
    const char* path;  // the file being edited; null while the editor is closed
};
EditorLoop loop;

void leave_editor() { loop.leaving = true; }
void type_blank() { type_char(' '); }

void hide_keyboard() {
    wait_for_release();
    loop.buttons = 0;
    loop.keyboard = false;
}

// Button layers: within a layer the first row whose button is held acts.
//   layer held     button        command
struct ButtonRow {
    uint32_t layer;
    uint32_t button;
    void (*command)();
};
constexpr ButtonRow button_map[] = {
    {BTN_RTRIGGER, BTN_UP,       page_up},
    {BTN_RTRIGGER, BTN_DOWN,     page_down},
    {BTN_RTRIGGER, BTN_RIGHT,    word_right},
    {BTN_RTRIGGER, BTN_LEFT,     word_left},
    {BTN_RTRIGGER, BTN_SELECT,   toggle_selection},
    {BTN_RTRIGGER, BTN_Y,        copy_selection},
    {BTN_RTRIGGER, BTN_X,        cut_selection},
    {BTN_RTRIGGER, BTN_B,        paste_clipboard},
    {BTN_RTRIGGER, BTN_A,        reformat_paragraph},
    {BTN_LTRIGGER, BTN_UP,       document_start},
    {BTN_LTRIGGER, BTN_DOWN,     document_end},
    {BTN_LTRIGGER, BTN_RIGHT,    line_end},
    {BTN_LTRIGGER, BTN_LEFT,     line_start},
    {BTN_LTRIGGER, BTN_Y,        document_start},
    {BTN_LTRIGGER, BTN_X,        document_end},
    {BTN_LTRIGGER, BTN_B,        line_end},
    {BTN_LTRIGGER, BTN_A,        line_start},
    {0,            BTN_UP,       cursor_up},
    {0,            BTN_DOWN,     cursor_down},
    {0,            BTN_RIGHT,    cursor_right},
    {0,            BTN_LEFT,     cursor_left},
    {0,            BTN_Y,        backspace},
    {0,            BTN_A,        delete_forward},
    {0,            BTN_B,        type_blank},
    {0,            BTN_X,        new_line},
    {0,            BTN_SELECT,   leave_editor},
};

// Character codes of the calculator's editing keys.
enum : int {
    CODE_SELECT = 1,
    CODE_START = 2,
    CODE_HOME = 164,
    CODE_DEL = 172,
    CODE_CLEAR = 179,
    CODE_BACKSPACE = 182,
    CODE_ENTER1 = 183,
};

// Keyboard codes other than the printable characters 32-127, which type
// themselves; any other code does nothing.
//   code             command
struct CodeRow {
    int code;
    void (*command)();
};
constexpr CodeRow code_map[] = {
    {CODE_SELECT,    hide_keyboard},
    {CODE_START,     hide_keyboard},
    {CODE_BACKSPACE, backspace},
    {CODE_DEL,       backspace},
    {CODE_CLEAR,     clear_line},
    {CODE_HOME,      document_start},
    {CODE_ENTER1,    new_line},
};

void run_button_map(const PadState& pad, uint32_t b) {
    if (b == 0) document.moved = 0;
    if (b & BTN_START) {
        editor_keyboard.open(&pad);
        loop.keyboard = true;
        return;
    }
    uint32_t layer = 0;
    if (b & BTN_RTRIGGER) layer = BTN_RTRIGGER;
    else if (b & BTN_LTRIGGER) layer = BTN_LTRIGGER;
    for (const ButtonRow& row : button_map)
        if (row.layer == layer && (b & row.button)) {
            row.command();
            return;
        }
}

void run_pointer(const PadState& pad, uint32_t b) {
    const uint16_t p = pad.pointer_state;
    if (loop.keyboard && editor_keyboard.pointer_in(&pad)) {
        keyboard_code((p & POINTER_RELEASED) ? editor_keyboard.pointer_select(&pad) : editor_keyboard.pad_select(&pad));
        return;
    }
    if (p & SWIPE_UP) page_up();
    else if (p & SWIPE_DOWN) page_down();
    else if (p & SWIPE_LEFT) line_start();
    else if (p & SWIPE_RIGHT) line_end();
    else if (p & POINTER_TAP) cursor_to_pointer(&pad);
    run_button_map(pad, b);
}

// Whether this poll of an unchanged set or of no button is due to act.
bool due(uint32_t b, uint32_t now) {
    const uint32_t e = now - loop.time;
    if (b != loop.buttons) {
        loop.buttons = b;
        loop.time = now;
        loop.fast = false;
        return true;
    }
    if (b == 0) {
        // Nothing held: act anyway at the repeat rate, which redraws the
        // blinking cursor.
        if (e <= REPEAT_US) return false;
        loop.time = now;
        loop.fast = false;
        return true;
    }
    if (e > SLOW_US) loop.fast = true;
    else if (!(loop.fast && e > FAST_US) && e <= REPEAT_US) return false;
    loop.time = now;
    return true;
}

void draw_editor() {
    draw_document();
    draw_cursor();
    if (loop.keyboard) {
        editor_keyboard.place(KEYBOARD_DX, KEYBOARD_DY);
        editor_keyboard.draw(KEYBOARD_TRANSLUCENT);
    }
}

// One act of the loop: a poll due to act, or one with pointer activity.
void step(const PadState& pad) {
    const uint32_t b = pad.buttons & 0xFFFF;
    if (pad.pointer_state != 0) run_pointer(pad, b);
    else if (loop.keyboard) keyboard_code(editor_keyboard.pad_select(&pad));
    else run_button_map(pad, b);
}

void report_unsaved() {
    draw_editor();
    draw_text_on_background(MESSAGE_X, MESSAGE_Y, "Can't save file !", map_rgb(255, 0, 0));
    flip_screen();
    menu_pause();
}

}  // namespace

void keyboard_code(int code) {
    if (code >= 32 && code <= 127) {
        type_char(static_cast<char>(code));
        return;
    }
    for (const CodeRow& row : code_map)
        if (row.code == code) {
            row.command();
            return;
        }
}

void editor_reset() {
    document_reset();
    loop = EditorLoop{};
    editor_keyboard = own_keyboard;
}

void comment_editor(const char* path) {
    wait_for_release();
    if (!editor_ready()) editor_init();
    if (std::strcmp(editor_config.file_name, path) != 0 && document_load(path) != 0) document_new(path);
    loop = EditorLoop{};
    loop.path = path;

    while (!loop.leaving) {
        draw_editor();
        flip_screen();
        PadState pad;
        for (;;) {
            poll_pad(&pad);
            if (pad.pointer_state != 0 || due(pad.buttons & 0xFFFF, pad.time)) break;
        }
        step(pad);
    }

    // A save that fails keeps the changes marked, so the next leave tries again.
    if (editor_config.modified && document_save(path) != 0) report_unsaved();
    wait_for_release();
    loop.path = nullptr;
}

int editor_save_if_open() {
    if (!loop.path || !editor_config.modified) return 0;
    return document_save(loop.path);
}
