/*
 * Runs the poll loop on a MenuInput the caller owns; begin must come before the first next, which
 * reads every field.
 */
#include "input/menu_input.h"

#include "base/platform.h"

void menu_input_begin(MenuInput* in, uint32_t interval_us) {
    wait_for_release();
    in->interval = interval_us;
    in->buttons = 0;
    in->time = 0;
    in->in_contact = false;
}

void menu_input_next(MenuInput* in, PadState* pad) {
    if (in->in_contact) platform_sleep_us(PAD_IDLE_US);
    for (;;) {
        poll_pad(pad);
        in->in_contact = pad->pointer_state & POINTER_DOWN;
        if (pad->pointer_state != 0) return;
        // A full release counts as a change too, so callers must accept an empty set.
        if (pad->buttons != in->buttons) {
            in->buttons = pad->buttons;
            in->time = pad->time;
            return;
        }
        // begin leaves time at 0, so a clock already past the interval ends the first wait.
        if (pad->time - in->time > in->interval) {
            in->time = pad->time;
            return;
        }
        platform_sleep_us(PAD_IDLE_US);
    }
}

void menu_input_forget(MenuInput* in) { in->buttons = 0; }

void menu_pause() { platform_sleep_us(1000000); }
