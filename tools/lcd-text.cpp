// lcd-text: reads the system ROM's text back from a picture of the LCD (the
// headless runner's --lcd-shot) by the system's own fonts, and prints the
// screen's rows top to bottom, the status line first, trailing blanks cut.
//
//   lcd-text [--inverse] FILE.png
//
// With --inverse, text drawn inverted (the cursor, a selected history item)
// is put between [ and ]. Exit status 0 when every cell is a character of
// the fonts, 1 when the file is not a 240x128 picture, when the rules that
// frame the system's screen are missing or a cell matches no character
// (printed as '?', with its place on standard error), 2 on bad arguments.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

extern "C" {
#include "font.h"
#include "layout.h"
}

namespace {

struct Cell {
    std::string text;  // the character as UTF-8
    bool inverse;
};

// A cell's pixels as a number: `rows` rows of `width` bits, top row first.
using CellKey = uint64_t;

std::map<CellKey, Cell> large_cells, small_cells;

void build_tables() {
    constexpr int rows = FONT_LARGE_H - 1;  // the spacing row may carry a rule
    for (int code = FONT_LARGE_FIRST; code <= FONT_LARGE_LAST; code++) {
        CellKey plain = 0, inverse = 0;
        for (int y = 0; y < rows; y++) {
            const unsigned row = font_large[code - FONT_LARGE_FIRST][y];
            plain = plain << FONT_LARGE_W | row;
            inverse = inverse << FONT_LARGE_W | (~row & 0x3F);
        }
        std::string text = code < 0x80 ? std::string(1, static_cast<char>(code)) : font_large_utf8[code - 0x80];
        if (code > 0x7E && code < 0x80) continue;
        if (code >= 0x80 && text == "?") continue;  // no character at this code
        large_cells.emplace(plain, Cell{text, false});
        large_cells.emplace(inverse, Cell{text, true});
    }
    for (int i = 0; font_small_chars[i]; i++) {
        CellKey plain = 0, inverse = 0;
        for (int y = 0; y < FONT_SMALL_H; y++) {
            const unsigned row = font_small[i][y];
            plain = plain << FONT_SMALL_W | row;
            inverse = inverse << FONT_SMALL_W | (~row & 0x0F);
        }
        small_cells.emplace(plain, Cell{std::string(1, font_small_chars[i]), false});
        small_cells.emplace(inverse, Cell{std::string(1, font_small_chars[i]), true});
    }
}

struct Picture {
    unsigned width = 0, height = 0;
    std::vector<uint8_t> dark;  // one byte per pixel, 1 = dark
};

bool read_picture(const char* path, Picture& p) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path)) return false;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return false;
    p.width = image.width;
    p.height = image.height;
    p.dark.resize(static_cast<size_t>(p.width) * p.height);
    // The window's colours: dark pixels black, the others a pale blue.
    for (size_t i = 0; i < p.dark.size(); i++)
        p.dark[i] = rgb[3 * i] + rgb[3 * i + 1] + rgb[3 * i + 2] < 3 * 100;
    return true;
}

CellKey cell_key(const Picture& p, int x0, int y0, int width, int rows) {
    CellKey key = 0;
    for (int y = 0; y < rows; y++)
        for (int x = 0; x < width; x++) key = key << 1 | p.dark[(y0 + y) * p.width + x0 + x];
    return key;
}

bool full_rule(const Picture& p, int y) {
    for (unsigned x = 0; x < p.width; x++)
        if (!p.dark[y * p.width + x]) return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    bool marks = false;
    const char* path = nullptr;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--inverse") == 0) marks = true;
        else if (!path && argv[i][0] != '-') path = argv[i];
        else path = nullptr, i = argc;
    }
    if (!path) {
        std::fprintf(stderr, "usage: lcd-text [--inverse] FILE.png\n");
        return 2;
    }
    Picture pic;
    if (!read_picture(path, pic)) {
        std::fprintf(stderr, "lcd-text: %s: not a PNG picture that can be read\n", path);
        return 1;
    }
    if (pic.width != SCREEN_W || pic.height != SCREEN_H) {
        std::fprintf(stderr, "lcd-text: %s: %ux%u, not a %dx%d LCD picture\n", path, pic.width, pic.height,
                     SCREEN_W, SCREEN_H);
        return 1;
    }
    if (!full_rule(pic, ROW_PIXELS - 1) || !full_rule(pic, HISTORY_LAST * ROW_PIXELS + ROW_PIXELS - 1)) {
        std::fprintf(stderr, "lcd-text: %s: not the system's screen (its rules are missing)\n", path);
        return 1;
    }
    build_tables();
    int status = 0;
    for (int row = 0; row < SCREEN_ROWS; row++) {
        const bool small = row == STATUS_ROW;
        const int cols = small ? STATUS_COLS : TEXT_COLS;
        const int width = small ? FONT_SMALL_W : FONT_LARGE_W;
        const int rows = small ? FONT_SMALL_H : FONT_LARGE_H - 1;
        const int top = small ? STATUS_TOP : row * ROW_PIXELS;
        const std::map<CellKey, Cell>& cells = small ? small_cells : large_cells;
        std::string line;
        size_t kept = 0;  // the line's length without its trailing blanks
        bool in_inverse = false;
        for (int col = 0; col < cols; col++) {
            auto it = cells.find(cell_key(pic, col * width, top, width, rows));
            Cell cell{"?", false};
            if (it == cells.end()) {
                std::fprintf(stderr, "lcd-text: %s: row %d, column %d is no character of the fonts\n", path, row,
                             col);
                status = 1;
            } else {
                cell = it->second;
            }
            if (marks && cell.inverse != in_inverse) {
                line += cell.inverse ? "[" : "]";
                in_inverse = cell.inverse;
            }
            line += cell.text;
            if (cell.text != " " || in_inverse) kept = line.size();
        }
        if (in_inverse) line += "]", kept = line.size();
        line.resize(kept);
        std::printf("%s\n", line.c_str());
    }
    return status;
}
