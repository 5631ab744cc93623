/*
 * Undoes the window's stretch by sampling one window pixel for each LCD pixel and judging it by
 * brightness.
 */
#include "support/window_lcd.h"

#include <cstring>

std::vector<uint8_t> lcd_from_window(SDL_Surface* shot, int scale) {
    std::vector<uint8_t> plane(240 * 128);
    const uint32_t step = (128u << 16) / 240u;
    int first_row[128];
    // Counting down leaves the smallest y in place: rows 0 and 1 both show source row 0, and
    // first_row[0] ends as 0.
    for (int y = 239; y >= 0; y--) first_row[(y * step) >> 16] = y;
    for (int sy = 0; sy < 128; sy++)
        for (int sx = 0; sx < 240; sx++) {
            // Columns 3, 4 and 5 are read at 4, 6 and 7; 5 repeats 4.
            const int x = sx / 3 * 4 + (sx % 3 == 0 ? 0 : sx % 3 + 1);
            const int px = x * scale + scale / 2, py = first_row[sy] * scale + scale / 2;
            Uint32 v = 0;
            std::memcpy(&v, static_cast<uint8_t*>(shot->pixels) + py * shot->pitch + px * shot->format->BytesPerPixel,
                        shot->format->BytesPerPixel);
            Uint8 r, g, b;
            SDL_GetRGB(v, shot->format, &r, &g, &b);
            // Dark means the three channels average below 90.
            plane[static_cast<size_t>(sy * 240 + sx)] = (r + g + b) < 3 * 90;
        }
    return plane;
}
