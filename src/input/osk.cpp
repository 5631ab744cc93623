#include "input/osk.h"

// The on-screen keyboard is built by a later part; until then it is never
// active and loads nothing.
int load_skin() { return 1; }
void free_skin() {}
void reload_skin() {}
void attach_keyboard(SDL_Surface*) {}
void place_keyboard(int, int) {}
void draw_keyboard(int) {}
int pointer_in_keyboard(const PadState*) { return 0; }
void osk_open(const PadState*) {}
int pad_select(const PadState*) { return 0; }
int pointer_select(const PadState*) { return 0; }
int osk_active() { return 0; }
int osk_input_step() { return 0; }
