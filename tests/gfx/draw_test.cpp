// Drawing primitives and text, checked on the screen's pixels.
#include <string>
#include <vector>

#include "support/screen_fixture.h"

namespace {

// One glyph expected on the screen: the pixel of its cell's top left corner and its character
// code. The code is an int, so Latin-1 codes such as 0xE9 stay positive.
struct Placed {
    int x, y, code;
};

// What the screen must hold after glyphs were drawn over `base` in `fg`:
// lit pixels fg, unlit pixels `clear(x, y, old)`.
template <typename Clear>
std::vector<uint16_t> expected_screen(std::vector<uint16_t> base, const std::vector<Placed>& glyphs, uint16_t fg,
                                      Clear clear) {
    // `base` comes in by value, so the caller's snapshot stays as it was. Glyphs are laid down in
    // order, and where two cells overlap the later one works on what the earlier one left.
    for (const Placed& g : glyphs)
        for (int r = 0; r < 10; r++)
            for (int k = 0; k < 6; k++) {
                // The right and bottom edges are the ones cut here. A negative position would give
                // a wrong index, so glyphs passed in must start at x >= 0 and y >= 0; cutting at
                // the left and top is checked separately, without this helper.
                if (g.y + r >= 240 || g.x + k >= 320) continue;  // cut at the screen's edge
                uint16_t& px = base[static_cast<size_t>((g.y + r) * 320 + g.x + k)];
                px = ScreenTest::glyph_bit(g.code, r, k) ? fg : clear(g.x + k, g.y + r, px);
            }
    return base;
}
// The `clear` for calls that paint lit pixels and leave the rest of the cell as it was.
uint16_t keep(int, int, uint16_t old) { return old; }

// Where the mismatch is, rather than a 76800-element dump.
::testing::AssertionResult same_screen(const std::vector<uint16_t>& want, const std::vector<uint16_t>& got) {
    // Pixels are stored row by row, 320 to a row, so index 16050 is reported as (50, 50). The loop
    // runs over `want`, so `got` must be at least as long.
    for (size_t i = 0; i < want.size(); i++)
        if (want[i] != got[i])
            return ::testing::AssertionFailure() << "first difference at (" << i % 320 << ", " << i / 320
                                                 << "): want " << want[i] << ", got " << got[i];
    return ::testing::AssertionSuccess();
}

// A string whose neighbouring characters all differ, so a glyph drawn in
// the wrong cell shows.
std::string distinct_text(int n) {
    std::string s;
    // Codes stay within 0x21 to 0x7E, so there is no blank, which would draw nothing and hide a
    // misplaced glyph. As 7 and 94 share no factor, the first 94 characters all differ: i = 13
    // gives 0x7C, i = 14 wraps round to 0x25.
    for (int i = 0; i < n; i++) s += static_cast<char>(0x21 + (i * 7) % 94);
    return s;
}

}  // namespace

// --- no picture shown yet ----------------------------------------------------

// As at start-up, and after the reset even when a picture was shown before.
TEST_F(ScreenTest, WithoutBackgroundTextPaintsClearPixelsBlackAndRestoreFillsBlack) {
    for (bool after_reset : {false, true}) {
        SCOPED_TRACE(after_reset ? "after the reset" : "at start-up");
        if (after_reset) {
            show_patterned_menu();
            // The surface pointer is kept across the reset and put back, because the drawing and
            // the pixel reads below need the fixture's screen.
            SDL_Surface* screen = screen_surface;
            gfx_reset();
            EXPECT_EQ(menu_picture, nullptr);
            screen_surface = screen;
        }
        // Grey tells the three outcomes apart: untouched pixels stay grey, cleared ones turn black
        // and lit ones cyan. Filling the screen again also wipes what the first pass drew.
        const uint16_t grey = map_rgb(100, 100, 100), fg = map_rgb(0, 255, 255);
        fill_screen(grey);
        std::vector<uint16_t> before = snapshot();
        draw_text_on_background(30, 40, "Hi", fg);
        auto want = expected_screen(before, {{30, 40, 'H'}, {36, 40, 'i'}}, fg, [](int, int, uint16_t) {
            return uint16_t{0};
        });
        EXPECT_TRUE(same_screen(want, snapshot()));

        restore_rect(100, 100, 4, 2);
        // Width and height count inclusively, so 4 by 2 from (100, 100) covers 5 columns and 3
        // rows. The loop looks one pixel further on each side to catch a fill that is too large.
        for (int y = 99; y <= 103; y++)
            for (int x = 99; x <= 105; x++) {
                bool inside = x >= 100 && x <= 104 && y >= 100 && y <= 102;
                EXPECT_EQ(pixel(x, y), inside ? 0 : grey) << x << "," << y;
            }
    }
}

