// The item record every menu shares: its rectangle, the pointer's hit and
// half, and the blank padding of values drawn in place.
#include <gtest/gtest.h>

#include <cstring>

#include "input/pad.h"
#include "ui/menu.h"

namespace {

PadState at(int x, int y) {
    PadState p{};
    p.pointer_x = static_cast<uint16_t>(x);
    p.pointer_y = static_cast<uint16_t>(y);
    return p;
}

TEST(MenuItem, BoxCoversTheLabelAndHitTellsTheHalves) {
    MenuItem item{"Load Slot", 0, 0, 0, 0};
    set_item_box(&item, 10, 30, 10);
    EXPECT_EQ(item.x0, 10);
    EXPECT_EQ(item.y0, 31);
    EXPECT_EQ(item.x1, 76);  // 10 + 12 + 6 x 9
    EXPECT_EQ(item.y1, 38);
    struct Case {
        int x, y, hit;
    } cases[] = {
        {10, 31, -1}, {43, 35, -1},  // up to the middle, (10 + 76) / 2: left half
        {44, 35, 1},  {76, 38, 1},   // beyond it: right half
        {9, 35, 0},   {77, 35, 0},  {50, 30, 0}, {50, 39, 0},
        {0, 0, 0},  // where the pointer reads without contact
    };
    for (const Case& c : cases) {
        PadState p = at(c.x, c.y);
        EXPECT_EQ(item_hit(&item, &p), c.hit) << c.x << "," << c.y;
    }
}

TEST(MenuItem, FirstHitIsTheFirstItemUnderThePointer) {
    MenuItem items[3] = {{"Help", 0, 0, 0, 0}, {"Settings", 0, 0, 0, 0}, {"Exit", 0, 0, 0, 0}};
    set_item_box(&items[0], 10, 70, 10);
    set_item_box(&items[1], 10, 120, 10);
    set_item_box(&items[2], 10, 120, 10);  // overlaps item 1
    int side = 7;
    PadState p = at(60, 125);
    EXPECT_EQ(first_item_hit(items, 3, &p, &side), 1);
    EXPECT_EQ(side, 1);
    p = at(200, 125);
    EXPECT_EQ(first_item_hit(items, 3, &p, &side), -1);
    EXPECT_EQ(side, 0);
}

TEST(MenuItem, PadTextFillsWithBlanksOrCuts) {
    struct Case {
        const char* in;
        size_t n;
        const char* out;
    } cases[] = {{"ab", 4, "ab  "}, {"abcdef", 4, "abcd"}, {"", 3, "   "}, {"max", 0, ""}, {"yes", 3, "yes"}};
    for (const Case& c : cases) {
        char buffer[16];
        std::strcpy(buffer, c.in);
        pad_text(buffer, c.n);
        EXPECT_STREQ(buffer, c.out) << c.in;
    }
}

}  // namespace
