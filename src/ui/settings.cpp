// The settings record, its start-up and the settings file ti92.cfg.
#include "ui/settings.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "hw/snapshot.h"
#include "input/keys.h"
#include "base/files.h"

namespace {

// At most this much of the base directory goes into the file's path.
constexpr size_t BASE_DIR_PART = 119;
constexpr char FILE_NAME[] = "/ti92.cfg";
using SettingsPath = char[BASE_DIR_PART + sizeof FILE_NAME];

// The settings file's path; false for a longer base directory, which is
// refused rather than cut short into the name of some other file.
bool settings_path(SettingsPath& out) {
    if (std::strlen(settings.base_dir) > BASE_DIR_PART) return false;
    std::snprintf(out, sizeof out, "%s%s", settings.base_dir, FILE_NAME);
    return true;
}

// The file's names, matched without regard to letter case.
struct Field {
    const char* name;
    int Settings::*value;
};
constexpr Field fields[] = {
    {"ti92_render_mode", &Settings::ti92_render_mode},
    {"ti92_view_fps", &Settings::ti92_view_fps},
    {"psp_skip_max_frame", &Settings::psp_skip_max_frame},
    {"psp_reverse_analog", &Settings::psp_reverse_analog},
};

// The keyboard skin's line, added after the four numbers: readers that know
// only those skip a name they do not know, so older programs read the file
// as before.
constexpr char SKIN_FIELD[] = "keyboard_skin";

// Decimal with leading blanks and a sign; stops at the first non-digit, no
// digits give 0. Numbers beyond an int saturate.
int decimal_value(const char* text) {
    long v = std::strtol(text, nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

void read_line(char* line) {
    line[std::strcspn(line, "\n")] = '\0';
    line[std::strcspn(line, "\r")] = '\0';
    if (line[0] == '#') return;
    char* eq = std::strchr(line, '=');
    if (!eq) return;
    *eq = '\0';
    for (const Field& f : fields)
        if (strcasecmp(line, f.name) == 0) settings.*f.value = decimal_value(eq + 1);
    // The skin's folder name as written, unless it would not fit (a name
    // cut short would be some other folder's) or could leave graphics/.
    if (strcasecmp(line, SKIN_FIELD) == 0) {
        const char* name = eq + 1;
        if (std::strlen(name) < sizeof settings.keyboard_skin && !std::strchr(name, '/'))
            std::snprintf(settings.keyboard_skin, sizeof settings.keyboard_skin, "%s", name);
    }
}

}  // namespace

void settings_defaults() {
    settings.ti92_render_mode = 3;
    settings.psp_reverse_analog = 0;
    settings.ti92_view_fps = 0;
    settings.psp_skip_max_frame = 0;
    settings.skip_countdown = 0;
}

int settings_load() {
    SettingsPath path;
    if (!settings_path(path)) return 1;
    FILE* f = fopen_regular(path);
    if (!f) return 1;
    // Longer lines arrive in pieces of 511 characters, each read as a line,
    // except that a comment (a piece that starts with "#") runs to the end
    // of its line, however many pieces are left of it.
    char line[512];
    bool in_comment = false;
    for (;;) {
        // A piece that fills the buffer leaves its terminator in the last
        // byte; a shorter one, which ends its line (or the file), leaves
        // the mark. (The line's own bytes may hold a NUL, so its length
        // cannot tell.)
        line[sizeof line - 1] = 'x';
        if (!std::fgets(line, sizeof line, f)) break;
        const bool ends = line[sizeof line - 1] != '\0' || line[sizeof line - 2] == '\n';
        if (!in_comment) {
            in_comment = line[0] == '#';
            read_line(line);
        }
        if (ends) in_comment = false;
    }
    settings.skip_countdown = 0;
    std::fclose(f);
    return 0;
}

int settings_save() {
    SettingsPath path;
    if (!settings_path(path)) return 1;
    char text[256];
    int n = std::snprintf(text, sizeof text,
                          "psp_reverse_analog=%d\n"
                          "ti92_render_mode=%d\n"
                          "ti92_view_fps=%d\n"
                          "psp_skip_max_frame=%d\n",
                          settings.psp_reverse_analog, settings.ti92_render_mode, settings.ti92_view_fps,
                          settings.psp_skip_max_frame);
    if (n > 0 && n < static_cast<int>(sizeof text) && settings.keyboard_skin[0])
        n += std::snprintf(text + n, sizeof text - static_cast<size_t>(n), "%s=%s\n", SKIN_FIELD,
                           settings.keyboard_skin);
    if (n < 0 || n >= static_cast<int>(sizeof text)) return 1;
    return write_file_replacing(path, text, static_cast<size_t>(n));
}

void settings_init(const char* base) {
    settings.screenshot_counter = 0;
    std::snprintf(settings.base_dir, sizeof settings.base_dir, "%s", base);
    settings_defaults();
    reset_mapping();
    settings_load();
    slot_refresh();
    load_default_mapping();
}
