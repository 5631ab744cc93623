/*
 * Turns drawn pixels back into text by packing each 8 by 8 cell into eight bytes and looking for
 * the same bytes in the font.
 */
#include <algorithm>

#include "support/demo_machine.h"
#include "video/lcd.h"

std::string demo_text(const uint8_t* plane, const std::vector<uint8_t>& font, int line, int col, int len) {
    std::string out;
    for (int c = col; c < col + len; c++) {
        uint8_t cell[8];
        for (int r = 0; r < 8; r++) {
            const uint8_t* px = plane + (line * 8 + r) * LCD_WIDTH + c * 8;
            uint8_t b = 0;
            // The leftmost pixel ends in bit 7: px[0] alone gives 0x80.
            for (int i = 0; i < 8; i++) b = static_cast<uint8_t>(b << 1 | (px[i] != 0));
            cell[r] = b;
        }
        char ch = '~';
        for (int g = 0; g < 64; g++)
            if (std::equal(cell, cell + 8, font.begin() + g * 8)) {
                // Glyph 33 becomes 0x41, 'A'.
                ch = static_cast<char>(0x20 + g);
                break;
            }
        out += ch;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}
