#include "ui/settings.h"

#include <cstring>

#include "hw/snapshot.h"
#include "input/keys.h"

Settings settings;

void settings_defaults() {
    settings.ti92_render_mode = 3;
    settings.psp_reverse_analog = 0;
    settings.ti92_view_fps = 0;
    settings.psp_skip_max_frame = 0;
    settings.skip_countdown = 0;
}

// The settings file is read and written by a later part; until then the
// defaults stand.
int settings_load() { return 1; }
int settings_save() { return 1; }
int settings_menu() { return 1; }

void settings_init() {
    settings.screenshot_counter = 0;
    std::strcpy(settings.base_dir, ".");
    settings_defaults();
    reset_mapping();
    settings_load();
    slot_refresh();
    load_default_mapping();
}
