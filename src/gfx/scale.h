// Integer scaling of the finished 320x240 frame for a desktop window. Every
// screen is drawn into the 320x240 screen surface as on the handheld; at
// flip, a window N times as large receives an N x N copy of each pixel.
#pragma once
#include <cstdint>

struct SDL_Surface;
struct SDL_Rect;

constexpr int SCREEN_WIDTH = 320;
constexpr int SCREEN_HEIGHT = 240;
constexpr int MAX_DISPLAY_SCALE = 6;

// 1 to 6; 0 before start-up has chosen one (then a scale of 1).
extern int display_scale;
// The video surface when it is larger than the screen surface, else null:
// flip_screen then shows screen_surface itself, as on the handheld.
extern SDL_Surface* window_surface;

// The largest scale whose window fits within 80 % of a desktop of w x h
// pixels; 1 when none is known (0 x 0) or the desktop is the handheld's own
// screen.
int fitting_scale(int desktop_w, int desktop_h);
// The largest scale whose window fits wholly on a desktop of w x h pixels
// (at least 1): what an asked-for scale too large for the desktop becomes.
int scale_within(int desktop_w, int desktop_h);

// dst (n * src's size, same 16-bit pixel format) receives src with every
// pixel repeated n times across and every row n times down.
void scale_frame(const SDL_Surface* src, SDL_Surface* dst, int n);

// Scales into dst only the rows of src that changed since the last call
// (all of them on the first call, or after dst changed) and describes the
// window rows written as up to `max` bands; returns how many.
int scale_changed_rows(const SDL_Surface* src, SDL_Surface* dst, int n, SDL_Rect* bands, int max);

// Screen rows scaled into the window since start-up; the benchmark reports
// how many rows a frame changes with it.
extern uint64_t scaled_rows_total;

// No scale chosen, no window, no rows counted, and the next
// scale_changed_rows scales every row.
void scale_reset();

// flip_screen: SDL_Flip of the screen surface, or, with a scaled window,
// the changed rows scaled into it and only those shown.
void present_screen(SDL_Surface* screen);

// Called after every flip with the screen just shown: a front end that hands
// finished pictures to a host of its own takes them here. Null in the
// program, whose window shows them itself.
extern void (*screen_shown_hook)(const SDL_Surface* screen);
