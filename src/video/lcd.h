// Sampling, blending and drawing the calculator's 240x128 LCD.
#pragma once
#include <cstdint>

struct SDL_Surface;

extern SDL_Surface* lcd_surface;   // 240x128, screen pixel format
extern uint8_t* lcd_plane;         // LcdPlane: 128 rows of 240 counts 0..3
extern int screenshot_countdown;

int lcd_init();
void lcd_set_base(const uint8_t* host_ptr);
const uint8_t* lcd_base();
void lcd_frame();
void lcd_plane_to_surface();
void lcd_clear_screen();
void fps_count();
