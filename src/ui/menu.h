// The main menu, and the item record and helpers every menu shares.
#pragma once
#include <cstddef>

struct PadState;
struct SlotInfo;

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
// The first of `count` items the pointer is on, or -1; `side` gets its
// item_hit result.
int first_item_hit(const MenuItem* items, int count, const PadState* pad, int* side);
// Fills the string out with blanks to exactly n characters (longer strings
// are cut), so a shorter value drawn over a longer one wipes it.
void pad_text(char* buffer, size_t n);

constexpr int MAIN_MENU_ITEMS = 13;
constexpr int SLOT_COUNT = 5;
enum MainMenuItem {
    ITEM_SCREENSHOT, ITEM_LOAD_SLOT, ITEM_SAVE_SLOT, ITEM_DELETE_SLOT, ITEM_HELP,
    ITEM_LOAD_PROGRAM, ITEM_COMMENTS, ITEM_SETTINGS, ITEM_KEYBOARD, ITEM_RESET,
    ITEM_HARD_RESET, ITEM_BACK, ITEM_EXIT,
};
extern MenuItem main_menu_items[MAIN_MENU_ITEMS];
// The selected item and save slot; they persist across openings, so the
// menu reopens where it was left.
extern int menu_selection;
extern int slot_selection;

// Runs the menu until an action returns to the calculator (result 1). Does
// not return when the user leaves the program.
int main_menu();
// Every screen as at start-up: the main menu on "Load Program" and slot 0,
// and the settings menu, keyboard menu, browser and help viewer reset.
void ui_reset();
// The whole menu into the back buffer, not flipped.
void draw_main_menu();
// The exit confirmation; returns only when the program goes on.
void exit_dialog();
// The slot's line beside the slot items, padded to 32 characters:
// "- empty", or its time as "- dd/mm hh:mm:ss" in local time.
void slot_line(const SlotInfo* slot, char (&out)[33]);
