// Keyboard skins for the tests: flat pictures whose every part has its own
// colour, so a test can tell which picture, and which square of it, the
// keyboard drew where.
#pragma once
#include <cstdint>
#include <string>

struct SkinColour {
    uint8_t r, g, b;
};

// Picture number n (the N of keysN) of a page.
int page_picture_number(int page);

// Base picture n: opaque, all one colour.
SkinColour base_colour(int n);
// Translucent picture n: its left half (x < 75) opaque in this colour, its
// right half fully transparent.
SkinColour translucent_colour(int n);
// Square (col, row) of selection picture n: opaque, all one colour.
SkinColour square_colour(int n, int col, int row);

// Writes ./graphics/<name>/ under `root` with the 15 pictures, leaving out
// the one named `omit` (e.g. "keys5_s.png") if given; false on failure.
bool write_flat_skin(const std::string& root, const std::string& name, const char* omit = nullptr);

// A w x h picture of RGBA bytes, row after row, as a PNG file.
bool write_rgba_png(const std::string& path, int w, int h, const uint8_t* rgba);
