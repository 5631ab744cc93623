// Sampling, blending and drawing the calculator's 240x128 LCD.
#pragma once
#include <cstdint>

#include "hw/io.h"

struct SDL_Surface;

constexpr int LCD_WIDTH = 240;
constexpr int LCD_HEIGHT = 128;
constexpr int LCD_ROW_BYTES = LCD_WIDTH / 8;                 // 30
constexpr int LCD_IMAGE_SIZE = LCD_ROW_BYTES * LCD_HEIGHT;  // 3840
constexpr int LCD_PLANE_SIZE = LCD_WIDTH * LCD_HEIGHT;      // 30720
constexpr int LCD_SAMPLES_PER_FRAME = 3;

extern SDL_Surface* lcd_surface;   // 240x128, screen pixel format
extern uint8_t* lcd_plane;         // LcdPlane: 128 rows of 240 counts 0..3
extern int screenshot_countdown;

// Colours of the LCD in the screen's pixel format, mapped by lcd_init.
extern uint16_t lcd_off_colour;   // background, (181, 211, 242)
extern uint16_t lcd_on_colour;    // dark pixel, (0, 0, 0)

// Display frames completed since start-up, drawn and skipped alike, and the
// drawn ones alone; tests and tools count frames with them.
extern uint64_t lcd_frames_total;
extern uint64_t lcd_frames_drawn;

// What the front end draws over the LCD picture in each drawn frame (the
// on-screen keyboard), before the frame is flipped; while it is shown, every
// frame converts the picture again. Installed by the front end's wiring;
// video_reset leaves it as installed, and by default nothing is drawn.
struct LcdOverlay {
    bool (*shown)();
    void (*draw)();
};
extern LcdOverlay lcd_overlay;

int lcd_init();
// One sample of the LCD image into the plane; true when it was the last of
// a display frame, the plane then holding that frame's blend until the
// next sample starts the following one. lcd_frame draws what it completes;
// a front end without a screen can take the plane itself.
bool lcd_sample_frame();
void lcd_frame();
void lcd_plane_to_surface();
// To be called by whatever writes into lcd_plane itself: the samples that
// follow count the plane again instead of taking it from before.
void lcd_plane_written();
void lcd_clear_screen();
void fps_count();
// A short text drawn in the screen's top-right corner of every frame (null:
// none), over the LCD picture as the fps figure is; changing it redraws the
// picture, so a note taken away leaves nothing behind.
void lcd_set_corner_note(const char* text);

// The display back to its start-up value: no frame counted or sampled, no
// fps tally, no screenshot pending, no picture remembered as shown (the
// plane is cleared), the scaled window's row memory forgotten, and the LCD
// surface freed (video_init makes it again). The plane and the pixel tables
// stay allocated, as they are between frames.
void video_reset();
