/* The screen as a grid of characters, drawn into the LCD image a whole
   row at a time: a row's cells are packed four at a time (24 pixels, three
   bytes) from the font's rows, so that drawing a row costs a few thousand
   instructions and the entry line follows a key within a frame. */
#include "system.h"
#include "font.h"

extern u8 __lcd_image[];

u8 screen_text[SCREEN_ROWS][STATUS_COLS];
u8 screen_inv[SCREEN_ROWS][STATUS_COLS];
static u16 dirty_rows;
static u8 small_index[256];

void screen_init(void) {
    unsigned i;
    for (i = 0; i < 256; i++) small_index[i] = 0;  /* glyph 0 is the blank */
    for (i = 0; font_small_chars[i]; i++) small_index[(u8)font_small_chars[i]] = (u8)i;
    for (i = 0; i < SCREEN_ROWS; i++) screen_clear_row((int)i);
    REG_LCD_HI = (u8)(((u32)__lcd_image >> 3) >> 8);
    REG_LCD_LO = (u8)((u32)__lcd_image >> 3);
    screen_flush();
}

void screen_dirty(int row) { dirty_rows |= (u16)(1u << row); }

void screen_clear_row(int row) {
    memset(screen_text[row], ' ', STATUS_COLS);
    memset(screen_inv[row], 0, STATUS_COLS);
    screen_dirty(row);
}

void screen_put(int row, int col, const char *s, int n, int inverse) {
    int limit = row == STATUS_ROW ? STATUS_COLS : TEXT_COLS;
    for (; n > 0 && col < limit; n--, col++, s++) {
        if (col < 0) continue;
        screen_text[row][col] = (u8)*s;
        screen_inv[row][col] = (u8)inverse;
    }
    screen_dirty(row);
}

static const u8 *large_glyph(u8 ch) {
    if (ch < FONT_LARGE_FIRST || ch > FONT_LARGE_LAST) ch = '?';
    return font_large[ch - FONT_LARGE_FIRST];
}

static void draw_status(void) {
    u8 *out = __lcd_image;
    const u8 *text = screen_text[STATUS_ROW];
    const u8 *inv = screen_inv[STATUS_ROW];
    int y, c;
    memset(out, 0, SCREEN_W / 8);
    for (y = 0; y < FONT_SMALL_H; y++) {
        u8 *p = out + (STATUS_TOP + y) * (SCREEN_W / 8);
        for (c = 0; c < STATUS_COLS; c += 2) {
            u8 a = font_small[small_index[text[c]]][y];
            u8 b = font_small[small_index[text[c + 1]]][y];
            if (inv[c]) a ^= 0x0F;
            if (inv[c + 1]) b ^= 0x0F;
            *p++ = (u8)((a << 4) | b);
        }
    }
    memset(out + (ROW_PIXELS - 1) * (SCREEN_W / 8), 0xFF, SCREEN_W / 8);
}

static void draw_row(int row) {
    const u8 *glyph[TEXT_COLS];
    u8 mask[TEXT_COLS];
    u8 *out = __lcd_image + row * ROW_PIXELS * (SCREEN_W / 8);
    int c, y, blank = 1;
    for (c = 0; c < TEXT_COLS && blank; c++) blank = screen_text[row][c] == ' ' && !screen_inv[row][c];
    if (blank) {
        memset(out, 0, ROW_PIXELS * (SCREEN_W / 8));
        if (row == HISTORY_LAST) memset(out + (ROW_PIXELS - 1) * (SCREEN_W / 8), 0xFF, SCREEN_W / 8);
        return;
    }
    for (c = 0; c < TEXT_COLS; c++) {
        glyph[c] = large_glyph(screen_text[row][c]);
        mask[c] = screen_inv[row][c] ? 0x3F : 0;
    }
    for (y = 0; y < ROW_PIXELS; y++) {
        const u8 **g = glyph;
        const u8 *m = mask;
        for (c = 0; c < TEXT_COLS; c += 4, g += 4, m += 4) {
            u32 v = (u32)(g[0][y] ^ m[0]) << 18 | (u32)(g[1][y] ^ m[1]) << 12 |
                    (u32)(g[2][y] ^ m[2]) << 6 | (u32)(g[3][y] ^ m[3]);
            out[0] = (u8)(v >> 16);
            out[1] = (u8)(v >> 8);
            out[2] = (u8)v;
            out += 3;
        }
    }
    if (row == HISTORY_LAST) memset(out - SCREEN_W / 8, 0xFF, SCREEN_W / 8);
}

void screen_flush(void) {
    int row;
    u16 rows = dirty_rows;
    dirty_rows = 0;
    for (row = 0; row < SCREEN_ROWS; row++, rows >>= 1) {
        if (!(rows & 1)) continue;
        if (row == STATUS_ROW) draw_status();
        else draw_row(row);
    }
}
