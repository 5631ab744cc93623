// Draws the program's pictures at build time: the three full-screen
// backgrounds (menu, help, splash) and the on-screen keyboard skins, all
// with the emulator's own 6x10 font and keyboard layout.
//
//   gen-assets OUTDIR
//
// writes OUTDIR/menu.png, help.png, splash.png and, for each skin (default,
// sunlight), OUTDIR/graphics/SKIN/keysN.png, keysN_t.png and keysN_s.png
// for N = 1..5.
#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "input/osk_layout.h"
#include "gfx/draw.h"

namespace {

struct Rgb {
    int r, g, b;
};

Rgb mix(Rgb a, Rgb b, double t) {
    return {static_cast<int>(std::lround(a.r + (b.r - a.r) * t)), static_cast<int>(std::lround(a.g + (b.g - a.g) * t)),
            static_cast<int>(std::lround(a.b + (b.b - a.b) * t))};
}

// A picture being drawn, straight (not premultiplied) RGBA.
struct Canvas {
    int w, h;
    std::vector<uint8_t> px;
    Canvas(int width, int height) : w(width), h(height), px(static_cast<size_t>(width * height * 4), 0) {}

    uint8_t* at(int x, int y) { return &px[static_cast<size_t>((y * w + x) * 4)]; }

    void set(int x, int y, Rgb c, int a = 255) {
        if (x < 0 || y < 0 || x >= w || y >= h) return;
        uint8_t* p = at(x, y);
        p[0] = static_cast<uint8_t>(std::clamp(c.r, 0, 255));
        p[1] = static_cast<uint8_t>(std::clamp(c.g, 0, 255));
        p[2] = static_cast<uint8_t>(std::clamp(c.b, 0, 255));
        p[3] = static_cast<uint8_t>(std::clamp(a, 0, 255));
    }

    // Source-over compositing of colour c at opacity a (0-255).
    void blend(int x, int y, Rgb c, int a) {
        if (x < 0 || y < 0 || x >= w || y >= h || a <= 0) return;
        uint8_t* p = at(x, y);
        double sa = std::min(a, 255) / 255.0, da = p[3] / 255.0;
        double oa = sa + da * (1 - sa);
        auto chan = [&](int s, int d) {
            return static_cast<int>(std::lround((s * sa + d * da * (1 - sa)) / oa));
        };
        set(x, y, {chan(c.r, p[0]), chan(c.g, p[1]), chan(c.b, p[2])}, static_cast<int>(std::lround(oa * 255)));
    }

    void fill(int x0, int y0, int x1, int y1, Rgb c, int a = 255) {
        for (int y = y0; y <= y1; y++)
            for (int x = x0; x <= x1; x++) blend(x, y, c, a);
    }
};

// A 4x4 ordered dither of about half a step of the screen's 5- and 6-bit
// channels, so that smooth gradients do not band once the 16-bit screen
// drops the low bits.
int dither(int x, int y, int step) {
    static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    return (bayer[y & 3][x & 3] * step) / 16 - step / 2;
}

void vertical_gradient(Canvas& c, Rgb top, Rgb bottom) {
    for (int y = 0; y < c.h; y++) {
        Rgb row = mix(top, bottom, static_cast<double>(y) / (c.h - 1));
        for (int x = 0; x < c.w; x++)
            c.set(x, y, {row.r + dither(x, y, 8), row.g + dither(x + 1, y, 4), row.b + dither(x, y + 2, 8)});
    }
}

// --- text with the emulator's font -------------------------------------------

constexpr int GLYPH_W = 6;
constexpr int GLYPH_H = 10;

int text_width(const char* s, int scale = 1) {
    int n = static_cast<int>(std::strlen(s));
    // The last glyph's blank spacing column does not count.
    return n ? (n * GLYPH_W - 1) * scale : 0;
}

bool glyph_bit(int code, int row, int col) { return font_6x10[code * GLYPH_H + row] & (0x20 >> col); }

void text(Canvas& c, int x, int y, const char* s, Rgb colour, int a = 255) {
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p; p++, x += GLYPH_W)
        for (int r = 0; r < GLYPH_H; r++)
            for (int k = 0; k < GLYPH_W; k++)
                if (glyph_bit(*p, r, k)) c.blend(x + k, y + r, colour, a);
}

