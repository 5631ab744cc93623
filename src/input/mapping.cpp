// The three-layer button mapping: which calculator key each handheld button
// presses, the per-tick dispatch of button edges, and the .kbd files.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "input/keys.h"
#include "input/osk.h"
#include "input/pad.h"
#include "base/files.h"
#include "base/settings.h"

namespace {

// Mapping values that are not keys.
constexpr int32_t UNASSIGNED = -1;
constexpr int32_t L_MAPPING = -2;
constexpr int32_t R_MAPPING = -3;

constexpr int ENTRY_SELECT = 8;
constexpr int ENTRY_START = 9;
// The d-pad (entries 0-3) and the stick's directions (13-16) trade places
// when the analog stick is reversed.
constexpr int JOY_ENTRY_OFFSET = 13;

// Names of the mapping entries, in entry order, as the .kbd files spell them.
constexpr const char* entry_names[MAPPING_ENTRIES] = {
    "UP",    "RIGHT",    "DOWN",     "LEFT",   "Y",        "B",         "X",        "A",       "SELECT",
    "START", "LTRIGGER", "RTRIGGER", "JOY_FIRE", "JOY_UP", "JOY_RIGHT", "JOY_DOWN", "JOY_LEFT",
};

// Key each button pressed, so its release lets go of that key even after
// the layer has changed.
int32_t held_key[MAPPING_ENTRIES] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

// Layer 0 is the normal layer, 1 the L layer, 2 the R layer.
int32_t* layer_of(ButtonMapping& m, int layer) { return layer == 0 ? m.normal : layer == 1 ? m.l : m.r; }

// A .kbd name is the entry's name behind its layer's prefix; no entry name
// itself begins with a prefix, so every name belongs to one layer only.
constexpr const char* layer_prefix[3] = {"", "L_", "R_"};

// The value at the start of s: blanks, an optional sign, then digits up to
// the first non-digit; no digits gives 0. Saturates instead of overflowing.
int32_t parse_value(const char* s) {
    while (*s == ' ' || *s == '\t') ++s;
    bool negative = false;
    if (*s == '+' || *s == '-') negative = *s++ == '-';
    long long v = 0;
    for (; *s >= '0' && *s <= '9'; ++s) {
        v = v * 10 + (*s - '0');
        if (v > INT_MAX) v = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) v = -v;
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int32_t>(v);
}

// The default mapping file's path; false when the base directory is too long
// for it to fit, so that no cut-short name is ever opened.
bool default_mapping_path(char (&out)[128]) {
    int n = std::snprintf(out, sizeof out, "%s/default.kbd", settings.base_dir);
    return n >= 0 && n < static_cast<int>(sizeof out);
}

}  // namespace

// clang-format off
const ButtonMapping default_mapping = {
    //  UP   RIGHT DOWN LEFT  Y    B    X    A   SELECT START LTRIG RTRIG FIRE JUP  JRIGHT JDOWN JLEFT
    {146, 147, 145, 144, 142,  83, 140, 139, -1, -1, -2, -3, 140, 148, 149, 150, 151},
    {148, 149, 150, 151, 156, 133, 132, 143, -1, -1, -2, -3, 140, 146, 147, 145, 144},
    {146, 147, 145, 144, 132,  81,  82,  80, -1, -1, -2, -3, 140, 146, 147, 145, 144},
};
// clang-format on

ButtonMapping button_mapping = default_mapping;

void reset_mapping() { button_mapping = default_mapping; }

void key_layers_reset() {
    reset_mapping();
    for (int32_t& k : held_key) k = -1;
    l_layer_active = 0;
    r_layer_active = 0;
}

int dispatch_button(int entry, int pressed) {
    int e = entry;
    if (e < 0 || e >= MAPPING_ENTRIES) return 0;
    if (settings.psp_reverse_analog) {
        if (e <= 3)
            e += JOY_ENTRY_OFFSET;
        else if (e >= JOY_ENTRY_OFFSET)
            e -= JOY_ENTRY_OFFSET;
    }

    if (e == ENTRY_START) {
        if (pressed) osk_input_step();
        return 0;
    }
    if (e == ENTRY_SELECT) {
        if (pressed) {
            open_main_menu();
            clear_keys();
        }
        return 0;
    }

    int32_t v = button_mapping.normal[e];
    if (v == L_MAPPING) {
        l_layer_active = pressed;
        r_layer_active = 0;
    } else if (v == R_MAPPING) {
        r_layer_active = pressed;
        l_layer_active = 0;
    } else if (v < 0 || v >= TI_KEY_COUNT) {
        // Unassigned, or a value no key has: the button does nothing in any
        // layer.
    } else if (pressed) {
        if (l_layer_active)
            v = button_mapping.l[e];
        else if (r_layer_active)
            v = button_mapping.r[e];
        held_key[e] = v;
        set_key(v, 1);
    } else if (held_key[e] >= 0) {
        set_key(held_key[e], 0);
    }
    return 0;
}

int save_mapping(const char* path) {
    std::string text;
    char line[64];
    for (int layer = 0; layer < 3; ++layer) {
        const int32_t* values = layer_of(button_mapping, layer);
        for (int e = 0; e < MAPPING_ENTRIES; ++e) {
            std::snprintf(line, sizeof line, "%s%s=%d\n", layer_prefix[layer], entry_names[e], values[e]);
            text += line;
        }
    }
    return write_file_replacing(path, text.data(), text.size());
}

int load_mapping(const char* path) {
    l_layer_active = 0;
    r_layer_active = 0;
    // A regular file only: a FIFO would block the start, a device such as
    // /dev/zero would never end.
    FILE* f = fopen_regular(path);
    if (!f) return 1;

    ButtonMapping work = default_mapping;
    char line[512];
    while (std::fgets(line, sizeof line, f)) {
        line[std::strcspn(line, "\n")] = '\0';
        line[std::strcspn(line, "\r")] = '\0';
        if (line[0] == '#') continue;
        char* eq = std::strchr(line, '=');
        if (!eq) continue;
        *eq = '\0';
        int32_t value = parse_value(eq + 1);
        // A hand-edited value beyond the last key is kept as unassigned, so
        // it presses nothing and shows as such.
        if (value >= TI_KEY_COUNT) value = UNASSIGNED;
        for (int layer = 0; layer < 3; ++layer) {
            const size_t plen = std::strlen(layer_prefix[layer]);
            if (strncasecmp(line, layer_prefix[layer], plen) != 0) continue;
            for (int e = 0; e < MAPPING_ENTRIES; ++e)
                if (strcasecmp(line + plen, entry_names[e]) == 0) layer_of(work, layer)[e] = value;
        }
    }
    // A read that failed part-way is a failure: the layers stay as they were
    // rather than taking a partial mapping.
    const bool read_failed = std::ferror(f) != 0;
    std::fclose(f);
    if (read_failed) return 1;
    button_mapping = work;
    l_layer_active = 0;
    r_layer_active = 0;
    return 0;
}

int save_default_mapping() {
    char path[128];
    if (!default_mapping_path(path)) return 1;
    return save_mapping(path);
}

void load_default_mapping() {
    char path[128];
    if (!default_mapping_path(path)) return;
    struct stat st;
    if (stat(path, &st) == 0) load_mapping(path);
}
