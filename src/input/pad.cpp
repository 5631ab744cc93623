// The handheld's controls as one PadState: joystick buttons, the desktop
// keyboard standing in for them, and the pointer with its tap and swipe
// gestures.
#include "input/pad.h"

#include <SDL.h>

#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "base/exit.h"
#include "base/files.h"
#include "base/platform.h"
#include "input/pc_keys.h"
#include "video/lcd.h"
#include "gfx/scale.h"

ButtonEdges button_edges;
void (*pad_quit)();

namespace {

// Raw button mask, one bit per SDL joystick button:
//
//   bit  19   18   17   16   15  14   13   12    11 10    9     8    7 6 5 4   3 2 1 0
//       [DL] [DR] [UL] [UR]  --  j17  j16  FIRE   R  L  START SELECT A X B Y   L D R U
//
// Bits 0-14 are reported as they are; j16 and j17 are the two spare
// buttons, which belong to no logical button but still count as held. The four d-pad diagonals keep private
// bits so that a direction stays held while either its own button or a
// diagonal containing it is down, whatever order the events arrive in.
constexpr uint32_t RAW_UP_RIGHT = 1u << 16;
constexpr uint32_t RAW_UP_LEFT = 1u << 17;
constexpr uint32_t RAW_DOWN_RIGHT = 1u << 18;
constexpr uint32_t RAW_DOWN_LEFT = 1u << 19;
constexpr uint32_t RAW_SPARE_16 = 1u << 13;
constexpr uint32_t RAW_SPARE_17 = 1u << 14;
constexpr uint32_t REPORTED_BITS = 0x7FFF;

constexpr int JOY_BUTTON_COUNT = 19;
// Raw bit of each SDL joystick button 0-18.
constexpr uint32_t joy_button_bit[JOY_BUTTON_COUNT] = {
    BTN_UP,       RAW_UP_LEFT,    BTN_LEFT,     RAW_DOWN_LEFT, BTN_DOWN,      RAW_DOWN_RIGHT, BTN_RIGHT,
    RAW_UP_RIGHT, BTN_SELECT,     BTN_START,    BTN_LTRIGGER,  BTN_RTRIGGER,  BTN_A,          BTN_B,
    BTN_X,        BTN_Y,          RAW_SPARE_16, RAW_SPARE_17,  BTN_JOY_FIRE,
};

uint32_t compose_reported(uint32_t raw) {
    uint32_t m = raw & REPORTED_BITS;
    if (raw & RAW_UP_LEFT) m |= BTN_UP | BTN_LEFT;
    if (raw & RAW_UP_RIGHT) m |= BTN_UP | BTN_RIGHT;
    if (raw & RAW_DOWN_LEFT) m |= BTN_DOWN | BTN_LEFT;
    if (raw & RAW_DOWN_RIGHT) m |= BTN_DOWN | BTN_RIGHT;
    return m;
}

// A desktop PC has no joystick: its keys stand for the joystick buttons.
struct DesktopKey {
    SDLKey sym;
    int joy_button;
};
constexpr DesktopKey desktop_keys[] = {
    {SDLK_UP, 0},      {SDLK_RIGHT, 6},  {SDLK_DOWN, 4},    {SDLK_LEFT, 2},      // d-pad
    {SDLK_HOME, 1},    {SDLK_PAGEUP, 7}, {SDLK_END, 3},     {SDLK_PAGEDOWN, 5},  // its diagonals
    {SDLK_a, 12},      {SDLK_b, 13},     {SDLK_x, 14},      {SDLK_y, 15},        // face buttons
    {SDLK_l, 10},      {SDLK_r, 11},                                             // triggers
    {SDLK_ESCAPE, 8},  {SDLK_RETURN, 9}, {SDLK_SPACE, 18},                       // SELECT, START, stick
};

int joy_button_for_key(SDLKey sym) {
    for (const DesktopKey& k : desktop_keys)
        if (k.sym == sym) return k.joy_button;
    return -1;
}

// What the buttons and keys are doing; all clear at start-up.
struct Buttons {
    uint32_t raw_mask;       // one bit per SDL joystick button held
    uint32_t last_reported;  // the mask the last event left
    bool fast_forward_held;
};
Buttons buttons;

// The PC keyboard typing calculator keys (F11 switches): PC keys held as
// calculator keys, and the presses and releases not yet taken by the
// calculator's input step. Off at start-up: the keys are the handheld's
// buttons.
constexpr SDLKey TYPING_SWITCH_KEY = SDLK_F11;
constexpr int TYPED_QUEUE_MAX = 32;
struct Typing {
    bool on;
    bool polling_for_calculator;  // the poll is the calculator's input step's
    PcTyping keys;
    int held;  // PC keys holding a calculator key
    TypedKeyEvent queue[TYPED_QUEUE_MAX];
    int queued;
};
Typing fresh_typing() {
    Typing t{};
    pc_typing_reset(t.keys);
    return t;
}
Typing typing = fresh_typing();

void queue_typed(int key, bool down) {
    if (typing.queued < TYPED_QUEUE_MAX) typing.queue[typing.queued++] = {key, down};
}

// Every calculator key the PC keyboard holds is let go.
void release_typed_keys() {
    for (int pc_key = 0; pc_key < PC_KEY_CODES; pc_key++) {
        const int key = pc_typing_release(typing.keys, pc_key);
        if (key >= 0) queue_typed(key, false);
    }
    typing.held = 0;
}

// Shown in the window's title, and in a corner of the screen while typing.
void show_typing_mode() {
    if (SDL_GetVideoSurface())
        SDL_WM_SetCaption(typing.on ? "Graphite - typing calculator keys (F11: handheld buttons)" : "Graphite",
                          "Graphite");
    lcd_set_corner_note(typing.on ? "KEYS F11" : nullptr);
}

// A key of the PC while typing: true when it was taken as a calculator key.
// A release lets go of what its press took, whatever the mode and the
// screen are now.
bool take_typed_key(const SDL_keysym& k, bool down) {
    if (!down) {
        if (typing.held == 0) return false;
        const int key = pc_typing_release(typing.keys, k.sym);
        if (key < 0) return false;
        typing.held--;
        queue_typed(key, false);
        return true;
    }
    if (!typing.on || !typing.polling_for_calculator) return false;
    const int key = pc_typing_press(typing.keys, k.sym, k.unicode);
    if (key < 0) return false;
    typing.held++;
    queue_typed(key, true);
    return true;
}

// The pointer's gesture, from its touching down to the poll after it lifts;
// all clear at start-up.
struct Pointer {
    uint16_t gesture;
    int start_x, start_y;
    uint32_t start_time;
    int current_x, current_y;
    // A press of the pointer seen only as its event: the contact began and
    // ended between two polls, so the state never showed it.
    bool click_pending;
    int click_x, click_y;
};
Pointer pointer;

constexpr int TAP_MAX_MOVE = 9;
constexpr uint32_t TAP_MAX_US = 399999;
constexpr int SWIPE_MIN_MOVE = 25;
constexpr uint32_t SWIPE_MAX_US = 799999;

// The event kinds a poll takes one of; with the pointer's presses they are
// the kinds SDL queues, every other kind is dropped before it reaches the
// queue.
bool used_event(Uint8 type) {
    return type == SDL_JOYBUTTONDOWN || type == SDL_JOYBUTTONUP || type == SDL_KEYDOWN || type == SDL_KEYUP ||
           type == SDL_QUIT;
}

// A closed window or a quit signal: the shell's save-and-exit, or a plain
// exit when none is installed. Never returns.
[[noreturn]] void quit() {
    if (pad_quit) pad_quit();
    app_exit(0);
}

volatile std::sig_atomic_t quit_signalled;
void on_quit_signal(int) { quit_signalled = 1; }

void set_raw(int joy_button, bool down) {
    if (joy_button < 0 || joy_button >= JOY_BUTTON_COUNT) return;
    if (down)
        buttons.raw_mask |= joy_button_bit[joy_button];
    else
        buttons.raw_mask &= ~joy_button_bit[joy_button];
}

void take_event(const SDL_Event& ev) {
    switch (ev.type) {
        case SDL_JOYBUTTONDOWN:
        case SDL_JOYBUTTONUP:
            set_raw(ev.jbutton.button, ev.type == SDL_JOYBUTTONDOWN);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const bool down = ev.type == SDL_KEYDOWN;
            if (ev.key.keysym.sym == SDLK_TAB) buttons.fast_forward_held = down;
            // The desktop's screenshot keys: the same countdown as the
            // menu's "Save Screenshot :", so the shot shows the calculator.
            if (down && (ev.key.keysym.sym == SDLK_F12 || ev.key.keysym.sym == SDLK_PRINT))
                screenshot_countdown = 10;
            if (down && ev.key.keysym.sym == TYPING_SWITCH_KEY) {
                typing.on = !typing.on;
                if (!typing.on) release_typed_keys();
                show_typing_mode();
                break;
            }
            if (take_typed_key(ev.key.keysym, down)) break;
            set_raw(joy_button_for_key(ev.key.keysym.sym), down);
            break;
        }
        case SDL_QUIT:
            quit();
        default:  // anything else changes nothing
            break;
    }
}