// Large lettering: each font pixel becomes a scale x scale block with its
// corners softened.
void big_text(Canvas& c, int x, int y, const char* s, int scale, Rgb colour, int a = 255) {
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p; p++, x += GLYPH_W * scale)
        for (int r = 0; r < GLYPH_H; r++)
            for (int k = 0; k < GLYPH_W; k++) {
                if (!glyph_bit(*p, r, k)) continue;
                for (int dy = 0; dy < scale; dy++)
                    for (int dx = 0; dx < scale; dx++) {
                        bool corner = (dx == 0 || dx == scale - 1) && (dy == 0 || dy == scale - 1);
                        c.blend(x + k * scale + dx, y + r * scale + dy, colour, corner ? a / 3 : a);
                    }
            }
}

// --- output ------------------------------------------------------------------

bool write_png(const std::string& path, const Canvas& c, bool alpha) {
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    img.width = static_cast<png_uint_32>(c.w);
    img.height = static_cast<png_uint_32>(c.h);
    img.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    std::vector<uint8_t> data;
    if (alpha) {
        data = c.px;
    } else {
        data.reserve(static_cast<size_t>(c.w * c.h * 3));
        for (size_t i = 0; i < c.px.size(); i += 4) data.insert(data.end(), &c.px[i], &c.px[i] + 3);
    }
    if (!png_image_write_to_file(&img, path.c_str(), 0, data.data(), 0, nullptr)) {
        std::fprintf(stderr, "gen-assets: cannot write %s: %s\n", path.c_str(), img.message);
        return false;
    }
    return true;
}

