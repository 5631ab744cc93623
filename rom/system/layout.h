/* Where the system puts its text on the 240x128 LCD, shared with
   lcd-text, which reads it back. The screen is 16 rows of 8 pixels.
   Row 0 is the status line: small-font cells in pixel rows 1-6, a rule in
   pixel row 7. Row 1 is the menu bar of the screen's F keys, small-font
   cells in pixel rows 9-14 and a rule in pixel row 15. Rows 2-14 show the
   screen's own lines (the home screen's history and the boxes drawn over
   it), row 15 the entry line, all in the large font; a rule runs along
   pixel row 119, the large font's spacing row of row 14. The graph draws
   its picture over rows 2-14 and leaves that rule. */
#ifndef SYSTEM_LAYOUT_H
#define SYSTEM_LAYOUT_H

enum {
    SCREEN_W = 240,
    SCREEN_H = 128,
    SCREEN_ROWS = 16,
    ROW_PIXELS = 8,
    TEXT_COLS = 40,          /* large-font cells of a row */
    STATUS_COLS = 60,        /* small-font cells of the status line and the menu bar */
    STATUS_ROW = 0,
    STATUS_TOP = 1,          /* first pixel row of the status line's cells */
    MENU_ROW = 1,
    HISTORY_FIRST = 2,
    HISTORY_LAST = 14,
    ENTRY_ROW = 15
};

#endif
