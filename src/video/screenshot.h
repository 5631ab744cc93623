#pragma once

void screenshot_save();
int png_write_screen(const char* path);
