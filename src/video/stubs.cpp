// Placeholders until the display lands; each goes as it is built.
#include "video/lcd.h"
#include "video/screenshot.h"

SDL_Surface* lcd_surface;
uint8_t* lcd_plane;
int screenshot_countdown;
static const uint8_t* lcd_start;

int lcd_init() { return 1; }
void lcd_set_base(const uint8_t* p) { lcd_start = p; }
const uint8_t* lcd_base() { return lcd_start; }
void lcd_frame() {}
void lcd_plane_to_surface() {}
void lcd_clear_screen() {}
void fps_count() {}
void screenshot_save() {}
int png_write_screen(const char*) { return 0; }
