// The per-frame input step: the pad's button edges turned into calculator
// key presses through the mapping, or handed to the on-screen keyboard while
// it is open. The first frame opens the main menu.
#include <cstring>

#include "input/keys.h"
#include "input/osk.h"
#include "input/pad.h"

namespace {

constexpr int LOGICAL_BUTTONS = 13;

bool first_tick = true;
bool release_pending;

// Calculator keys typed on the PC and let go at the last step: released
// now, so each stays in the matrix for at least one step, as a button's
// key does.
constexpr int TYPED_BATCH = 8;
int typed_releases[TYPED_BATCH];
int typed_releases_pending;

void step_typed_keys() {
    for (int i = 0; i < typed_releases_pending; i++) set_key(typed_releases[i], 0);
    typed_releases_pending = 0;
    TypedKeyEvent events[TYPED_BATCH];
    const int n = take_typed_keys(events, TYPED_BATCH);
    for (int i = 0; i < n; i++) {
        if (events[i].down)
            set_key(events[i].key, 1);
        else
            typed_releases[typed_releases_pending++] = events[i].key;
    }
}

}  // namespace

void input_reset() {
    first_tick = true;
    release_pending = false;
    typed_releases_pending = 0;
    pad_reset();
    key_layers_reset();
    osk_reset();
}

void input_skip_start_menu() { first_tick = false; }

int input_tick() {
    if (first_tick) {
        first_tick = false;
        poll_pad(&button_edges.previous);
        std::memset(button_edges.pressed, 0, sizeof button_edges.pressed);
        std::memset(button_edges.released, 0, sizeof button_edges.released);
        release_pending = false;
        open_main_menu();
        clear_keys();
        return 0;
    }
    if (osk_active()) {
        osk_input_step();
        return 0;
    }
    // Releases seen at the previous tick are applied now, so every key stays
    // in the matrix for at least one tick and the calculator's scan sees it.
    if (release_pending) {
        release_pending = false;
        for (int i = 0; i < LOGICAL_BUTTONS; ++i) {
            if (!button_edges.released[i]) continue;
            button_edges.released[i] = 0;
            button_edges.pressed[i] = 0;
            dispatch_button(i, 0);
        }
    }
    update_button_edges();
    step_typed_keys();
    for (int i = 0; i < LOGICAL_BUTTONS; ++i) {
        if (!button_edges.pressed[i]) continue;
        button_edges.pressed[i] = 0;
        release_pending = false;
        dispatch_button(i, 1);
    }
    for (int i = 0; i < LOGICAL_BUTTONS; ++i)
        if (button_edges.released[i]) release_pending = true;
    return 0;
}
