// Reading and writing the settings file, and the settings menu.
#pragma once
#include "base/settings.h"

// Settings start-up with `base` (at most 127 characters) as the base
// directory; the program's own is the working directory.
void settings_init(const char* base = ".");
void settings_defaults();
int settings_load();
int settings_save();
int settings_menu();
// The settings menu's selected item, 0-6; kept across openings.
extern int settings_selection;
// The menu as at start-up: "Save settings" selected, no working copy and no
// pointer rectangles recorded. The record itself is reset with
// settings_reset.
void settings_menu_reset();
