// The main menu, and the item record and helpers every menu shares.
#pragma once
#include <cstddef>

struct PadState;

// One entry of a menu: its label and the pointer rectangle (inclusive)
// recorded each time it is drawn.
struct MenuItem {
    const char* label;
    int x0, y0, x1, y1;
};

// Records the rectangle of a label drawn at (x, y) in a row of height h.
void set_item_box(MenuItem* item, int x, int y, int h);
// 0 when the pointer is outside the item; inside, 1 on its right half and
// -1 on its left half (so a tap can step a value either way).
int item_hit(const MenuItem* item, const PadState* pad);
// Fills the string out with blanks to exactly n characters (longer strings
// are cut), so a shorter value drawn over a longer one wipes it.
void pad_text(char* buffer, size_t n);

int main_menu();