// --- rectangles ---------------------------------------------------------------

struct RectCase {
    const char* name;
    int x, y, w, h;
    int x0, y0, x1, y1;  // the pixels that must change, inclusive; x0 > x1 for none
};
// GoogleTest finds this overload through the argument's namespace and prints the case's name
// instead of its raw bytes, so it has to stay in the same namespace as the struct.
void PrintTo(const RectCase& c, std::ostream* os) { *os << c.name; }
class FillRectTest : public ScreenTest, public ::testing::WithParamInterface<RectCase> {};

TEST_P(FillRectTest, SetsExactlyTheInclusiveRectangle) {
    const RectCase& c = GetParam();
    const uint16_t colour = map_rgb(255, 0, 0);
    fill_rect(c.x, c.y, c.w, c.h, colour);
    // Counts the on-screen pixels of the expected rectangle, not the pixels found changed; the
    // comparison with the screen is the assertion in the loop. That one is an ASSERT, so a wrong
    // fill stops at its first bad pixel rather than reporting thousands.
    int changed = 0;
    for (int y = 0; y < 240; y++)
        for (int x = 0; x < 320; x++) {
            bool inside = x >= c.x0 && x <= c.x1 && y >= c.y0 && y <= c.y1;
            ASSERT_EQ(pixel(x, y), inside ? colour : 0) << "at " << x << "," << y;
            changed += inside;
        }
    // Checks the case's own numbers: 5,7 to 8,9 must give 4 * 3 = 12. An expected rectangle
    // reaching past the screen would count fewer pixels than its area and fail here.
    EXPECT_EQ(changed, c.x0 > c.x1 ? 0 : (c.x1 - c.x0 + 1) * (c.y1 - c.y0 + 1));
}

