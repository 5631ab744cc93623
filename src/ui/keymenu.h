// The keyboard-mapping menu.
#pragma once

void keyboard_menu();
void sync_layer_buttons();
