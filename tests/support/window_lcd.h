// The LCD read back from a picture of the program's window, as the default
// "max" mode shows it: 240x128 stretched onto the 320x240 screen, scaled by
// a whole factor.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <vector>

// One byte per LCD pixel, row by row, nonzero where the pixel is dark. In
// the "max" mode three source columns a, b, c become a, a, b, c, and screen
// row y shows source row (y * step) >> 16; each LCD pixel is read at the
// centre of the first window pixel that shows it.
std::vector<uint8_t> lcd_from_window(SDL_Surface* shot, int scale);
