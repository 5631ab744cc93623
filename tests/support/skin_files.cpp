/*
 * Builds flat RGBA pictures in memory and writes them as the PNG files of a keyboard skin, five
 * sets of three. The colour functions derive each colour from the picture number and, for
 * selection pictures, the square, so a test can ask them for the same values that went into the
 * files.
 */
#include "support/skin_files.h"

#include <png.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "input/osk_layout.h"

namespace {

// The callback receives alpha by reference, preset to 255, so only pictures with transparent parts
// need to set it.
template <class Pixel>
std::vector<uint8_t> picture(int w, int h, Pixel pixel) {
    std::vector<uint8_t> rgba(static_cast<size_t>(w * h * 4));
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            uint8_t* p = &rgba[static_cast<size_t>((y * w + x) * 4)];
            int alpha = 255;
            SkinColour c = pixel(x, y, alpha);
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = static_cast<uint8_t>(alpha);
        }
    return rgba;
}

}  // namespace

bool write_rgba_png(const std::string& path, int w, int h, const uint8_t* rgba) {
    png_image img;
    // libpng's simplified interface wants the structure zeroed, with its opaque pointer null,
    // before the version is filled in.
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    img.width = static_cast<png_uint_32>(w);
    img.height = static_cast<png_uint_32>(h);
    img.format = PNG_FORMAT_RGBA;
    // The zeros mean no conversion to 8 bits and a row stride worked out from the width, so the
    // rows must be packed without gaps.
    return png_image_write_to_file(&img, path.c_str(), 0, rgba, 0, nullptr) != 0;
}

// Relies on the number being a single digit right after a four-character prefix, as in "keys3".
int page_picture_number(int page) { return osk_page_picture[page][4] - '0'; }

// Steps of 40 and 16 stay apart in the 16-bit screen's 5- and 6-bit channels.
SkinColour base_colour(int n) { return {static_cast<uint8_t>(40 * n), 0, 200}; }
SkinColour translucent_colour(int n) { return {0, static_cast<uint8_t>(40 * n), 200}; }
// Green runs from 64 at square (0, 0) to 64 + 16 * 8 = 192 at (2, 2), and red reaches 200 for
// picture 5, so both fit a byte. Blue 0 keeps squares apart from the other pictures, which have
// 200.
SkinColour square_colour(int n, int col, int row) {
    return {static_cast<uint8_t>(40 * n), static_cast<uint8_t>(64 + 16 * (3 * row + col)), 0};
}

bool write_flat_skin(const std::string& root, const std::string& name, const char* omit) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(root) / "graphics" / name;
    fs::create_directories(dir);
    for (int n = 1; n <= 5; n++) {
        const std::string stem = "keys" + std::to_string(n);
        const auto base = picture(150, 150, [n](int, int, int&) { return base_colour(n); });
        const auto translucent = picture(150, 150, [n](int x, int, int& a) {
            a = x < 75 ? 255 : 0;
            return translucent_colour(n);
        });
        const auto selection =
            picture(192, 192, [n](int x, int y, int&) { return square_colour(n, x / 64, y / 64); });
        const struct {
            std::string file;
            int size;
            // A reference is enough, as the three buffers live until the end of the loop round.
            const std::vector<uint8_t>& data;
        } files[] = {{stem + ".png", 150, base}, {stem + "_t.png", 150, translucent}, {stem + "_s.png", 192, selection}};
        for (const auto& f : files) {
            if (omit && f.file == omit) continue;
            if (!write_rgba_png((dir / f.file).string(), f.size, f.size, f.data.data())) return false;
        }
    }
    return true;
}