// A scaled window reports window pixels; the program works in screen
// pixels.
void to_screen_pixels(int* x, int* y) {
    if (display_scale > 1) {
        *x /= display_scale;
        *y /= display_scale;
    }
}

// The pointer is followed through its state, read once a poll, so a click
// shorter than the time between two polls would leave no trace there. Its
// press events are queued as well and every one is taken at each poll,
// right after the state they belong with: a press whose contact the state
// does not show is reported as a contact at the press's place, and its end
// at the poll after (a tap).
void note_pointer_press(const SDL_MouseButtonEvent& press) {
    // The wheel arrives as buttons 4 and 5 and is no contact.
    if (press.button < SDL_BUTTON_LEFT || press.button > SDL_BUTTON_RIGHT) return;
    pointer.click_pending = true;
    pointer.click_x = press.x;
    pointer.click_y = press.y;
    to_screen_pixels(&pointer.click_x, &pointer.click_y);
}

void take_pointer_presses() {
    SDL_Event ev;
    while (SDL_PeepEvents(&ev, 1, SDL_GETEVENT, SDL_MOUSEBUTTONDOWNMASK) > 0) note_pointer_press(ev.button);
}

void update_pointer(uint32_t now) {
    int x = 0, y = 0;
    bool contact = platform_mouse_state(&x, &y) != 0;
    to_screen_pixels(&x, &y);
    if (contact) {
        pointer.click_pending = false;  // the state shows the contact itself
    } else if (pointer.click_pending && pointer.gesture != POINTER_DOWN) {
        pointer.click_pending = false;
        contact = true;
        x = pointer.click_x;
        y = pointer.click_y;
    }
    if (contact) {
        if (pointer.gesture != POINTER_DOWN) {
            pointer.start_x = x;
            pointer.start_y = y;
            pointer.start_time = now;
        }
        pointer.gesture = POINTER_DOWN;
        pointer.current_x = x;
        pointer.current_y = y;
    } else if (pointer.gesture == POINTER_DOWN) {
        const int dx = pointer.current_x - pointer.start_x;
        const int dy = pointer.current_y - pointer.start_y;
        const uint32_t held = now - pointer.start_time;
        pointer.gesture = POINTER_RELEASED;
        if (std::abs(dx) <= TAP_MAX_MOVE && std::abs(dy) <= TAP_MAX_MOVE && held <= TAP_MAX_US)
            pointer.gesture |= POINTER_TAP;
        if ((std::abs(dx) > SWIPE_MIN_MOVE || std::abs(dy) > SWIPE_MIN_MOVE) && held <= SWIPE_MAX_US) {
            if (dx > SWIPE_MIN_MOVE) pointer.gesture |= SWIPE_RIGHT;
            if (dx < -SWIPE_MIN_MOVE) pointer.gesture |= SWIPE_LEFT;
            if (dy > SWIPE_MIN_MOVE) pointer.gesture |= SWIPE_DOWN;
            if (dy < -SWIPE_MIN_MOVE) pointer.gesture |= SWIPE_UP;
        }
    } else {
        pointer.gesture = 0;
        pointer.current_x = 0;
        pointer.current_y = 0;
    }
}

}  // namespace

