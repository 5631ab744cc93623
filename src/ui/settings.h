// The settings record and the settings file.
#pragma once
#include "hw/snapshot.h"

struct Settings {
    SlotInfo slots[5];
    char base_dir[128];
    int screenshot_counter;
    int psp_reverse_analog;
    int ti92_render_mode;
    int ti92_view_fps;
    int fps_value;
    int psp_skip_max_frame;
    int skip_countdown;
};
extern Settings settings;

void settings_init();
void settings_defaults();
int settings_load();
int settings_save();
int settings_menu();
// The settings menu's selected item, 0-6; kept across openings.
extern int settings_selection;
