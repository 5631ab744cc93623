/* The screen as a grid of characters, drawn into the LCD image a whole
   row at a time: a row's cells are packed four at a time (24 pixels, three
   bytes) from the font's rows, so that drawing a row costs a few thousand
   instructions and the entry line follows a key within a frame. */
#include "system.h"
#include "font.h"

extern u8 __lcd_image[];

u8 screen_text[SCREEN_ROWS][SCREEN_STRIDE];
u8 screen_inv[SCREEN_ROWS][SCREEN_STRIDE];
static u16 dirty_rows;
static u16 picture_rows;  /* rows whose pixels a picture owns: never drawn */
int screen_cursor = -1;
static void build_glyphs(void);
static u8 small_index[256];

void screen_init(void) {
    unsigned i;
    /* The LCD shows the blank image at once, while the tables are built. */
    memset(__lcd_image, 0, SCREEN_H * (SCREEN_W / 8));
    REG_LCD_HI = (u8)(((u32)__lcd_image >> 3) >> 8);
    REG_LCD_LO = (u8)((u32)__lcd_image >> 3);
    for (i = 0; i < 256; i++) small_index[i] = 0;  /* glyph 0 is the blank */
    for (i = 0; font_small_chars[i]; i++) small_index[(u8)font_small_chars[i]] = (u8)i;
    build_glyphs();
    for (i = 0; i < SCREEN_ROWS; i++) screen_clear_row((int)i);
    screen_flush();
}

void screen_dirty(int row) { dirty_rows |= (u16)(1u << row); }

void screen_picture_rows(unsigned rows) { picture_rows = (u16)rows; }

void screen_clear_row(int row) {
    memset(screen_text[row], ' ', STATUS_COLS);
    memset(screen_inv[row], 0, STATUS_COLS);
    screen_dirty(row);
}

void screen_put(int row, int col, const char *s, int n, int inverse) {
    int limit = row == STATUS_ROW || row == MENU_ROW ? STATUS_COLS : TEXT_COLS;
    for (; n > 0 && col < limit; n--, col++, s++) {
        if (col < 0) continue;
        screen_text[row][col] = (u8)*s;
        screen_inv[row][col] = (u8)inverse;
    }
    screen_dirty(row);
}

void screen_box(int top, int left, int width, int rows) {
    char edge[TEXT_COLS];
    int r;
    memset(edge, CH_BOX_H, width);
    edge[0] = (char)CH_BOX_TL;
    edge[width - 1] = (char)CH_BOX_TR;
    screen_put(top, left, edge, width, 0);
    memset(edge + 1, ' ', width - 2);
    edge[0] = (char)CH_BOX_V;
    edge[width - 1] = (char)CH_BOX_V;
    for (r = 1; r < rows - 1; r++) screen_put(top + r, left, edge, width, 0);
    memset(edge, CH_BOX_H, width);
    edge[0] = (char)CH_BOX_BL;
    edge[width - 1] = (char)CH_BOX_BR;
    screen_put(top + rows - 1, left, edge, width, 0);
}

/* The large font's inverse, built at start. */
static u8 inverse_glyphs[FONT_LARGE_LAST - FONT_LARGE_FIRST + 1][FONT_LARGE_H];

static void build_glyphs(void) {
    const u8 *p = &font_large[0][0];
    u8 *q = &inverse_glyphs[0][0];
    unsigned n = sizeof inverse_glyphs;
    while (n--) *q++ = (u8)(*p++ ^ 0x3F);
}

static const u8 *glyph_of(u8 ch, u8 inverse) {
    if (ch < FONT_LARGE_FIRST || ch > FONT_LARGE_LAST) ch = '?';
    return inverse ? inverse_glyphs[ch - FONT_LARGE_FIRST] : font_large[ch - FONT_LARGE_FIRST];
}

/* Two small cells make one LCD byte: the status line and the menu bar,
   each with its rule below. */
static void draw_small(int row) {
    const u8 *glyph[STATUS_COLS];
    u8 mask[STATUS_COLS];
    u8 *out = __lcd_image + (unsigned)row * (ROW_PIXELS * (SCREEN_W / 8));
    const u8 *text = screen_text[row];
    const u8 *inv = screen_inv[row];
    int y, c;
    for (c = 0; c < STATUS_COLS; c++) {
        glyph[c] = font_small[small_index[text[c]]];
        mask[c] = inv[c] ? 0x0F : 0;
    }
    memset(out, 0, SCREEN_W / 8);
    for (y = 0; y < FONT_SMALL_H; y++) {
        u8 *p = out + (STATUS_TOP + y) * (SCREEN_W / 8);
        for (c = 0; c < STATUS_COLS; c += 2)
            *p++ = (u8)((glyph[c][y] ^ mask[c]) << 4 | (glyph[c + 1][y] ^ mask[c + 1]));
    }
    memset(out + (ROW_PIXELS - 1) * (SCREEN_W / 8), 0xFF, SCREEN_W / 8);
}

/* Cells go in pairs of twelve pixels: two pairs make three LCD bytes. */
static void draw_row(int row) {
    const u8 *glyph[TEXT_COLS];
    const u8 *text = screen_text[row], *inv = screen_inv[row];
    u8 *out = __lcd_image + (unsigned)row * (ROW_PIXELS * (SCREEN_W / 8));
    int c, y, blank = 1;
    for (c = 0; c < TEXT_COLS && blank; c++) blank = text[c] == ' ' && !inv[c];
    if (blank) {
        memset(out, 0, ROW_PIXELS * (SCREEN_W / 8));
    } else {
        for (c = 0; c < TEXT_COLS; c++) glyph[c] = glyph_of(text[c], inv[c]);
        for (c = 0; c < TEXT_COLS; c += 4) {
            const u8 *a = glyph[c], *b = glyph[c + 1], *d = glyph[c + 2], *e = glyph[c + 3];
            u8 *o = out + (c >> 2) * 3;
            for (y = 0; y < ROW_PIXELS; y++, o += SCREEN_W / 8) {
                u16 hi = (u16)(a[y] << 6 | b[y]);
                u16 lo = (u16)(d[y] << 6 | e[y]);
                o[0] = (u8)(hi >> 4);
                o[1] = (u8)(hi << 4 | lo >> 8);
                o[2] = (u8)lo;
            }
        }
    }
    if (row == HISTORY_LAST) memset(out + (ROW_PIXELS - 1) * (SCREEN_W / 8), 0xFF, SCREEN_W / 8);
    if (row == ENTRY_ROW && screen_cursor >= 0) {
        /* The cursor underlines its cell in the spacing row, so that the
           character above it stays as it is while the cursor blinks. */
        u8 *p = out + (ROW_PIXELS - 1) * (SCREEN_W / 8);
        int x;
        for (x = screen_cursor * FONT_LARGE_W; x < screen_cursor * FONT_LARGE_W + FONT_LARGE_W - 1; x++)
            p[x >> 3] |= (u8)(0x80 >> (x & 7));
    }
}

void screen_flush(void) {
    int row;
    u16 rows = (u16)(dirty_rows & ~picture_rows);
    dirty_rows = 0;
    for (row = 0; row < SCREEN_ROWS; row++, rows >>= 1) {
        if (!(rows & 1)) continue;
        if (row == STATUS_ROW || row == MENU_ROW) draw_small(row);
        else draw_row(row);
    }
}
