/*
 * Zeroes the whole record, then sets the two nonzero defaults.
 */
#include "base/settings.h"

#include <cstring>

Settings settings;

void settings_reset() {
    settings = Settings{};
    std::strcpy(settings.base_dir, ".");
    settings.ti92_render_mode = 3;
}
