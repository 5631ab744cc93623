// PNG copies of the 320x240 screen as last shown.
#pragma once

// Writes "<base_dir>/scr/screenshot_<n>.png" for the current counter and
// advances the counter (0..9, then 0 again).
void screenshot_save();
// Writes the screen surface to path as 320x240 8-bit RGB. 0 when the whole
// file was written and closed, 1 when it could not be created, libpng
// failed or closing it failed.
int png_write_screen(const char* path);
