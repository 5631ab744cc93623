#include "video/lcd.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "input/keys.h"
#include "input/osk.h"
#include "shell/platform.h"
#include "ui/draw.h"
#include "ui/settings.h"
#include "video/screenshot.h"

SDL_Surface* lcd_surface;
uint8_t* lcd_plane;
int screenshot_countdown;
uint16_t lcd_off_colour;
uint16_t lcd_on_colour;
uint64_t lcd_frames_total;
uint64_t lcd_frames_drawn;

static const uint8_t* lcd_start;
static int sample_counter;

// Expansion of one LCD byte into eight plane bytes, leftmost pixel first:
//
//   LCD byte   b7 b6 b5 b4 b3 b2 b1 b0
//   plane      [0][1][2][3][4][5][6][7]   each 0 or 1
//
// An entry is held as one 64-bit word in plane byte order, so a sample
// copies or adds eight pixels at once. Counts never exceed 3, so the byte
// lanes of the addition never carry into each other.
static uint64_t expand_table[256];

// The plane as words; allocated once and kept, like every long-lived buffer.
static uint64_t* plane_words;

static uint32_t fps_tally;
static uint32_t fps_next_ms;

static void build_expand_table() {
    for (int v = 0; v < 256; v++) {
        uint8_t bytes[8];
        for (int i = 0; i < 8; i++) bytes[i] = static_cast<uint8_t>((v >> (7 - i)) & 1);
        std::memcpy(&expand_table[v], bytes, sizeof bytes);
    }
}

int lcd_init() {
    build_expand_table();
    clear_keys();
    if (!plane_words) plane_words = new uint64_t[LCD_PLANE_SIZE / 8]();
    lcd_plane = reinterpret_cast<uint8_t*>(plane_words);
    lcd_off_colour = map_rgb(181, 211, 242);
    lcd_on_colour = map_rgb(0, 0, 0);
    sample_counter = 0;
    return 1;
}

void lcd_set_base(const uint8_t* host_ptr) { lcd_start = host_ptr; }

const uint8_t* lcd_base() { return lcd_start; }

static void sample() {
    const uint8_t* src = lcd_start;
    uint64_t* dst = plane_words;
    if (sample_counter == 0) {
        for (int i = 0; i < LCD_IMAGE_SIZE; i++) dst[i] = expand_table[src[i]];
    } else {
        for (int i = 0; i < LCD_IMAGE_SIZE; i++) dst[i] += expand_table[src[i]];
    }
}

// Writes the plane as pixels into a 16-bit surface at (x0, y0). The colour
// comes from a table indexed by the count, so there is no branch per pixel.
static void plane_to_pixels(SDL_Surface* s, int x0, int y0) {
    const uint16_t colour[4] = {lcd_off_colour, lcd_on_colour, lcd_on_colour, lcd_on_colour};
    bool locked = SDL_MUSTLOCK(s) && SDL_LockSurface(s) == 0;
    if (SDL_MUSTLOCK(s) && !locked) return;
    auto* base = static_cast<uint8_t*>(s->pixels);
    const uint8_t* p = lcd_plane;
    for (int y = 0; y < LCD_HEIGHT; y++) {
        auto* row = reinterpret_cast<uint16_t*>(base + (y0 + y) * s->pitch) + x0;
        for (int x = 0; x < LCD_WIDTH; x++) row[x] = colour[p[x] & 3];
        p += LCD_WIDTH;
    }
    if (locked) SDL_UnlockSurface(s);
}

void lcd_plane_to_surface() { plane_to_pixels(lcd_surface, 0, 0); }

static void stretch_to_screen(int x, int y, int w, int h) {
    SDL_Rect src{0, 0, LCD_WIDTH, LCD_HEIGHT};
    SDL_Rect dst{static_cast<Sint16>(x), static_cast<Sint16>(y), static_cast<Uint16>(w),
                 static_cast<Uint16>(h)};
    SDL_SoftStretch(lcd_surface, &src, screen_surface, &dst);
}

static void draw_lcd() {
    switch (settings.ti92_render_mode) {
        case 0:  // "normal": 1:1, centred
            fill_screen(lcd_off_colour);
            plane_to_pixels(screen_surface, 40, 56);
            break;
        case 1:  // "width": full width, aspect kept
            lcd_plane_to_surface();
            fill_screen(lcd_off_colour);
            stretch_to_screen(0, 35, 320, 170);
            break;
        case 2:  // "x125": one and a quarter times
            lcd_plane_to_surface();
            fill_screen(lcd_off_colour);
            stretch_to_screen(10, 40, 300, 160);
            break;
        case 3:  // "max": the whole screen
            lcd_plane_to_surface();
            stretch_to_screen(0, 0, 320, 240);
            break;
        default:  // an unknown mode leaves the screen as it was
            break;
    }
}

void lcd_frame() {
    if (!lcd_start || !plane_words) return;
    sample();
    if (++sample_counter < LCD_SAMPLES_PER_FRAME) return;

    if (settings.skip_countdown > 0) {
        if (settings.psp_skip_max_frame != 0) settings.skip_countdown--;
    } else {
        settings.skip_countdown = settings.psp_skip_max_frame;
        draw_lcd();
        if (osk_active()) {
            // Puts the keyboard's top-left corner at (85, 35).
            place_keyboard(-85, -55);
            draw_keyboard(1);
        }
        if (settings.ti92_view_fps) {
            char text[16];
            std::snprintf(text, sizeof text, "%3d", settings.fps_value);
            draw_text_bg(0, 0, text, 0, lcd_off_colour);
        }
        flip_screen();
        lcd_frames_drawn++;
        if (screenshot_countdown != 0 && --screenshot_countdown == 0) screenshot_save();
    }
    if (settings.ti92_view_fps) fps_count();
    lcd_frames_total++;
    sample_counter = 0;
}

void lcd_clear_screen() {
    for (int i = 0; i < 2; i++) {
        fill_screen(lcd_off_colour);
        flip_screen();
    }
}

void fps_count() {
    fps_tally++;
    uint32_t now = platform_ticks_ms();
    // "Later than" as a signed difference, so the test survives the wrap of
    // the millisecond count.
    if (static_cast<int32_t>(now - fps_next_ms) > 0) {
        fps_next_ms = now + 1000;
        settings.fps_value = static_cast<int>(fps_tally);
        fps_tally = 0;
    }
}