int poll_pad(PadState* state) {
    // First, so that a quit it brings about (the debugger's kill) is taken
    // at this very poll.
    if (pad_poll_hook) pad_poll_hook();
    if (quit_signalled) quit();
    *state = PadState{};
    const uint32_t now = platform_ticks_ms() * 1000u;

    // At most one event the program uses per poll (taking several could
    // merge a press with its release); events of other kinds that reached
    // the queue anyway are dropped without counting.
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        if (ev.type == SDL_MOUSEBUTTONDOWN) note_pointer_press(ev.button);
        if (!used_event(ev.type)) continue;
        take_event(ev);
        buttons.last_reported = compose_reported(buttons.raw_mask);
        break;
    }
    state->buttons = buttons.last_reported;
    state->time = now;

    take_pointer_presses();
    update_pointer(now);
    state->pointer_state = pointer.gesture;
    state->pointer_x = static_cast<uint16_t>(pointer.current_x);
    state->pointer_y = static_cast<uint16_t>(pointer.current_y);
    return state->buttons != 0;
}

void pad_init_events() {
    // SDL's own SIGTERM and SIGINT handler pushes a quit event, which takes
    // the event queue's lock: a signal arriving while the menus' polling
    // holds that lock deadlocks the process. The flag is safe in a handler,
    // and the next poll leaves exactly as a closed window does.
    struct sigaction sa{};
    sa.sa_handler = on_quit_signal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);

    // The pointer is read through its state, which SDL keeps up to date
    // whether or not its events are queued; a queue full of motion events
    // would delay buttons and drop them once it overflows.
    for (int type = SDL_NOEVENT + 1; type < SDL_NUMEVENTS; type++)
        if (!used_event(static_cast<Uint8>(type)) && type != SDL_MOUSEBUTTONDOWN)
            SDL_EventState(static_cast<Uint8>(type), SDL_IGNORE);
    // The characters keys type, for typing calculator keys: the keyboard
    // layout's own, shift included.
    SDL_EnableUNICODE(1);
}

