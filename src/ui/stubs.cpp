// Placeholders until drawing lands; each goes as it is built.
#include "ui/draw.h"

// Gives the drawing interface shared state and functions that draw nothing, so its callers can
// link. The pointers start null and the palette zeroed, as static storage guarantees, and no
// function here changes them.
SDL_Surface* screen_surface;
SDL_Surface* menu_picture;
SDL_Surface* help_picture;
SDL_Surface* splash_picture;
const Font* current_font;
uint16_t palette[PALETTE_SIZE];

// Every colour becomes 0, so lcd_init would get equal on and off colours from it.
uint16_t map_rgb(int, int, int) { return 0; }
uint16_t background_rgb(int, int) { return 0; }
void fill_screen(uint16_t) {}
void fill_rect(int, int, int, int, uint16_t) {}
void restore_rect(int, int, int, int) {}
void draw_glyph(int, int, uint16_t, uint16_t, int, int, int) {}
void draw_glyph_on_background(int, int, uint16_t, int) {}
void draw_text(int, int, const char*, uint16_t) {}
void draw_text_bg(int, int, const char*, uint16_t, uint16_t) {}
void draw_text_on_background(int, int, const char*, uint16_t) {}
int decode_utf8_pair(uint8_t, uint8_t) { return 0; }
// Returns at once, so a loop calling it gets no pacing here.
void flip_screen() {}
void show_menu_background() {}
void show_help_background() {}
void show_splash_background() {}
void select_text_font() {}
void load_pictures() {}
void show_splash() {}
void build_palette() {}
