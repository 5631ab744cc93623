// The on-screen keyboard.
#pragma once

struct SDL_Surface;
struct PadState;

int load_skin();
void free_skin();
void attach_keyboard(SDL_Surface* target);
void place_keyboard(int dx, int dy);
void draw_keyboard(int mode);
int osk_active();
int osk_input_step();
