/* Where the system puts its text on the 240x128 LCD, shared with
   lcd-text, which reads it back. The screen is 16 rows of 8 pixels.
   Row 0 is the status line: small-font cells in pixel rows 1-6, a rule in
   pixel row 7. Rows 1-14 show the history (and the boxes drawn over it),
   row 15 the entry line, all in the large font; a rule runs along pixel
   row 119, the large font's spacing row of row 14. */
#ifndef SYSTEM_LAYOUT_H
#define SYSTEM_LAYOUT_H

enum {
    SCREEN_W = 240,
    SCREEN_H = 128,
    SCREEN_ROWS = 16,
    ROW_PIXELS = 8,
    TEXT_COLS = 40,          /* large-font cells of a row */
    STATUS_COLS = 60,        /* small-font cells of the status line */
    STATUS_ROW = 0,
    STATUS_TOP = 1,          /* first pixel row of the status line's cells */
    HISTORY_FIRST = 1,
    HISTORY_LAST = 14,
    ENTRY_ROW = 15
};

#endif
