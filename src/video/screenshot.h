// PNG copies of the 320x240 screen as last shown.
#pragma once
#include <cstdint>
#include <vector>

struct SDL_Surface;

// Writes "<base_dir>/scr/screenshot_<n>.png" for the current counter and
// advances the counter (0..9, then 0 again).
void screenshot_save();
// Writes the screen surface to path as 320x240 8-bit RGB, replacing the
// file only once the whole picture is written. 0 on success; 1 when there
// is no 16-bit screen, libpng failed or the file could not be written,
// which is then named with its reason on the standard output (the file
// that was there stays as it was).
int png_write_screen(const char* path);

// The top-left w x h pixels of a 16-bit surface as an 8-bit RGB PNG in
// `out`, each channel moved to the top of its byte; false when the surface
// is not such a one or libpng fails.
bool png_encode_surface(const SDL_Surface* s, int w, int h, std::vector<uint8_t>& out);
