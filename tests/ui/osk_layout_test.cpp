// The on-screen keyboard's layout table and the labels the skins show.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

#include "input/keys.h"
#include "input/osk_layout.h"
#include "gfx/draw.h"

// Spot checks with the codes written as numbers. The full listing below finds its special keys by
// name in ti_keys, so a code that was wrong in both that table and the layout would agree there
// and only be noticed here.
TEST(OskLayout, CellsHoldTheCodesOfTheirPlaces) {
    struct {
        int page, row, col, place, code;
    } cases[] = {
        {0, 1, 0, OSK_BOTTOM, '('},  // LEFT held + X on page 0
        {0, 0, 0, OSK_TOP, '{'},     {0, 2, 2, OSK_BOTTOM, ']'}, {0, 1, 1, OSK_TOP, 183 /* ENTER1 */},
        {0, 1, 1, OSK_BOTTOM, 182 /* BACKSPACE */},              {0, 2, 1, OSK_LEFT, 192 /* F2 */},
        {1, 0, 0, OSK_LEFT, 128 /* (-) */},                      {1, 0, 2, OSK_RIGHT, 142 /* DERIVATE */},
        {1, 1, 1, OSK_RIGHT, '|'},   {1, 1, 2, OSK_BOTTOM, ' '}, {1, 2, 1, OSK_BOTTOM, 165 /* Y= */},
        {2, 0, 0, OSK_LEFT, 'a'},    {2, 2, 2, OSK_RIGHT, '\\'}, {3, 0, 0, OSK_LEFT, 'A'},
        {3, 2, 1, OSK_RIGHT, '"'},   {4, 0, 0, OSK_LEFT, 177 /* 2ND */},
        {4, 0, 2, OSK_TOP, 176 /* DIAMOND */},                   {4, 2, 2, OSK_BOTTOM, 184 /* ENTER2 */},
        {4, 1, 2, OSK_RIGHT, 175 /* ON */},                      {4, 1, 0, OSK_TOP, 199 /* HAND */},
    };
    for (const auto& c : cases)
        EXPECT_EQ(osk_layout[c.page][c.row][c.col].code[c.place], c.code)
            << "page " << c.page << " row " << c.row << " column " << c.col << " place " << c.place;
}

// The whole table against a listing of its own: per page, per row, the
// three cells as "top left bottom right", a printable character as itself,
// "space" for the blank, any other key by its name in the key table.
const char* const layout_listing[5][3][3] = {
    {{"{ F7 , 7", "COS F8 COS_INV 8", "} 0 . 9"},
     {"- F4 ( 4", "ENTER1 F5 BACKSPACE 5", "+ F6 ) 6"},
     {"/ F1 [ 1", "SIN F2 SIN_INV 2", "* F3 ] 3"}},
    {{"LN (-) EXP PI", "TAN POWER TAN_INV EE", "INTEGRAL < > DERIVATE"},
     {"INV_X ( SQUARE_ROOT )", "ENTER1 _ BACKSPACE |", "SUM INFO space BETA"},
     {"ANGLE INFINITE THETA ENVIRON", "= + Y= -", "ESCAPE * TRIANGLE /"}},
    {{"b a d c", "f e h g", "j i l k"},
     {"n m p o", "ENTER1 _ BACKSPACE |", "r q t s"},
     {"v u x w", "z y , \"", ": ; space \\"}},
    {{"B A D C", "F E H G", "J I L K"},
     {"N M P O", "ENTER1 _ BACKSPACE |", "R Q T S"},
     {"V U X W", "Z Y , \"", ": ; space \\"}},
    {{"ANS 2ND CAPS APPS", "CATALOG CHAR CUSTOM CLEAR", "DIAMOND DEL ESCAPE ENTRY"},
     {"HAND GRAPH HOME INS", "MATH KEY MODE MEM", "MOVE_CURSOR OFF QUIT ON"},
     {"SHIFT RCL TABLE STORE", "TBL_SET UNITS VAR_LINK .", "WINDOW ( ENTER2 )"}},
};

