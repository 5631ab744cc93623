#include "input/menu_input.h"

#include "base/platform.h"

void menu_input_begin(MenuInput* in, uint32_t interval_us) {
    wait_for_release();
    in->interval = interval_us;
    in->buttons = 0;
    in->time = 0;
}

void menu_input_next(MenuInput* in, PadState* pad) {
    for (;;) {
        poll_pad(pad);
        if (pad->pointer_state != 0) return;
        if (pad->buttons != in->buttons) {
            in->buttons = pad->buttons;
            in->time = pad->time;
            return;
        }
        if (pad->time - in->time > in->interval) {
            in->time = pad->time;
            return;
        }
    }
}

void menu_input_forget(MenuInput* in) { in->buttons = 0; }

void menu_pause() { platform_sleep_us(1000000); }
