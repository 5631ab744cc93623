#include "input/keymenu.h"

// Placeholder until the mapping menu lands: returns at once.
void keyboard_menu() {}
void sync_layer_buttons() {}
