/*
 * Runs blocking loops on scripted time by putting its own clock, sleep and pointer functions into
 * the platform hooks, all working on one set of file-level variables. Each clock reading moves the
 * time on, takes the due actions off the front of a list sorted by time, and turns them into SDL
 * events or into the contact state that the pointer hook reports. script_start has to come first,
 * as it installs the hooks and sets the clock to 0.
 */
#include "support/menu_script.h"

#include <SDL.h>

#include <csignal>
#include <unistd.h>

#include <algorithm>

#include "base/platform.h"

namespace {

std::vector<ScriptAction> pending;
uint32_t now_ms;
uint32_t step_ms;
uint64_t slept_us;
bool touching;
int touch_x, touch_y;
void (*watch)(uint32_t);
void (*watch_sleep)(uint32_t);

void push_joy(int button, bool down) {
    SDL_Event ev{};
    ev.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
    ev.jbutton.button = static_cast<Uint8>(button);
    ev.jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&ev);
}

void push_key(int sym, bool down) {
    SDL_Event ev{};
    ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    ev.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    ev.key.keysym.sym = static_cast<SDLKey>(sym);
    SDL_PushEvent(&ev);
}

void fire_due() {
    // Stable order: actions due at the same time fire as listed.
    while (!pending.empty() && pending.front().at_ms <= now_ms) {
        // Copied before the erase, which would leave a reference to the front element dangling.
        ScriptAction a = pending.front();
        pending.erase(pending.begin());
        switch (a.kind) {
            case ScriptAction::PRESS: push_joy(a.value, true); break;
            case ScriptAction::RELEASE: push_joy(a.value, false); break;
            case ScriptAction::KEY_DOWN: push_key(a.value, true); break;
            case ScriptAction::KEY_UP: push_key(a.value, false); break;
            case ScriptAction::TOUCH:
                touching = true;
                touch_x = a.x;
                touch_y = a.y;
                break;
            case ScriptAction::LIFT: touching = false; break;
        }
    }
}

// The time moves before it is returned: with a step of 5 the first reading gives 5, and actions
// set for 0 and for 5 both fire in it.
uint32_t script_ticks() {
    now_ms += step_ms;
    fire_due();
    if (watch) watch(now_ms);
    return now_ms;
}

// Only whole milliseconds reach the clock: 1500 us adds 1 ms, while slept_us takes the full 1500.
// Actions that fall due during a sleep wait for the next clock reading.
void script_sleep(uint32_t us) {
    if (watch_sleep) watch_sleep(us);
    slept_us += us;
    now_ms += us / 1000;
}

uint8_t script_mouse(int* x, int* y) {
    *x = touching ? touch_x : 0;
    *y = touching ? touch_y : 0;
    return touching ? SDL_BUTTON(1) : 0;
}

void sort_pending() {
    std::stable_sort(pending.begin(), pending.end(),
                     [](const ScriptAction& a, const ScriptAction& b) { return a.at_ms < b.at_ms; });
}

}  // namespace

// The watchers are not touched here, so one set before the start stays in force.
void script_start(std::vector<ScriptAction> actions, uint32_t ms_per_reading) {
    pending = std::move(actions);
    sort_pending();
    now_ms = 0;
    step_ms = ms_per_reading;
    slept_us = 0;
    touching = false;
    platform.ticks_ms = script_ticks;
    platform.sleep_us = script_sleep;
    platform.mouse_state = script_mouse;
}

void script_add(std::vector<ScriptAction> actions) {
    for (ScriptAction& a : actions) {
        // At script time 200 an action given for 50 is stored as 250. Being appended before a
        // stable sort, it fires after those already waiting for the same time.
        a.at_ms += now_ms;
        pending.push_back(a);
    }
    sort_pending();
}

void script_tap(std::vector<ScriptAction>& out, int joy_button, uint32_t at, uint32_t hold) {
    out.push_back({ScriptAction::PRESS, at, joy_button});
    out.push_back({ScriptAction::RELEASE, at + hold, joy_button});
}

std::vector<ScriptAction> script_taps(std::initializer_list<int> buttons, uint32_t from, uint32_t step) {
    std::vector<ScriptAction> out;
    for (int b : buttons) {
        // Two buttons from 100 with a step of 200 are pressed at 100 and 300 and released at 150
        // and 350, by the default hold of 50; a step under 50 makes the taps overlap.
        script_tap(out, b, from);
        from += step;
    }
    return out;
}

void script_watch(void (*watcher)(uint32_t)) { watch = watcher; }
void script_watch_sleep(void (*watcher)(uint32_t)) { watch_sleep = watcher; }
uint32_t script_now_ms() { return now_ms; }
uint64_t script_slept_us() { return slept_us; }
bool script_done() { return pending.empty(); }
void script_stop() {
    watch = nullptr;
    watch_sleep = nullptr;
    platform_reset_hooks();
}

void script_alarm(unsigned seconds) {
    // A later call replaces the pending alarm, and 0 seconds cancels it.
    std::signal(SIGALRM, SIG_DFL);
    alarm(seconds);
}
