// Draws the program's pictures at build time: the three full-screen
// backgrounds (menu, help, splash) and the on-screen keyboard skins, all
// with the emulator's own 6x10 font and keyboard layout.
//
//   gen-assets OUTDIR
//
// writes OUTDIR/menu.png, help.png, splash.png and, for each skin (default,
// sunlight), OUTDIR/graphics/SKIN/keysN.png, keysN_t.png and keysN_s.png
// for N = 1..5, and the sample calculator files OUTDIR/92/note.92t and
// OUTDIR/92/hello.92p.
//
//   gen-assets --icons OUTDIR
//
// writes the desktop icon, a calculator, as OUTDIR/NxN/apps/graphite.png
// for the usual icon sizes.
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
#include "link/calc_file.h"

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

// --- sample calculator files ---------------------------------------------------
//
// Single-variable TI-92 files (link/calc_file.h) of a note and a program.

constexpr uint8_t TYPE_TEXT = 0x0B;
constexpr uint8_t TYPE_PROGRAM = 0x12;

// A text variable: the cursor's place, then each line behind its kind (a
// blank for plain text) and ended by a carriage return, a zero byte and the
// text tag.
std::vector<uint8_t> text_contents(const std::vector<std::string>& lines) {
    std::vector<uint8_t> c = {0x00, 0x01};
    for (size_t i = 0; i < lines.size(); i++) {
        c.push_back(' ');
        c.insert(c.end(), lines[i].begin(), lines[i].end());
        if (i + 1 < lines.size()) c.push_back(0x0D);
    }
    c.push_back(0x00);
    c.push_back(0xE0);
    return c;
}

// A program as source, not yet tokenised: two zero bytes, its lines each
// begun by ":" and ended by a carriage return, a zero byte, the end mark of
// a source program and the program tag.
std::vector<uint8_t> program_contents(const std::vector<std::string>& lines) {
    std::vector<uint8_t> c = {0x00, 0x00};
    for (size_t i = 0; i < lines.size(); i++) {
        c.push_back(':');
        c.insert(c.end(), lines[i].begin(), lines[i].end());
        if (i + 1 < lines.size()) c.push_back(0x0D);
    }
    c.push_back(0x00);
    for (uint8_t b : {0x00, 0x00, 0xE5, 0x00, 0x00, 0x08, 0xDC}) c.push_back(b);
    return c;
}

bool write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

bool write_samples(const std::string& dir) {
    const std::vector<std::string> note = {
        "Welcome to Graphite.",
        "This note came over the emulated link",
        "from the 92/ folder of the program.",
        "Send your own .92? files the same way:",
        "main menu, Load Program.",
    };
    const std::vector<std::string> hello = {
        "hello()",
        "Prgm",
        "ClrIO",
        "Disp \"Hello from Graphite\"",
        "Disp \"2+3 =\",2+3",
        "Pause",
        "EndPrgm",
    };
    return write_bytes(dir + "/note.92t",
                       calc_variable_file("note", TYPE_TEXT, "Graphite sample note", text_contents(note))) &&
           write_bytes(dir + "/hello.92p",
                       calc_variable_file("hello", TYPE_PROGRAM, "Graphite sample program", program_contents(hello)));
}

// --- the desktop icon ------------------------------------------------------------
//
// A calculator seen from the front: a dark rounded body, a pale screen with
// a plotted curve, and a grid of keys with one accent key. Drawn four times
// larger and averaged down, so the small sizes stay smooth.

constexpr int ICON_SIZES[] = {16, 22, 24, 32, 48, 64, 128, 256};

void rounded_box(Canvas& c, double x0, double y0, double x1, double y1, double r, Rgb colour) {
    for (int y = static_cast<int>(y0); y < static_cast<int>(std::ceil(y1)); y++)
        for (int x = static_cast<int>(x0); x < static_cast<int>(std::ceil(x1)); x++) {
            const double px = x + 0.5, py = y + 0.5;
            const double dx = std::max({x0 + r - px, 0.0, px - (x1 - r)});
            const double dy = std::max({y0 + r - py, 0.0, py - (y1 - r)});
            if (dx * dx + dy * dy <= r * r) c.set(x, y, colour);
        }
}

Canvas draw_icon(int size) {
    const int k = 4, n = size * k;
    Canvas big(n, n);
    const double u = n / 32.0;  // the design is laid out on 32 units
    rounded_box(big, 5 * u, 1 * u, 27 * u, 31 * u, 3 * u, {38, 44, 62});
    rounded_box(big, 6 * u, 2 * u, 26 * u, 30 * u, 2.4 * u, {58, 66, 90});
    rounded_box(big, 8 * u, 4 * u, 24 * u, 13 * u, 1 * u, {181, 211, 242});
    // The curve on the screen.
    for (int x = static_cast<int>(9 * u); x < static_cast<int>(23 * u); x++) {
        const double t = (x - 9 * u) / (14 * u);
        const double y = 8.5 * u - 3 * u * std::sin(t * 2 * M_PI);
        for (int dy = static_cast<int>(-0.6 * u); dy <= static_cast<int>(0.6 * u); dy++)
            big.set(x, static_cast<int>(y) + dy, {20, 30, 60});
    }
    // Four rows of four keys; the lowest right one is the accent.
    for (int row = 0; row < 4; row++)
        for (int col = 0; col < 4; col++) {
            const double x0 = (8 + col * 4.25) * u, y0 = (15.5 + row * 3.6) * u;
            const Rgb key = row == 3 && col == 3 ? Rgb{255, 190, 60} : Rgb{150, 160, 185};
            rounded_box(big, x0, y0, x0 + 3.2 * u, y0 + 2.6 * u, 0.8 * u, key);
        }
    Canvas c(size, size);
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            double r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < k; sy++)
                for (int sx = 0; sx < k; sx++) {
                    const uint8_t* p = big.at(x * k + sx, y * k + sy);
                    const double pa = p[3] / 255.0;
                    r += p[0] * pa;
                    g += p[1] * pa;
                    b += p[2] * pa;
                    a += pa;
                }
            if (a == 0) continue;
            c.set(x, y, {static_cast<int>(std::lround(r / a)), static_cast<int>(std::lround(g / a)),
                         static_cast<int>(std::lround(b / a))},
                  static_cast<int>(std::lround(255 * a / (k * k))));
        }
    return c;
}

int write_icons(const std::string& out) {
    bool ok = make_dir(out);
    for (int size : ICON_SIZES) {
        const std::string dir = out + "/" + std::to_string(size) + "x" + std::to_string(size);
        ok = ok && make_dir(dir) && make_dir(dir + "/apps") && write_png(dir + "/apps/graphite.png", draw_icon(size), true);
    }
    if (!ok) std::fprintf(stderr, "gen-assets: cannot write the icons under %s\n", out.c_str());
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--icons") == 0) return write_icons(argv[2]);
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen-assets OUTDIR | gen-assets --icons OUTDIR\n");
        return 2;
    }
    std::string out = argv[1];
    bool ok = make_dir(out) && make_dir(out + "/graphics") && make_dir(out + "/92");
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
    if (ok && !write_samples(out + "/92")) {
        std::fprintf(stderr, "gen-assets: cannot write the sample files under %s/92\n", out.c_str());
        return 1;
    }
    return ok ? 0 : 1;
}
