// lcd-text: reads the system ROM's text back from a picture of the LCD (the
// headless runner's --lcd-shot) by the system's own fonts, and prints the
// screen's rows top to bottom, the status line first, trailing blanks cut.
//
//   lcd-text [--inverse] [--graph] FILE.png
//
// With --inverse, text drawn inverted (the cursor, a selected history item)
// is put between [ and ]. With --graph, the picture of the graph screen:
// rows 2-14 hold the plot, not text, and are printed empty; the status
// line, the menu bar and the bottom line (the trace's readings) are read. Exit status 0 when every cell is a character of
// the fonts, 1 when the file is not a 240x128 picture, when the rules that
// frame the system's screen are missing or a cell matches no character
// (printed as '?', with its place on standard error), 2 on bad arguments.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "lcd-text-read.h"

namespace {

// The picture as one byte per pixel, 1 = dark (the window's dark pixels are
// black, the others a pale blue); false when it cannot be read.
bool read_picture(const char* path, unsigned& width, unsigned& height, std::vector<uint8_t>& dark) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path)) return false;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return false;
    width = image.width;
    height = image.height;
    dark.resize(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < dark.size(); i++) dark[i] = rgb[3 * i] + rgb[3 * i + 1] + rgb[3 * i + 2] < 3 * 100;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    bool marks = false, graph = false;
    const char* path = nullptr;
    bool bad = argc < 2;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--inverse") == 0) marks = true;
        else if (std::strcmp(argv[i], "--graph") == 0) graph = true;
        else if (!path && argv[i][0] != '-') path = argv[i];
        else bad = true;
    }
    if (bad || !path) {
        std::fprintf(stderr, "usage: lcd-text [--inverse] [--graph] FILE.png\n");
        return 2;
    }
    unsigned width = 0, height = 0;
    std::vector<uint8_t> dark;
    if (!read_picture(path, width, height, dark)) {
        std::fprintf(stderr, "lcd-text: %s: not a PNG picture that can be read\n", path);
        return 1;
    }
    if (width != SCREEN_W || height != SCREEN_H) {
        std::fprintf(stderr, "lcd-text: %s: %ux%u, not a %dx%d LCD picture\n", path, width, height, SCREEN_W,
                     SCREEN_H);
        return 1;
    }
    LcdText text = lcd_text_read(dark.data(), marks);
    if (graph) {
        std::vector<std::string> kept;
        for (const std::string& where : text.faults) {
            const int row = std::atoi(where.c_str() + 4);  // "row R, column C"
            if (row < HISTORY_FIRST || row > HISTORY_LAST) kept.push_back(where);
        }
        text.faults = kept;
        for (int row = HISTORY_FIRST; row <= HISTORY_LAST; row++) text.lines[row].clear();
    }
    if (!text.framed) {
        std::fprintf(stderr, "lcd-text: %s: not the system's screen (its rules are missing)\n", path);
        return 1;
    }
    for (const std::string& line : text.lines) std::printf("%s\n", line.c_str());
    for (const std::string& where : text.faults)
        std::fprintf(stderr, "lcd-text: %s: %s is no character of the fonts\n", path, where.c_str());
    return text.faults.empty() ? 0 : 1;
}