// The last pixel is x + w, y + h, cut to the screen: from -5 with width 7 the columns run to 2, of
// which 0 to 2 are visible. Rectangles that draw nothing use 1, 0, 0, 0, so that x0 > x1 matches
// no pixel.
INSTANTIATE_TEST_SUITE_P(
    Cases, FillRectTest,
    ::testing::Values(RectCase{"ZeroWidthIsOneColumn", 10, 20, 0, 10, 10, 20, 10, 30},
                      RectCase{"WidthAndHeightBothInclusive", 5, 7, 3, 2, 5, 7, 8, 9},
                      RectCase{"WholeScreen", 0, 0, 319, 239, 0, 0, 319, 239},
                      RectCase{"NegativeWidthDrawsNothing", 10, 10, -1, 5, 1, 0, 0, 0},
                      RectCase{"NegativeHeightDrawsNothing", 10, 10, 5, -1, 1, 0, 0, 0},
                      RectCase{"CutAtTheScreenEdge", 300, 230, 40, 40, 300, 230, 319, 239},
                      RectCase{"WhollyOffScreenDrawsNothing", 330, 10, 5, 5, 1, 0, 0, 0},
                      RectCase{"StartingLeftOfTheScreen", -5, -5, 7, 6, 0, 0, 2, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// --- glyphs -------------------------------------------------------------------

struct GlyphFlags {
    int draw_fg, draw_bg;
};
void PrintTo(const GlyphFlags& f, std::ostream* os) { *os << "fg " << f.draw_fg << " bg " << f.draw_bg; }
class DrawGlyphTest : public ScreenTest, public ::testing::WithParamInterface<GlyphFlags> {};

// The two flags work independently: a lit pixel changes if `draw_fg` is set, an unlit one if
// `draw_bg` is. With both at 0 the screen must stay exactly as it was.
TEST_P(DrawGlyphTest, DrawFlagsChooseWhichPixelsChange) {
    const GlyphFlags f = GetParam();
    const uint16_t old = map_rgb(40, 40, 40), fg = map_rgb(255, 255, 0), bg = map_rgb(0, 0, 255);
    fill_screen(old);
    auto before = snapshot();
    draw_glyph(50, 60, fg, bg, 'W', f.draw_fg, f.draw_bg);
    std::vector<uint16_t> want = before;
    for (int r = 0; r < 10; r++)
        for (int k = 0; k < 6; k++) {
            bool set = glyph_bit('W', r, k);
            uint16_t& px = want[static_cast<size_t>((60 + r) * 320 + 50 + k)];
            if (set && f.draw_fg) px = fg;
            if (!set && f.draw_bg) px = bg;
        }
    EXPECT_TRUE(same_screen(want, snapshot()));
}
INSTANTIATE_TEST_SUITE_P(AllFlagPairs, DrawGlyphTest,
                         ::testing::Values(GlyphFlags{1, 1}, GlyphFlags{1, 0}, GlyphFlags{0, 1}, GlyphFlags{0, 0}));

TEST_F(ScreenTest, GlyphsAtTheScreenEdgeAreCut) {
    // Cut glyphs may not write past the pixel buffer (the sanitizer build
    // catches that); what is on screen is the visible part.
    const uint16_t fg = map_rgb(255, 255, 255);
    // With both flags set and one colour for both, the whole 6 by 10 cell is solid, so the visible
    // part is a plain rectangle whatever the letter's shape. Here it is columns 317 to 319 and
    // rows 235 to 239.
    draw_glyph(317, 235, fg, fg, 'M', 1, 1);
    // Three columns and four rows fall off the screen, which leaves columns 0 to 2 and rows 0 to
    // 5.
    draw_glyph(-3, -4, fg, fg, 'M', 1, 1);
    for (int y = 235; y < 240; y++)
        for (int x = 317; x < 320; x++) EXPECT_EQ(pixel(x, y), fg);
    for (int y = 0; y < 6; y++)
        for (int x = 0; x < 3; x++) EXPECT_EQ(pixel(x, y), fg);
    // The pixels just beside each cell stay black, so a cut glyph is neither shifted nor widened.
    EXPECT_EQ(pixel(316, 235), 0);
    EXPECT_EQ(pixel(3, 0), 0);
}

// --- text layout --------------------------------------------------------------

struct Row {
    int count, x, y;
};
struct LayoutCase {
    const char* name;
    int x, y, length;
    std::vector<Row> rows;  // where the glyphs go, in order; the rest is not drawn
};
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }
class TextLayoutTest : public ScreenTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(TextLayoutTest, GlyphsWrapAtTheRightEdgeAndStopAtTheBottom) {
    const LayoutCase& c = GetParam();
    const std::string text = distinct_text(c.length);
    const uint16_t fg = map_rgb(255, 255, 255);
    std::vector<Placed> glyphs;
    size_t i = 0;
    // `i` runs on across the rows, so no character may be lost or repeated at a wrap. Characters
    // left after the last row are expected not to appear. The cast keeps codes from turning
    // negative where char is signed.
    for (const Row& r : c.rows)
        for (int n = 0; n < r.count; n++, i++) glyphs.push_back({r.x + 6 * n, r.y, static_cast<uint8_t>(text[i])});
    auto want = expected_screen(snapshot(), glyphs, fg, keep);
    draw_text(c.x, c.y, text.c_str(), fg);
    EXPECT_TRUE(same_screen(want, snapshot()));
}

// A row ends when the next 6-pixel cell would cross x = 320: 53 * 6 = 318 from the left edge, and
// 120 + 33 * 6 = 318 from x = 120. The next row starts 10 pixels lower at the text's own x, not at
// 0. A row at 230 ends on pixel row 239; from 231 the first glyph is still drawn, with its last
// row cut.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextLayoutTest,
    ::testing::Values(LayoutCase{"FiftyThreeFromTheLeftEdge", 0, 0, 60, {{53, 0, 0}, {7, 0, 10}}},
                      LayoutCase{"ThirtyThreeFromX120BackToTheMargin", 120, 0, 40, {{33, 120, 0}, {7, 120, 10}}},
                      LayoutCase{"StopsWhenTheNextRowWouldReach230", 0, 220, 60, {{53, 0, 220}}},
                      LayoutCase{"RowAt230IsTheLastWholeRow", 0, 230, 60, {{53, 0, 230}}},
                      LayoutCase{"FirstGlyphAlwaysDrawn", 0, 231, 2, {{1, 0, 231}}},
                      LayoutCase{"OneGlyphPerRowNearTheRightEdge", 312, 0, 3, {{1, 312, 0}, {1, 312, 10}, {1, 312, 20}}},
                      LayoutCase{"EmptyStringDrawsNothing", 0, 0, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- two-byte Latin-1 letters ---------------------------------------------------

struct PairCase {
    const char* name;
    int variant;  // 0 draw_text, 1 draw_text_bg, 2 draw_text_on_background
    const char* text;
    std::vector<int> glyphs;  // drawn left to right from x = 0
};
void PrintTo(const PairCase& c, std::ostream* os) { *os << c.name; }
class PairDecodingTest : public ScreenTest, public ::testing::WithParamInterface<PairCase> {};

TEST_P(PairDecodingTest, DrawsTheDecodedGlyphs) {
    const PairCase& c = GetParam();
    const uint16_t fg = map_rgb(0, 255, 0), bg = map_rgb(0, 0, 90);
    std::vector<Placed> placed;
    // A decoded pair takes a single cell, so in "x\xC3\xA9y" the final y belongs at x = 12.
    for (size_t i = 0; i < c.glyphs.size(); i++) placed.push_back({static_cast<int>(6 * i), 0, c.glyphs[i]});
    std::vector<uint16_t> want;
    switch (c.variant) {
        case 0:
            want = expected_screen(snapshot(), placed, fg, keep);
            draw_text(0, 0, c.text, fg);
            break;
        case 1:
            want = expected_screen(snapshot(), placed, fg, [bg](int, int, uint16_t) { return bg; });
            draw_text_bg(0, 0, c.text, fg, bg);
            break;
        default:
            // The picture has to be shown before the snapshot is taken, since showing it repaints
            // the screen that the expectation starts from.
            show_patterned_menu();
            want = expected_screen(snapshot(), placed, fg,
                                   [](int x, int y, uint16_t) { return picture_colour(menu_picture, x, y); });
            draw_text_on_background(0, 0, c.text, fg);
            break;
    }
    EXPECT_TRUE(same_screen(want, snapshot()));
}

// A pair is decoded by the two variants that also paint the cell's unlit pixels; plain `draw_text`
// draws one glyph per byte. A lead byte at the end of the string has just the terminator after it
// and is drawn as its own code.
INSTANTIATE_TEST_SUITE_P(
    Cases, PairDecodingTest,
    ::testing::Values(PairCase{"OnBackgroundC3A9IsEAcute", 2, "\xC3\xA9", {0xE9}},
                      PairCase{"OnBackgroundC2B0IsDegree", 2, "\xC2\xB0", {0xB0}},
                      PairCase{"WithBgDecodesToo", 1, "x\xC3\xA9y", {'x', 0xE9, 'y'}},
                      PairCase{"PlainTextDrawsBothBytes", 0, "\xC3\xA9", {0xC3, 0xA9}},
                      PairCase{"LoneTrailingLeadIsItself", 2, "A\xC3", {'A', 0xC3}},
                      PairCase{"LeadOtherThanC2C3IsNotAPair", 2, "\xC4\xA9", {0xC4, 0xA9}}),
    [](const auto& info) { return std::string(info.param.name); });

// The result 0 means "not a pair". After 0xC2 the second byte is the code itself; after 0xC3 it is
// the second byte with bit 0x40 set, as 0xA9 gives 0xE9. The second byte need not lie in 0x80 to
// 0xBF: 0xC3 with 0x41 still yields 0x41.
TEST(DecodeUtf8Pair, MapsTheTwoLatin1LeadsAndNothingElse) {
    struct {
        uint8_t lead, next;
        int code;
    } cases[] = {{0xC2, 0xB0, 0xB0}, {0xC2, 0xA0, 0xA0}, {0xC3, 0xA9, 0xE9}, {0xC3, 0x80, 0xC0},
                 {0xC3, 0xBF, 0xFF}, {0xC3, 0x41, 0x41}, {0xC4, 0x80, 0},    {0x41, 0x42, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(decode_utf8_pair(c.lead, c.next), c.code) << std::hex << int(c.lead) << " " << int(c.next);
}

// --- over the background ----------------------------------------------------------

TEST_F(ScreenTest, RedrawOverBackgroundLeavesNoTraceOfTheLongerOldText) {
    show_patterned_menu();
    const uint16_t fg = map_rgb(128, 128, 255);
    auto from_picture = [](int x, int y, uint16_t) { return picture_colour(menu_picture, x, y); };

    draw_text_on_background(20, 50, "WWWWWWWWWWWW", fg);
    // The blanks pad the new text to the length of the old one. Each blank's cell is all unlit
    // pixels, and painting those from the picture is what removes the old letters.
    draw_text_on_background(20, 50, "1.5         ", fg);
    // Built from the picture instead of a snapshot, so leftovers of the old text cannot slip into
    // the expectation.
    std::vector<uint16_t> background(320 * 240);
    for (int y = 0; y < 240; y++)
        for (int x = 0; x < 320; x++) background[static_cast<size_t>(y * 320 + x)] = picture_colour(menu_picture, x, y);
    auto want = expected_screen(background, {{20, 50, '1'}, {26, 50, '.'}, {32, 50, '5'}}, fg, from_picture);
    EXPECT_TRUE(same_screen(want, snapshot()));
}

TEST_F(ScreenTest, BackgroundCallsReadThePictureLastShown) {
    show_patterned_menu();
    // The global pointer is about to be overwritten, so a surface it already holds is freed first.
    // The new picture then gets the top bit flipped in one byte of each 3-byte pixel, so every
    // pixel differs from the menu's and reading the wrong picture shows.
    if (help_picture) SDL_FreeSurface(help_picture);
    help_picture = patterned_picture();
    // A different picture for help: its colours shifted.
    for (int i = 0; i < 320 * 240 * 3; i += 3) static_cast<uint8_t*>(help_picture->pixels)[i] ^= 0x80;
    show_help_background();
    for (int y : {0, 119, 239})
        for (int x : {0, 160, 319}) {
            EXPECT_EQ(background_rgb(x, y), picture_colour(help_picture, x, y));
            EXPECT_EQ(pixel(x, y), picture_colour(help_picture, x, y));
        }

    // A black square is painted first so that restored pixels stand out. The restore is inclusive
    // as well: 5 by 3 from (12, 14) brings back columns 12 to 17 and rows 14 to 17.
    fill_rect(10, 10, 20, 20, 0);
    restore_rect(12, 14, 5, 3);
    for (int y = 10; y <= 30; y++)
        for (int x = 10; x <= 30; x++) {
            bool restored = x >= 12 && x <= 17 && y >= 14 && y <= 17;
            EXPECT_EQ(pixel(x, y), restored ? picture_colour(help_picture, x, y) : 0) << x << "," << y;
        }
}

// --- colours ------------------------------------------------------------------------

TEST_F(ScreenTest, MapRgbMasksComponentsToEightBits) {
    // Only the low eight bits count: 0x1FF becomes 0xFF, 0x100 becomes 0 and 0x2AA becomes 0xAA.
    // Without the mask the extra bits could spill into a neighbouring component.
    EXPECT_EQ(map_rgb(0x1FF, 0x100, 0x2AA), map_rgb(0xFF, 0x00, 0xAA));
    EXPECT_EQ(map_rgb(255, 255, 255), SDL_MapRGB(screen_surface->format, 255, 255, 255));
}

TEST_F(ScreenTest, PaletteHoldsTheNamedColoursInScreenFormat) {
    build_palette();
    struct {
        int index;
        const char* name;
        int r, g, b;
    } spots[] = {{0, "white", 255, 255, 255}, {2, "dark blue", 0, 0, 85}, {8, "yellow", 255, 255, 85},
                 {15, "bright gray", 170, 170, 170}, {16, "image", 128, 128, 255}};
    // These fixed spots tie indices to names and colours. The loop after them compares `palette`
    // with its own source table, so by itself it would still pass if that table were reordered.
    for (const auto& s : spots) {
        EXPECT_STREQ(palette_rgb[s.index].name, s.name);
        EXPECT_EQ(palette[s.index], map_rgb(s.r, s.g, s.b)) << s.name;
    }
    for (int i = 0; i < PALETTE_SIZE; i++)
        EXPECT_EQ(palette[i], map_rgb(palette_rgb[i].r, palette_rgb[i].g, palette_rgb[i].b)) << i;
}
