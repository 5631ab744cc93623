// The system ROM's screen read back as text, by the fonts the ROM draws
// with (rom/system/font.h) on the grid it lays out (rom/system/layout.h):
// shared by lcd-text, which reads a picture, and the benchmark, which
// reads the LCD image in the emulated RAM.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

extern "C" {
#include "font.h"
#include "layout.h"
}

struct LcdText {
    bool framed = false;              // the rules that frame the system's screen are there
    std::vector<std::string> lines;   // rows top to bottom, trailing blanks cut
    std::vector<std::string> faults;  // cells that are no character of the fonts
    uint32_t fault_rows = 0;          // bit r: row r has such a cell (a picture drawn there)
};

namespace lcd_text_detail {

struct Cell {
    std::string text;  // the character as UTF-8
    bool inverse;
};
using CellKey = uint64_t;  // a cell's pixels, top row first

struct Tables {
    std::map<CellKey, Cell> large, small;
    Tables() {
        // The large font's spacing row is left out: row 14's carries a rule.
        for (int code = FONT_LARGE_FIRST; code <= FONT_LARGE_LAST; code++) {
            if (code == 0x7F) continue;  // no character at this code
            CellKey plain = 0, inverse = 0;
            for (int y = 0; y < FONT_LARGE_H - 1; y++) {
                const unsigned row = font_large[code - FONT_LARGE_FIRST][y];
                plain = plain << FONT_LARGE_W | row;
                inverse = inverse << FONT_LARGE_W | (~row & 0x3F);
            }
            const std::string text =
                code < 0x80 ? std::string(1, static_cast<char>(code)) : font_large_utf8[code - 0x80];
            large.emplace(plain, Cell{text, false});
            large.emplace(inverse, Cell{text, true});
        }
        for (int i = 0; font_small_chars[i]; i++) {
            CellKey plain = 0, inverse = 0;
            for (int y = 0; y < FONT_SMALL_H; y++) {
                const unsigned row = font_small[i][y];
                plain = plain << FONT_SMALL_W | row;
                inverse = inverse << FONT_SMALL_W | (~row & 0x0F);
            }
            small.emplace(plain, Cell{std::string(1, font_small_chars[i]), false});
            small.emplace(inverse, Cell{std::string(1, font_small_chars[i]), true});
        }
    }
};

inline bool full_rule(const uint8_t* dark, int y) {
    for (int x = 0; x < SCREEN_W; x++)
        if (!dark[y * SCREEN_W + x]) return false;
    return true;
}

}  // namespace lcd_text_detail

// `dark`: SCREEN_W x SCREEN_H bytes, 1 for a dark pixel. With `marks`,
// inverted text is put between [ and ].
inline LcdText lcd_text_read(const uint8_t* dark, bool marks) {
    using namespace lcd_text_detail;
    static const Tables tables;
    LcdText out;
    out.framed = full_rule(dark, ROW_PIXELS - 1) && full_rule(dark, HISTORY_LAST * ROW_PIXELS + ROW_PIXELS - 1);
    for (int row = 0; row < SCREEN_ROWS; row++) {
        const bool small = row == STATUS_ROW || row == MENU_ROW;
        const int cols = small ? STATUS_COLS : TEXT_COLS;
        const int width = small ? FONT_SMALL_W : FONT_LARGE_W;
        const int rows = small ? FONT_SMALL_H : FONT_LARGE_H - 1;
        const int top = small ? row * ROW_PIXELS + STATUS_TOP : row * ROW_PIXELS;
        const std::map<CellKey, Cell>& cells = small ? tables.small : tables.large;
        std::string line;
        size_t kept = 0;  // the length without trailing blanks
        bool in_inverse = false;
        for (int col = 0; col < cols; col++) {
            CellKey key = 0;
            for (int y = 0; y < rows; y++)
                for (int x = 0; x < width; x++) key = key << 1 | dark[(top + y) * SCREEN_W + col * width + x];
            auto it = cells.find(key);
            Cell cell{"?", false};
            if (it == cells.end()) {
                out.faults.push_back("row " + std::to_string(row) + ", column " + std::to_string(col));
                out.fault_rows |= 1u << row;
            } else
                cell = it->second;
            if (marks && cell.inverse != in_inverse) {
                line += cell.inverse ? "[" : "]";
                if (!cell.inverse) kept = line.size();
                in_inverse = cell.inverse;
            }
            line += cell.text;
            if (cell.text != " " || in_inverse) kept = line.size();
        }
        line.resize(kept);
        if (in_inverse) line += "]";
        out.lines.push_back(line);
    }
    return out;
}
