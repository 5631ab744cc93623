// The system ROM's speed on the calculator's own clock: each expression is
// typed key by key (every key held 32 ticks and released for 32, as the
// headless runner's --press does), then ENTER; the time from ENTER going
// down to the answer on the screen (the status line's busy mark gone and
// the history one longer, or an error box) is counted in hardware ticks,
// 1,024 to the emulated second. For every key typed, the ticks from the key
// going down to the entry line changing. The screen is read from the LCD
// image in the emulated RAM by the system's own fonts.
//
//   sysrom-bench SYSTEM.ROM      (SYSROM_BENCH_SCREENS=1: each answer's screen too)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sysrom_machine.h"
#include "ui/settings.h"

namespace {

struct Case {
    const char* shown;  // the expression as typed
    const char* keys;   // key names, blank-separated; the last is the ENTER
};

const Case cases[] = {
    {"2+3*4", "2 + 3 * 4 ENTER1"},
    {"1/3+1/6", "1 / 3 + 1 / 6 ENTER1"},
    {"3(4+5)", "3 ( 4 + 5 ) ENTER1"},
    {"(-)7-2^3", "(-) 7 - 2 POWER 3 ENTER1"},
    {"2^100", "2 POWER 1 0 0 ENTER1"},
    {"30!", "3 0 2ND w ENTER1"},
    {"2/4 ◆ENTER", "2 / 4 DIAMOND ENTER1"},
    {"2π", "2 PI ENTER1"},
    {"√(2)", "SQUARE_ROOT 2 ) ENTER1"},
    {"sin(π/6)", "SIN PI / 6 ) ENTER1"},
    {"cos(1.5)", "COS 1 . 5 ) ENTER1"},
    {"tan(1)", "TAN 1 ) ENTER1"},
    {"asin(1)", "SIN_INV 1 ) ENTER1"},
    {"acos(0.5)", "COS_INV 0 . 5 ) ENTER1"},
    {"atan(1)", "TAN_INV 1 ) ENTER1"},
    {"ln(10)", "LN 1 0 ) ENTER1"},
    {"log(1000)", "l o g ( 1 0 0 0 ) ENTER1"},
    {"e^(1)", "EXP 1 ) ENTER1"},
    {"abs(-5)", "a b s ( (-) 5 ) ENTER1"},
    {"1.5EE3*2", "1 . 5 EE 3 * 2 ENTER1"},
    {"1/7 ◆ENTER", "1 / 7 DIAMOND ENTER1"},
    {"5→x", "5 STORE x ENTER1"},
    {"x^2", "x POWER 2 ENTER1"},
    {"1/0", "1 / 0 ENTER1"},
    {"2^1000", "2 POWER 1 0 0 0 ENTER1"},
    {"100!", "1 0 0 2ND w ENTER1"},
    {"440!", "4 4 0 2ND w ENTER1"},
};

constexpr uint64_t HOLD = 32, RELEASE = 32, LIMIT = 20 * 1024;

// machine_run of 0 would run without end.
void run_ticks(uint64_t n) {
    if (n > 0) machine_run(n);
}

bool busy(const LcdText& s) { return s.lines[STATUS_ROW].find("BUSY") != std::string::npos; }
// An error box drawn whole: its message and its bottom edge.
bool error_box(const LcdText& s) {
    return (s.lines[7].find("Error") != std::string::npos || s.lines[7].find("Break") != std::string::npos) &&
           s.lines[9].find("\u2518") != std::string::npos;
}
std::string trimmed(const std::string& s) {
    size_t b = s.find_first_not_of(' ');
    return b == std::string::npos ? "" : s.substr(b);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: sysrom-bench SYSTEM.ROM\n");
        return 2;
    }
    settings_defaults();
    if (!boot_system_rom(argv[1])) return 1;

    uint64_t key_worst = 0, key_total = 0, key_count = 0;
    std::printf("| expression | answer shown | ticks | emulated s |\n|---|---|---|---|\n");
    for (const Case& c : cases) {
        std::vector<int> keys;
        for (const std::string& word : key_words(c.keys)) keys.push_back(key_index(word));
        for (size_t i = 0; i + 1 < keys.size(); i++) {
            const std::string before = rom_screen().lines[ENTRY_ROW];
            set_key(keys[i], 1);
            uint64_t t = 0;
            for (; t < HOLD; t++) {
                machine_run(1);
                if (rom_screen().lines[ENTRY_ROW] != before) break;
            }
            // A modifier pressed alone changes the status line, not the entry.
            const bool modifier = ti_keys[keys[i]].position >= 5 && ti_keys[keys[i]].position <= 7 &&
                                  ti_keys[keys[i]].modifier < 0;
            if (!modifier) {
                key_worst = std::max(key_worst, t + 1);
                key_total += t + 1;
                key_count++;
            }
            run_ticks(HOLD - std::min(HOLD, t + 1));
            set_key(keys[i], 0);
            machine_run(RELEASE);
        }
        const std::string status_before = rom_screen().lines[STATUS_ROW];
        set_key(keys.back(), 1);
        uint64_t t = 0;
        LcdText s;
        for (; t < LIMIT; t++) {
            machine_run(1);
            if (t + 1 == HOLD) set_key(keys.back(), 0);
            s = rom_screen();
            // The answer is in once the history has grown and the entry line
            // (drawn last) is empty again, or the error box is up.
            if (!busy(s) && ((s.lines[STATUS_ROW] != status_before && s.lines[ENTRY_ROW].empty()) || error_box(s)))
                break;
        }
        if (t + 1 < HOLD) run_ticks(HOLD - t - 1);
        set_key(keys.back(), 0);
        machine_run(RELEASE);
        if (getenv("SYSROM_BENCH_SCREENS"))
            for (const std::string& l : s.lines) std::printf("    %s\n", l.c_str());
        std::string shown = error_box(s) ? trimmed(s.lines[7]) : trimmed(s.lines[HISTORY_LAST]);
        std::printf("| `%s` | %s | %llu | %.3f |\n", c.shown, shown.c_str(), static_cast<unsigned long long>(t + 1),
                    (t + 1) / 1024.0);
        if (error_box(s)) {  // dismissed, the line emptied
            for (const char* name : {"ESCAPE", "CLEAR"}) {
                set_key(key_index(name), 1);
                machine_run(HOLD);
                set_key(key_index(name), 0);
                machine_run(RELEASE);
            }
        }
    }
    std::printf("\nkeys: %llu typed, from going down to the entry line changing %.1f ticks on average, %llu at "
                "most (a frame is 16 ticks)\n",
                static_cast<unsigned long long>(key_count), key_count ? double(key_total) / key_count : 0.0,
                static_cast<unsigned long long>(key_worst));
    return 0;
}
