/*
 * Menus record each label's rectangle while drawing and test the pointer against it afterwards, so
 * an item must be drawn before it can be hit.
 */
#include <cstring>

#include "input/pad.h"
#include "ui/menu.h"

void set_item_box(MenuItem* item, int x, int y, int h) {
    item->x0 = x;
    item->y0 = y + 1;
    // "Exit" at x = 10 ends at 10 + 12 + 6 * 4 = 46.
    item->x1 = x + 12 + 6 * static_cast<int>(std::strlen(item->label));
    item->y1 = y + h - 2;
}

int item_hit(const MenuItem* item, const PadState* pad) {
    const int px = pad->pointer_x, py = pad->pointer_y;
    if (px < item->x0 || px > item->x1 || py < item->y0 || py > item->y1) return 0;
    // The midpoint itself counts as left: from 10 to 46, 28 gives -1 and 29 gives 1.
    return px > (item->x0 + item->x1) / 2 ? 1 : -1;
}

int first_item_hit(const MenuItem* items, int count, const PadState* pad, int* side) {
    for (int i = 0; i < count; i++) {
        *side = item_hit(&items[i], pad);
        if (*side != 0) return i;
    }
    return -1;
}

void pad_text(char* buffer, size_t n) {
    size_t len = std::strlen(buffer);
    for (; len < n; ++len) buffer[len] = ' ';
    // Written even when nothing was padded, so the buffer needs room for n + 1 bytes.
    buffer[n] = '\0';
}
