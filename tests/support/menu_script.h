// Drives the blocking menu loops headless. The substituted clock advances a
// fixed step at every reading (each pad poll reads it once), and the
// script's actions fire when the clock reaches their time: joystick button
// presses and releases pushed as SDL events, and pointer contact.
// Sleeps through the platform seam advance the same clock without waiting.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <vector>

struct ScriptAction {
    enum Kind { PRESS, RELEASE, TOUCH, LIFT, KEY_DOWN, KEY_UP } kind;
    uint32_t at_ms;  // on the script's clock, which starts at 0
    int value;       // joystick button 0-18 or SDLKey
    int x = 0, y = 0;
};

// SDL joystick button numbers of the handheld's buttons.
enum : int {
    JOY_UP = 0, JOY_LEFT = 2, JOY_DOWN = 4, JOY_RIGHT = 6, JOY_SELECT = 8, JOY_START = 9,
    JOY_L = 10, JOY_R = 11, JOY_A = 12, JOY_B = 13, JOY_X = 14, JOY_Y = 15, JOY_STICK = 18,
};

// Installs the clock, sleep and pointer hooks with the given actions.
void script_start(std::vector<ScriptAction> actions, uint32_t ms_per_reading = 5);
// Appends actions relative to the current script time.
void script_add(std::vector<ScriptAction> actions);
// A button held from `at` for `hold` ms.
void script_tap(std::vector<ScriptAction>& out, int joy_button, uint32_t at, uint32_t hold = 50);
// Called at every clock reading with the script time, after the actions
// due then have fired: lets a test watch a loop's state as it runs.
void script_watch(void (*watcher)(uint32_t now_ms));
// Called at every sleep through the platform, before the clock moves on:
// what a screen shows during its one-second messages.
void script_watch_sleep(void (*watcher)(uint32_t us));
// Buttons tapped one after another: the first at `from`, then every `step`.
std::vector<ScriptAction> script_taps(std::initializer_list<int> buttons, uint32_t from, uint32_t step);
uint32_t script_now_ms();
uint64_t script_slept_us();   // total asked of the platform's sleep
bool script_done();           // every action has fired
void script_stop();           // restores the platform's own hooks, drops the watchers
// SDL leaves SIGALRM ignored; this restores its default and arms it, so a
// loop that never ends fails the test instead of hanging it.
void script_alarm(unsigned seconds);
