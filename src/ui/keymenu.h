// The keyboard-mapping menu.
#pragma once

void keyboard_menu();
void sync_layer_buttons();
// The menu as at start-up: the standard layer shown, "Load Keyboard"
// selected, no working copy and no pointer rectangles recorded.
void keymenu_reset();