int wait_for_button(PadState* state) {
    while (!poll_pad(state)) platform_sleep_us(PAD_IDLE_US);
    return 1;
}

void wait_for_release() {
    PadState s;
    while (buttons.last_reported & 0xFFFF) {
        poll_pad(&s);
        if (!(s.buttons & 0xFFFF)) return;
        platform_sleep_us(PAD_IDLE_US);
    }
}

void update_button_edges() {
    PadState now;
    typing.polling_for_calculator = true;
    poll_pad(&now);
    typing.polling_for_calculator = false;
    for (int i = 0; i < 13; ++i) {
        const uint32_t b = 1u << i;
        const bool held = now.buttons & b;
        const bool was = button_edges.previous.buttons & b;
        if (held && !was) button_edges.pressed[i] = 1;
        if (!held && was) {
            button_edges.pressed[i] = 0;
            button_edges.released[i] = 1;
        }
    }
    button_edges.previous = now;
}

bool pad_fast_forward() { return buttons.fast_forward_held; }

bool pad_typing() { return typing.on; }

int take_typed_keys(TypedKeyEvent* out, int max) {
    const int n = typing.queued < max ? typing.queued : max;
    for (int i = 0; i < n; i++) out[i] = typing.queue[i];
    std::memmove(typing.queue, typing.queue + n, sizeof typing.queue[0] * static_cast<size_t>(typing.queued - n));
    typing.queued -= n;
    return n;
}

bool pad_quit_signalled() { return quit_signalled != 0; }

void pad_reset() {
    button_edges = ButtonEdges{};
    buttons = Buttons{};
    pointer = Pointer{};
    typing = fresh_typing();
    quit_signalled = 0;
}