// Turns one word of the listing into a key code. A single character stands for itself, so "-" is
// 45, while "(-)" has three characters and is looked up by name, giving 128. The blank needs the
// word "space" because reading with >> skips white space. An unknown name records a failure and
// returns -1, so the remaining cells are still compared.
int listed_code(const std::string& token) {
    if (token == "space") return ' ';
    if (token.size() == 1) return static_cast<unsigned char>(token[0]);
    // Codes below 128 are left out because printable keys are listed by their character, not by
    // their name.
    for (const TiKeyInfo& k : ti_keys)
        if (k.code >= 128 && token == k.name) return k.code;
    ADD_FAILURE() << "no key named " << token;
    return -1;
}

TEST(OskLayout, EveryCellOfPagesZeroToFourIsAsListed) {
    // These names, like the four words in each listed cell, must follow the numeric order of the
    // place constants, because the loop below uses one index for both.
    const char* place_name[OSK_PLACES] = {"top", "left", "bottom", "right"};
    // Stops at the five pages the listing has. The sixth is compared with page 0 in the next test.
    for (int p = 0; p < 5; p++)
        for (int r = 0; r < OSK_GRID; r++)
            for (int c = 0; c < OSK_GRID; c++) {
                std::istringstream listed(layout_listing[p][r][c]);
                std::string token;
                for (int place = 0; place < OSK_PLACES; place++) {
                    // Ends the test if a cell has fewer than four words, since the previous token
                    // would otherwise be compared again with the next place.
                    ASSERT_TRUE(listed >> token);
                    EXPECT_EQ(osk_layout[p][r][c].code[place], listed_code(token))
                        << "page " << p << " row " << r << " column " << c << " " << place_name[place] << " ("
                        << token << ")";
                }
            }
}

TEST(OskLayout, PageFiveRepeatsPageZeroAndSharesItsPictures) {
    // The size is that of one page, so this compares every cell of page 5 with page 0 at once.
    EXPECT_EQ(std::memcmp(osk_layout[5], osk_layout[0], sizeof osk_layout[0]), 0);
    // The picture numbers do not follow the page numbers: page 1 shows keys4 and page 3 shows
    // keys2. A change to the page order has to be made in this list as well.
    const char* pictures[OSK_PAGES] = {"keys1", "keys4", "keys3", "keys2", "keys5", "keys1"};
    for (int p = 0; p < OSK_PAGES; p++) EXPECT_STREQ(osk_page_picture[p], pictures[p]) << p;
}

// Includes page 5, so OSK_PAGES bounds the loop here. A code put into the layout needs both an
// entry in the key table and a label, or this test fails.
TEST(OskLayout, EveryCodeIsACalculatorKeyWithALabelThatFitsItsCell) {
    for (int p = 0; p < OSK_PAGES; p++)
        for (int r = 0; r < OSK_GRID; r++)
            for (int c = 0; c < OSK_GRID; c++) {
                const OskCell& cell = osk_layout[p][r][c];
                for (int place = 0; place < OSK_PLACES; place++) {
                    int code = cell.code[place];
                    EXPECT_GE(key_for_code(code), 0) << "code " << code << " has no key";
                    const char* label = osk_label(code);
                    // Must stop here on a null label, because the lines below take its length and
                    // walk through it.
                    ASSERT_NE(label, nullptr) << "code " << code;
                    EXPECT_GE(std::strlen(label), 1u);
                    // At 6 pixels a character, six characters take 36 of the 50 pixels a cell has
                    // in the 150-pixel keyboard picture.
                    EXPECT_LE(std::strlen(label), 6u) << label;
                    for (const char* g = label; *g; g++) {
                        // Each glyph takes ten bytes, one per row, so 'A' (65) starts at byte 650.
                        // The cast keeps characters from 128 up from giving a negative offset
                        // where char is signed.
                        const uint8_t* rows = font_6x10 + static_cast<uint8_t>(*g) * 10;
                        bool lit = false;
                        // A glyph counts as drawn if any of its ten rows has a bit set. The key
                        // whose code is ' ' is checked too, so its label must be made of visible
                        // characters.
                        for (int i = 0; i < 10; i++) lit |= rows[i] != 0;
                        EXPECT_TRUE(lit) << "label of " << code << " uses a blank glyph";
                    }
                }
                // The left and right labels share one line of the cell. Seven characters take 42
                // of its 50 pixels, which leaves 8 for the margins and the gap. An eighth would
                // leave only 2.
                size_t sides = std::strlen(osk_label(cell.code[OSK_LEFT])) + std::strlen(osk_label(cell.code[OSK_RIGHT]));
                EXPECT_LE(sides, 7u) << "page " << p << " row " << r << " column " << c;
            }
}
