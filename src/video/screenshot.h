// PNG copies of the 320x240 screen as last shown.
#pragma once
#include <cstdint>
#include <vector>

struct SDL_Surface;

// Writes "<base_dir>/scr/screenshot_<n>.png" for the current counter and
// advances the counter (0..9, then 0 again).
void screenshot_save();
// Writes the screen surface to path as 320x240 8-bit RGB. 0 when the whole
// file was written and closed, 1 when it could not be created, libpng
// failed or closing it failed.
int png_write_screen(const char* path);

// The top-left w x h pixels of a 16-bit surface as an 8-bit RGB PNG in
// `out`, each channel moved to the top of its byte; false when the surface
// is not such a one or libpng fails.
bool png_encode_surface(const SDL_Surface* s, int w, int h, std::vector<uint8_t>& out);
