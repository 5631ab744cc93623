// The handheld's buttons and pointer as one small record.
#pragma once
#include <cstdint>

enum : uint32_t {
    BTN_UP = 0x0001,
    BTN_RIGHT = 0x0002,
    BTN_DOWN = 0x0004,
    BTN_LEFT = 0x0008,
    BTN_Y = 0x0010,
    BTN_B = 0x0020,
    BTN_X = 0x0040,
    BTN_A = 0x0080,
    BTN_SELECT = 0x0100,
    BTN_START = 0x0200,
    BTN_LTRIGGER = 0x0400,
    BTN_RTRIGGER = 0x0800,
    BTN_JOY_FIRE = 0x1000,
};

enum : uint16_t {
    POINTER_DOWN = 0x0001,
    POINTER_RELEASED = 0x0002,
    POINTER_TAP = 0x0010,
    SWIPE_UP = 0x0100,
    SWIPE_DOWN = 0x0200,
    SWIPE_LEFT = 0x0400,
    SWIPE_RIGHT = 0x0800,
};

struct PadState {
    uint32_t buttons;
    uint32_t time;  // microseconds, wraps
    uint16_t pointer_state;
    uint16_t pointer_x;
    uint16_t pointer_y;
};

struct ButtonEdges {
    PadState previous;
    uint8_t pressed[13];
    uint8_t released[13];
};
extern ButtonEdges button_edges;

// Tells SDL to drop every event kind the poll does not use (called once
// the video subsystem is up).
void pad_init_events();
// What a closed window or SIGTERM/SIGINT does: the shell installs its
// save-and-exit (which ends the program); without one, the program ends with
// code 0.
extern void (*pad_quit)();

// The pause, through the platform's sleep, between two polls of a screen
// waiting for input when the first brought nothing new. A press is acted on
// within one pause of its arrival, and an interval a screen times is met
// within one pause too; at 100 polls a second an idle screen costs about
// 1.5 % of a desktop core (half of it the polls), where polling every 5 ms
// costs 2-3 %.
constexpr uint32_t PAD_IDLE_US = 10000;

int poll_pad(PadState* state);
// Both pause between polls that find nothing to return for.
int wait_for_button(PadState* state);
// Returns at once when the last poll left nothing held: a press still queued
// then (typed ahead) is left for the screen that comes next.
void wait_for_release();
void update_button_edges();
// Fast-forward: held on the desktop to lift the real-time limit.
bool pad_fast_forward();

// F11 switches the desktop keyboard between the handheld's buttons (the
// start) and typing calculator keys (input/pc_keys.h): then, while the
// calculator runs, a PC key that types a calculator key presses it instead
// of a button, and its release lets it go; the menus and the on-screen
// keyboard still read the keys as buttons. The window's title and a corner
// of the screen show the mode.
bool pad_typing();
struct TypedKeyEvent {
    int key;  // index of ti_keys
    bool down;
};
// The calculator keys typed since the last call, in order (at most `max`;
// the rest wait for the next call).
int take_typed_keys(TypedKeyEvent* out, int max);
// SIGTERM or SIGINT arrived; the next poll_pad leaves saving, as a closed
// window does.
bool pad_quit_signalled();
// The pad as at start-up: no button or key held, no edges, no gesture, no
// fast-forward and no quit signal pending. SDL's own queue is SDL's.
void pad_reset();
