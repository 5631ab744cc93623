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

// The skins: subdirectories of ./graphics/, listed at the first load (names
// end in "/"), and the index of the one in use (-1 before the first load).
// Setting another index takes effect at the next reload_skin.
int skin_count();
int current_skin();
const char* skin_name(int index);
void set_current_skin(int index);
// Makes skin `index` the one in use once all its pictures have loaded; 0
// then, 1 when one of them cannot be loaded (or there is no such skin), and
// the skin in use stays, its pictures loaded as they were.
int switch_skin(int index);

// The keyboard as at start-up: closed, its selection on the centre cell of
// the first page, attached to no surface, and no skin chosen (the pictures
// are freed and the skins listed again at the next load).
void osk_reset();