bool make_dir(const std::string& path) {
    if (mkdir(path.c_str(), 0755) == 0) return true;
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// --- full-screen pictures ----------------------------------------------------
//
// The menus write cyan, green, (128,128,255) blue, red and yellow text on
// these, so they stay dark everywhere: the brightest pixel of the menu and
// help pictures is far below the darkest of those colours.

constexpr int SCREEN_W = 320;
constexpr int SCREEN_H = 240;

// Faint graph paper: a line every 16 pixels, a slightly stronger one every 64.
void graph_paper(Canvas& c, Rgb line, int minor_a, int major_a) {
    for (int y = 0; y < c.h; y++)
        for (int x = 0; x < c.w; x++) {
            bool major = x % 64 == 63 || y % 64 == 63;
            bool minor = x % 16 == 15 || y % 16 == 15;
            if (major)
                c.blend(x, y, line, major_a);
            else if (minor)
                c.blend(x, y, line, minor_a);
        }
}

// A plotted curve, two pixels thick, as a calculator would draw it.
void plot(Canvas& c, double (*f)(double), int x0, int x1, Rgb colour, int a) {
    int prev = -1;
    for (int x = x0; x <= x1; x++) {
        int y = static_cast<int>(std::lround(f(x)));
        int lo = prev < 0 ? y : std::min(prev, y), hi = prev < 0 ? y : std::max(prev, y);
        for (int py = lo; py <= hi + 1; py++) c.blend(x, py, colour, a);
        prev = y;
    }
}

Canvas draw_menu_picture() {
    Canvas c(SCREEN_W, SCREEN_H);
    vertical_gradient(c, {12, 17, 40}, {3, 5, 15});
    graph_paper(c, {60, 80, 150}, 16, 26);
    plot(c, [](double x) { return 150 + 46 * std::sin(x / 38.0) * std::exp(-x / 420.0); }, 0, 319, {60, 90, 170}, 40);
    // The name, very faint, in the corner no menu line reaches.
    big_text(c, 264, 226, "Graphite", 1, {90, 110, 190}, 60);
    return c;
}

Canvas draw_help_picture() {
    Canvas c(SCREEN_W, SCREEN_H);
    vertical_gradient(c, {20, 24, 32}, {7, 8, 12});
    graph_paper(c, {90, 110, 140}, 16, 28);
    return c;
}

// The comment editor's: its text is cyan, and a selected character is a
// black cell through whose glyph this picture shows. Cyan on the picture
// and the picture on black reach the same contrast, about 4.1, at a
// luminance near 0.155: no single shade serves both better. The gradient
// keeps within 0.150-0.160, where neither falls below 4.0. Only the editor
// draws on it; the other screens keep the dark help picture.
Canvas draw_editor_picture() {
    Canvas c(SCREEN_W, SCREEN_H);
    for (int y = 0; y < c.h; y++) {
        const Rgb row = mix({90, 111, 136}, {104, 111, 118}, static_cast<double>(y) / (c.h - 1));
        for (int x = 0; x < c.w; x++) c.set(x, y, row);
    }
    return c;
}

Canvas draw_splash_picture() {
    Canvas c(SCREEN_W, SCREEN_H);
    vertical_gradient(c, {18, 26, 58}, {3, 4, 12});
    graph_paper(c, {70, 100, 180}, 18, 34);
    plot(c, [](double x) { return 178 + 18 * std::sin(x / 22.0); }, 16, 303, {0, 170, 230}, 150);
    plot(c, [](double x) { return 178 + 18 * std::cos(x / 22.0); }, 16, 303, {150, 90, 230}, 110);

    const char* name = "Graphite";
    const int scale = 6;
    int x = (SCREEN_W - text_width(name, scale)) / 2, y = 48;
    big_text(c, x + 3, y + 3, name, scale, {0, 0, 0}, 150);
    big_text(c, x, y, name, scale, {232, 238, 250});
    c.fill(x, y + 10 * scale + 2, x + text_width(name, scale) - 1, y + 10 * scale + 3, {0, 190, 255}, 220);

    const char* sub = "TI-92 emulator";
    text(c, (SCREEN_W - text_width(sub)) / 2, 128, sub, {160, 176, 205});
    // (140, 224) and the cells after it stay plain: the version is written
    // there in grey at start-up.
    return c;
}

// --- keyboard skin -----------------------------------------------------------
//
// 150x150 pictures of 3x3 cells of 50x50, each a key cap filling its cell
// and showing its four characters where the face buttons sit: Y top, A left,
// X bottom, B right.

constexpr int CELL = 50;
constexpr int KBD = 3 * CELL;
constexpr int HIGHLIGHT = 64;   // highlight squares in the _s picture
constexpr int HIGHLIGHT_STEP = 43;  // where square c is blitted: 43 c

struct CellStyle {
    Rgb face_top, face_bottom, border;
    Rgb label[OSK_PLACES];
};

// One skin: how its resting and lit caps look, the glow around a lit cap,
// the colour between the caps, and the opacity of the translucent picture
// drawn over the calculator's screen (caps, labels, the gaps between caps).
struct SkinStyle {
    const char* dir;
    CellStyle plain, lit;
    Rgb glow;
    Rgb gap;
    int translucent_face, translucent_label, translucent_gap;
};

const SkinStyle skins[] = {
    // "default": dark caps with coloured labels, for indoor screens. Over
    // the calculator's screen the caps stay opaque, so the LCD's text never
    // runs into the labels; only the rounded gaps between them let the
    // screen show, at about 60%, to keep the keyboard light.
    {"default",
     {{74, 80, 96}, {50, 55, 68}, {112, 120, 140}, {{255, 206, 92}, {112, 200, 255}, {242, 242, 242}, {132, 230, 132}}},
     {{255, 214, 96}, {236, 164, 40}, {255, 244, 196}, {{40, 24, 0}, {40, 24, 0}, {40, 24, 0}, {40, 24, 0}}},
     {255, 190, 60},
     {26, 29, 36},
     255,
     255,
     150},
    // "sunlight": high contrast for a screen read in daylight: near-white
    // caps with black borders and dark labels, lit caps black with white
    // labels, and nearly opaque caps over the calculator's screen so glare
    // does not wash the labels out.
    {"sunlight",
     {{255, 255, 255}, {226, 226, 226}, {0, 0, 0}, {{150, 0, 0}, {0, 0, 170}, {0, 0, 0}, {0, 100, 0}}},
     {{0, 0, 0}, {0, 0, 0}, {255, 230, 0}, {{255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}}},
     {255, 230, 0},
     {0, 0, 0},
     215,
     255,
     215},
};

// Label origins inside a cell for a label of width w (pixels). The side
// labels keep three clear columns inside the cap's border, so that the
// right label of one cap and the left label of the next are not read as
// one ("7F8"); the widest pair of a cell (seven characters) still leaves a
// column between them.
constexpr int SIDE_MARGIN = 4;
void label_origin(int place, int w, int& x, int& y) {
    switch (place) {
        case OSK_TOP: x = (CELL - w) / 2; y = 2; break;
        case OSK_LEFT: x = SIDE_MARGIN; y = 20; break;
        case OSK_BOTTOM: x = (CELL - w) / 2; y = 37; break;
        default: x = CELL - SIDE_MARGIN - w; y = 20; break;
    }
}

// One key cap with its labels, its top-left corner at (ox, oy).
// The cap replaces what is beneath it at opacity face_a; the labels are
// composited over it at label_a.
void draw_cell(Canvas& c, int ox, int oy, const OskCell& cell, const CellStyle& st, int face_a, int label_a) {
    const int r = 4;  // corner radius
    for (int y = 0; y < CELL; y++)
        for (int x = 0; x < CELL; x++) {
            int dx = std::max({r - x, 0, x - (CELL - 1 - r)});
            int dy = std::max({r - y, 0, y - (CELL - 1 - r)});
            double d = std::sqrt(dx * dx + dy * dy);
            if (d > r + 0.5) continue;
            bool edge = x == 0 || y == 0 || x == CELL - 1 || y == CELL - 1 || d > r - 0.5;
            Rgb face = mix(st.face_top, st.face_bottom, y / double(CELL - 1));
            c.set(ox + x, oy + y, edge ? st.border : face, face_a);
        }
    for (int place = 0; place < OSK_PLACES; place++) {
        const char* label = osk_label(cell.code[place]);
        if (!label) continue;
        int x, y;
        label_origin(place, text_width(label), x, y);
        text(c, ox + x, oy + y, label, st.label[place], label_a);
    }
}

// The keyboard of one page; the translucent picture drawn over the
// calculator's screen takes the skin's opacities for its caps, labels and
// gaps.
Canvas keyboard_picture(const SkinStyle& skin, int page, bool translucent) {
    Canvas c(KBD, KBD);
    const int face_a = translucent ? skin.translucent_face : 255;
    const int label_a = translucent ? skin.translucent_label : 255;
    const int gap_a = translucent ? skin.translucent_gap : 255;
    for (int row = 0; row < OSK_GRID; row++)
        for (int col = 0; col < OSK_GRID; col++)
            draw_cell(c, col * CELL, row * CELL, osk_layout[page][row][col], skin.plain, face_a, label_a);
    // The rounded corners between the caps.
    for (int y = 0; y < KBD; y++)
        for (int x = 0; x < KBD; x++)
            if (c.at(x, y)[3] == 0) c.set(x, y, skin.gap, gap_a);
    return c;
}

// Square (col, row) of the _s picture lies over the keyboard at (43 col,
// 43 row), so its cell sits 7 col, 7 row pixels into the square. Around the
// lit cap a soft glow fades out; everything else stays transparent so the
// neighbouring cells show through.
Canvas keyboard_selection(const SkinStyle& skin, int page) {
    Canvas c(3 * HIGHLIGHT, 3 * HIGHLIGHT);
    const Rgb glow = skin.glow;
    for (int row = 0; row < OSK_GRID; row++)
        for (int col = 0; col < OSK_GRID; col++) {
            int sx = col * HIGHLIGHT, sy = row * HIGHLIGHT;
            int cx = sx + (CELL - HIGHLIGHT_STEP) * col, cy = sy + (CELL - HIGHLIGHT_STEP) * row;
            Canvas square(HIGHLIGHT, HIGHLIGHT);
            int lx = cx - sx, ly = cy - sy;
            for (int y = 0; y < HIGHLIGHT; y++)
                for (int x = 0; x < HIGHLIGHT; x++) {
                    int dx = std::max({lx - x, 0, x - (lx + CELL - 1)});
                    int dy = std::max({ly - y, 0, y - (ly + CELL - 1)});
                    double d = std::sqrt(dx * dx + dy * dy);
                    if (d > 0 && d < 4) square.blend(x, y, glow, static_cast<int>(170 * (1 - d / 4)));
                }
            draw_cell(square, lx, ly, osk_layout[page][row][col], skin.lit, 255, 255);
            for (int y = 0; y < HIGHLIGHT; y++)
                for (int x = 0; x < HIGHLIGHT; x++) std::memcpy(c.at(sx + x, sy + y), square.at(x, y), 4);
        }
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen-assets OUTDIR\n");
        return 2;
    }
    std::string out = argv[1];
    bool ok = make_dir(out) && make_dir(out + "/graphics");
    for (const SkinStyle& skin : skins) ok = ok && make_dir(out + "/graphics/" + skin.dir);
    if (!ok) {
        std::fprintf(stderr, "gen-assets: cannot create the skin folders under %s/graphics\n", out.c_str());
        return 1;
    }
    ok = write_png(out + "/menu.png", draw_menu_picture(), false) && write_png(out + "/help.png", draw_help_picture(), false) &&
         write_png(out + "/editor.png", draw_editor_picture(), false) &&
         write_png(out + "/splash.png", draw_splash_picture(), false);
    // Pages 0-4; page 5 shares page 0's pictures.
    for (const SkinStyle& skin : skins)
        for (int page = 0; ok && page < OSK_PAGES - 1; page++) {
            std::string stem = out + "/graphics/" + skin.dir + "/" + osk_page_picture[page];
            ok = write_png(stem + ".png", keyboard_picture(skin, page, false), false) &&
                 write_png(stem + "_t.png", keyboard_picture(skin, page, true), true) &&
                 write_png(stem + "_s.png", keyboard_selection(skin, page), true);
        }
    return ok ? 0 : 1;
}
