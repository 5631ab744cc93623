// Drawing straight into the 320x240 screen: primitives, the 6x10 font,
// text and the background pictures.
#pragma once
#include <cstdint>

struct SDL_Surface;

extern SDL_Surface* screen_surface;
extern SDL_Surface* menu_picture;
extern SDL_Surface* help_picture;
extern SDL_Surface* editor_picture;  // null when the run folder has none
extern SDL_Surface* splash_picture;

struct Font {
    int width;
    int height;
    const uint8_t* glyphs;  // 256 glyphs of `height` bytes, bit 5 leftmost
};
extern const Font* current_font;
extern const uint8_t font_6x10[256 * 10];

constexpr int PALETTE_SIZE = 17;
struct PaletteEntry {
    const char* name;
    uint8_t r, g, b;
};
extern const PaletteEntry palette_rgb[PALETTE_SIZE];
extern uint16_t palette[PALETTE_SIZE];
void build_palette();

uint16_t map_rgb(int r, int g, int b);
uint16_t background_rgb(int x, int y);
void fill_screen(uint16_t colour);
void fill_rect(int x, int y, int w, int h, uint16_t colour);
void restore_rect(int x, int y, int w, int h);
void draw_glyph(int x, int y, uint16_t fg, uint16_t bg, int code, int draw_fg, int draw_bg);
void draw_glyph_on_background(int x, int y, uint16_t fg, int code);
void draw_text(int x, int y, const char* text, uint16_t colour);
void draw_text_bg(int x, int y, const char* text, uint16_t fg, uint16_t bg);
void draw_text_on_background(int x, int y, const char* text, uint16_t colour);
int decode_utf8_pair(uint8_t lead, uint8_t next);
void flip_screen();
void show_menu_background();
void show_help_background();
// The comment editor's own picture (./editor.png), or the help picture in a
// run folder that has none.
void show_editor_background();
void show_splash_background();
void select_text_font();
void load_pictures();
// IMG_Load of a regular file only (null for a missing file, a FIFO, a
// directory or a device); every picture of the program is read through it
// or through load_asset_picture below, with the same checks.
// A picture wider or higher than MAX_PICTURE_SIDE is refused too, a PNG
// before it is decoded.
constexpr int MAX_PICTURE_SIDE = 4096;
SDL_Surface* load_regular_picture(const char* path);
// The same for the asset `name` (base/paths.h: open_asset), wherever it is
// found: an asset folder's file or the front end's embedded copy.
SDL_Surface* load_asset_picture(const char* name);

// Drawing and scaling back to their start-up value: no screen, window,
// pictures (they are freed; load_pictures reads them again) or background,
// the text font, an unbuilt palette, no scale chosen and the scaled
// window's row memory forgotten.
void gfx_reset();
