// What the on-screen keyboard offers: six pages of a 3x3 grid of cells, each
// cell holding four character codes, and the skin pictures of each page.
#pragma once
#include <cstdint>

constexpr int OSK_PAGES = 6;
constexpr int OSK_GRID = 3;

// The four places of a character in a cell, in the order of the face
// buttons that pick them: Y top, A left, X bottom, B right.
enum OskPlace { OSK_TOP, OSK_LEFT, OSK_BOTTOM, OSK_RIGHT, OSK_PLACES };

struct OskCell {
    uint8_t code[OSK_PLACES];  // character codes, indexed by OskPlace
};

// [page][row 0-2, top to bottom][column 0-2, left to right]. Codes are the
// calculator's character codes: printable ASCII for the characters, 32 for
// space, 128 and up for the named keys.
extern const OskCell osk_layout[OSK_PAGES][OSK_GRID][OSK_GRID];

// File-name stem of each page's pictures in a skin directory: the base
// picture is stem + ".png", the translucent one stem + "_t.png", the
// highlighted cells stem + "_s.png". Page 5 repeats page 0.
extern const char* const osk_page_picture[OSK_PAGES];

// A short legible label for a code, in the 6x10 font's Latin-1 codes and
// symbols, for drawing the skins: at most 6 glyphs, and short enough that a
// cell's left and right labels together take at most 7, so the two never
// meet in the middle of a 50-pixel cell. Null for a code that has none.
const char* osk_label(int code);
