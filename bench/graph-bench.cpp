// The system ROM's graphs on the calculator's own clock: for each function
// the machine boots fresh, the function is typed into y1 key by key (every
// key held 32 ticks and released for 32, as the headless runner's --press
// does), the window's zoom chosen, then GRAPH; the ticks from GRAPH going
// down until the drawing is done (the status line's busy mark gone) are
// counted, 1,024 to the emulated second. Then, on the graph, the ticks of a
// trace step (RIGHT going down until the bottom line changes), and on the
// table the ticks from TABLE going down to its rows all drawn. The screen is
// read from the LCD image in the emulated RAM by the system's own fonts.
//
//   graph-bench SYSTEM.ROM
#include <cstdio>
#include <string>
#include <vector>

#include "sysrom_machine.h"
#include "ui/settings.h"

namespace {

struct Case {
    const char* shown;   // the function as typed
    const char* keys;    // key names typing it on the Y= screen
    const char* window;  // keys on the window screen (a zoom), or ""
    int times = 1;       // keys typed this many times, then
    const char* tail = "";
};

const Case cases[] = {
    {"sin(x), ZoomStd", "SIN x )", ""},
    {"x^2, ZoomStd", "x POWER 2", ""},
    {"1/x, ZoomStd", "1 / x", ""},
    {"tan(x), ZoomStd", "TAN x )", ""},
    {"sin(x), ZoomTrig", "SIN x )", "F5"},
    {"x^3/27-x, ZoomStd", "x POWER 3 / 2 7 - x", ""},
    {"e^(x/4)+ln(x)", "EXP x / 4 ) + LN x )", ""},
    {"2sin(x)cos(x^2)", "2 SIN x ) COS x POWER 2 )", ""},
    // forty numbers, more than the plotter keeps: calc_eval at every column
    {".1+.1+...+.1+x/4 (41 terms)", ". 1 +", "", 40, "x / 4"},
};

constexpr uint64_t HOLD = 32, RELEASE = 32, LIMIT = 60 * 1024;

int key_named(const std::string& name) {
    const int k = key_index(name);
    if (k >= 0) return k;
    std::fprintf(stderr, "graph-bench: no key %s\n", name.c_str());
    return 0;
}

// Done: the busy mark seen, then gone from a status line read whole (it is
// redrawn with the progress mark while the graph is drawn).
struct Done {
    bool seen = false;
    bool operator()(const LcdText& s) {
        const bool busy = s.lines[STATUS_ROW].find("BUSY") != std::string::npos;
        seen |= busy;
        return seen && !busy && !(s.fault_rows & 1u);
    }
};

void press(const std::string& name) {
    const int key = key_named(name);
    set_key(key, 1);
    machine_run(HOLD);
    set_key(key, 0);
    machine_run(RELEASE);
}

void press_all(const std::string& keys) {
    for (const std::string& word : key_words(keys)) press(word);
}

// Ticks from the key going down until `until` holds (the key let go after HOLD).
template <typename Until>
uint64_t timed(const std::string& name, Until&& until) {
    const int key = key_named(name);
    set_key(key, 1);
    uint64_t t = 0;
    for (; t < LIMIT; t++) {
        machine_run(1);
        if (t + 1 == HOLD) set_key(key, 0);
        if (t + 1 >= 2 && until(rom_screen())) break;
    }
    if (t + 1 < HOLD) machine_run(HOLD - t - 1);
    set_key(key, 0);
    machine_run(RELEASE);
    return t + 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: graph-bench SYSTEM.ROM\n");
        return 2;
    }
    settings_defaults();
    std::printf("| function | graph drawn, ticks | emulated s | trace step, ticks | table, ticks |\n|---|---|---|---|---|\n");
    for (const Case& c : cases) {
        if (!boot_system_rom(argv[1])) return 1;
        press("Y=");
        for (int i = 0; i < c.times; i++) press_all(c.keys);
        press_all(c.tail);
        press("ENTER1");
        if (*c.window) {
            press("WINDOW");
            press_all(c.window);
        }
        const uint64_t drawn = timed("GRAPH", Done{});
        press("F1");
        const std::string before = rom_screen().lines[ENTRY_ROW];
        const uint64_t step = timed("RIGHT", [&](const LcdText& s) { return s.lines[ENTRY_ROW] != before; });
        const uint64_t table = timed("TABLE", Done{});
        std::printf("| `%s` | %llu | %.3f | %llu | %llu |\n", c.shown, static_cast<unsigned long long>(drawn),
                    drawn / 1024.0, static_cast<unsigned long long>(step), static_cast<unsigned long long>(table));
    }
    return 0;
}
