// The 6x10 font's metrics and legibility.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "gfx/draw.h"

namespace {

// Ten bytes per glyph, one for each row from the top. The code must be 0 to 255; nothing checks
// it.
const uint8_t* glyph(int code) { return font_6x10 + code * 10; }
bool blank(int code) {
    for (int r = 0; r < 10; r++)
        if (glyph(code)[r]) return false;
    return true;
}
int top_row(int code) {
    for (int r = 0; r < 10; r++)
        if (glyph(code)[r]) return r;
    // A blank glyph gives -1, which fails the tests for an exact row as well as those for a lowest
    // one.
    return -1;
}
int bottom_row(int code) {
    for (int r = 9; r >= 0; r--)
        if (glyph(code)[r]) return r;
    return -1;
}
// The codes that must have a shape; the space and 0x7F to 0xA0 must be blank.
bool drawn(int code) { return (code >= 0x21 && code <= 0x7E) || code >= 0xA1; }

}  // namespace

// Bit 5 is the leftmost column and bit 0 the sixth. Keeping row 0 and the sixth column empty
// leaves a gap between neighbouring glyphs, as the cells are drawn without extra spacing.
TEST(Font, EveryCellKeepsItsSpacingAndOnlySixColumns) {
    for (int c = 0; c < 256; c++) {
        EXPECT_EQ(glyph(c)[0], 0) << "row 0 of glyph " << c;
        for (int r = 0; r < 10; r++) {
            EXPECT_EQ(glyph(c)[r] & 0xC0, 0) << "bits 6-7, glyph " << c << " row " << r;
            EXPECT_EQ(glyph(c)[r] & 0x01, 0) << "column 5, glyph " << c << " row " << r;
        }
    }
}

TEST(Font, PrintableLatin1IsDrawnAndTheRestBlank) {
    // Below 0x20 only the diamond is checked.
    for (int c = 0x20; c < 256; c++) EXPECT_EQ(blank(c), !drawn(c)) << "glyph " << c;
    EXPECT_FALSE(blank(0x01)) << "the diamond";
}

TEST(Font, NoTwoPrintableGlyphsLookTheSame) {
    for (int a = 0x21; a < 256; a++)
        for (int b = a + 1; b < 256; b++) {
            // Without this the blank codes from 0x7F to 0xA0 would all count as equal glyphs.
            if (!drawn(a) || !drawn(b)) continue;
            // The length is given because the rows contain zero bytes, beginning with row 0, where
            // a plain C string would end.
            EXPECT_NE(std::string(reinterpret_cast<const char*>(glyph(a)), 10),
                      std::string(reinterpret_cast<const char*>(glyph(b)), 10))
                << "glyphs " << a << " and " << b;
        }
}

TEST(Font, CapitalsAndDigitsStandOnTheBaselineWithinRowsOneToSeven) {
    // Q is not in the list, so this test does not fix its rows.
    std::string tall = "ABCDEFGHIJKLMNOPRSTUVWXYZ0123456789";
    for (char ch : tall) {
        EXPECT_EQ(top_row(ch), 1) << ch;
        EXPECT_EQ(bottom_row(ch), 7) << ch;
    }
    // Accented capitals fit their accent inside the same rows.
    for (int c = 0xC0; c <= 0xDD; c++) {
        if (c == 0xD7) continue;  // the multiplication sign
        EXPECT_GE(top_row(c), 1) << c;
        EXPECT_LE(bottom_row(c), c == 0xC7 ? 9 : 7) << c;  // C cedilla hangs below
    }
}

TEST(Font, LowerCaseSitsOnTheBaselineAndDescendersReachBelow) {
    for (char ch : std::string("acemnorsuvwxz")) {
        EXPECT_EQ(top_row(ch), 3) << ch;
        EXPECT_EQ(bottom_row(ch), 7) << ch;
    }
    // Only the ascender's height is checked here, not the bottom row.
    for (char ch : std::string("bdhkl")) EXPECT_EQ(top_row(ch), 1) << ch;
    for (char ch : std::string("gjpqy")) {
        EXPECT_EQ(bottom_row(ch), 9) << ch;
        EXPECT_NE(glyph(ch)[7], 0) << ch << " must touch the baseline";
    }
}

TEST(Font, AccentedLettersAreTheirBaseLetterWithAMarkAbove) {
    struct {
        int accented, base;
    } cases[] = {{0xE9, 'e'}, {0xE0, 'a'}, {0xF1, 'n'}, {0xEB, 'e'}, {0xFC, 'u'}, {0xFF, 'y'}, {0xE7, 'c'}};
    for (const auto& c : cases) {
        // Rows 3 to 7 hold the letter's body and must match the base exactly.
        for (int r = 3; r <= 7; r++) EXPECT_EQ(glyph(c.accented)[r], glyph(c.base)[r]) << c.accented << " row " << r;
        // The cedilla hangs below, so for 0xE7 rows 8 and 9 must differ from those of the c. The
        // other marks must light something in row 1 or 2.
        bool mark = c.accented == 0xE7 ? (glyph(c.accented)[8] | glyph(c.accented)[9]) != (glyph(c.base)[8] | glyph(c.base)[9])
                                       : (glyph(c.accented)[1] | glyph(c.accented)[2]) != 0;
        EXPECT_TRUE(mark) << c.accented;
    }
    // The different accents of one letter stay apart.
    for (int a = 0xE8; a <= 0xEB; a++)
        for (int b = a + 1; b <= 0xEB; b++) EXPECT_NE(glyph(a)[1] * 256 + glyph(a)[2], glyph(b)[1] * 256 + glyph(b)[2]);
}

TEST(Font, TheSelectedFontIsTheSixByTenTable) {
    select_text_font();
    // Stops here on null, since the lines below read through the pointer.
    ASSERT_NE(current_font, nullptr);
    EXPECT_EQ(current_font->width, 6);
    EXPECT_EQ(current_font->height, 10);
    // Compares addresses: the font must point at the table itself, not at a copy.
    EXPECT_EQ(current_font->glyphs, font_6x10);
}
