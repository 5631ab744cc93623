// The comment editor.
#pragma once

struct PadState;

// Runs the full-screen editor on the file until the user leaves; the
// document, cursor and scroll position stay as left for the next opening.
void comment_editor(const char* path);

// The on-screen keyboard as the editor drives it: its own functions unless
// a test stands in for them.
struct EditorKeyboard {
    void (*open)(const PadState* pad);
    int (*pad_select)(const PadState* pad);
    int (*pointer_select)(const PadState* pad);
    int (*pointer_in)(const PadState* pad);
    void (*place)(int dx, int dy);
    void (*draw)(int mode);
};
extern EditorKeyboard editor_keyboard;

// While the editor is open (a closed window or SIGTERM can end the program
// from inside it): the document saved as leaving the editor saves it, when
// it was changed. 0 saved or nothing to save; 1 when the save failed, which
// is then remembered for report_save_failures.
int editor_save_if_open();

// Acts on one selection code of the keyboard (a character, or SELECT or
// START, which hide it).
void keyboard_code(int code);

// The editor as at start-up: no document (the next opening starts one), an
// empty clipboard, the loop's state cleared and its own keyboard functions
// in editor_keyboard.
void editor_reset();
