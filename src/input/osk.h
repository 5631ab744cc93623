// The on-screen keyboard.
#pragma once

struct SDL_Surface;
struct PadState;

int load_skin();
void free_skin();
void reload_skin();
void attach_keyboard(SDL_Surface* target);
void place_keyboard(int dx, int dy);
void draw_keyboard(int mode);
int pointer_in_keyboard(const PadState* pad);
// Selection codes: 0 nothing, 1 SELECT, 2 START, 32 and above a character.
void osk_open(const PadState* pad);
int pad_select(const PadState* pad);
int pointer_select(const PadState* pad);
int osk_active();
int osk_input_step();
