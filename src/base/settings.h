// The one settings record every part reads: the base directory all user
// files live under, the slot table, the display settings and the counters
// that go with them. Reading and writing the settings file is the settings
// screen's business (ui/settings.h); the record sits here so the machine
// and the devices can read it without reaching up to the screens.
#pragma once
#include <cstdint>

struct SlotInfo {
    int32_t time;
    uint8_t exists;
};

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
    // The on-screen keyboard's skin as last chosen: its folder's name under
    // graphics/ (without the "/"), empty until one is chosen or read from
    // the settings file.
    char keyboard_skin[64];
};
extern Settings settings;

// The record as the program starts: base directory ".", no slots known,
// render mode 3, every other value 0.
void settings_reset();
