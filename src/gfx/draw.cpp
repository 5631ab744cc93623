// Drawing straight into the 320x240 screen of 16-bit pixels.
//
// Nothing here flips: callers draw a whole screen and then call flip_screen.
// Every primitive clips to the screen, so a caller's slip can spoil the
// picture but never memory beside the pixel buffer.
#include "gfx/draw.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "base/exit.h"
#include "base/files.h"
#include "base/paths.h"
#include "gfx/scale.h"

SDL_Surface* screen_surface;
SDL_Surface* menu_picture;
SDL_Surface* help_picture;
SDL_Surface* editor_picture;
SDL_Surface* splash_picture;

static const Font text_font = {6, 10, font_6x10};
// Selected by video_init before anything draws; starting with it already in
// place means a draw before start-up cannot follow a null font.
const Font* current_font = &text_font;

const PaletteEntry palette_rgb[PALETTE_SIZE] = {
    {"white", 255, 255, 255},   {"black", 0, 0, 0},          {"dark blue", 0, 0, 85},
    {"green", 0, 170, 0},       {"red", 170, 0, 0},          {"brown", 170, 85, 0},
    {"magenta", 170, 0, 170},   {"orange", 255, 170, 0},     {"yellow", 255, 255, 85},
    {"bright green", 0, 255, 0}, {"cyan", 0, 255, 255},      {"bright blue", 85, 85, 255},
    {"blue", 0, 0, 170},        {"pink", 255, 0, 255},       {"gray", 85, 85, 85},
    {"bright gray", 170, 170, 170}, {"image", 128, 128, 255},
};
uint16_t palette[PALETTE_SIZE];

static constexpr int SCREEN_W = 320;
static constexpr int SCREEN_H = 240;

// The picture last shown full-screen; text over the background and
// restore_rect repaint from it. None until the splash screen.
static SDL_Surface* current_background;

namespace {

// Holds the screen locked for direct pixel access where the video driver
// requires it (hardware surfaces); software surfaces need no lock.
struct ScreenLock {
    bool locked = false;
    ScreenLock() {
        if (SDL_MUSTLOCK(screen_surface)) locked = SDL_LockSurface(screen_surface) == 0;
    }
    ~ScreenLock() {
        if (locked) SDL_UnlockSurface(screen_surface);
    }
    ScreenLock(const ScreenLock&) = delete;
    ScreenLock& operator=(const ScreenLock&) = delete;
};

inline uint16_t* screen_row(int y) {
    return reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(screen_surface->pixels) + y * screen_surface->pitch);
}

// The inclusive rectangle (x..x+w, y..y+h) cut to the screen; empty when w or
// h is negative or the rectangle lies wholly outside.
struct Span {
    int x0, y0, x1, y1;
    bool empty() const { return x0 > x1 || y0 > y1; }
};
Span clip_inclusive(int x, int y, int w, int h) {
    if (w < 0 || h < 0) return {0, 0, -1, -1};
    auto clamp = [](long long v, int hi) { return static_cast<int>(v < 0 ? 0 : v > hi ? hi : v); };
    // Far corner in a wider type: x + w may not fit an int.
    long long x1 = static_cast<long long>(x) + w, y1 = static_cast<long long>(y) + h;
    if (x1 < 0 || y1 < 0 || x >= SCREEN_W || y >= SCREEN_H) return {0, 0, -1, -1};
    return {clamp(x, SCREEN_W - 1), clamp(y, SCREEN_H - 1), clamp(x1, SCREEN_W - 1), clamp(y1, SCREEN_H - 1)};
}

// Converts a loaded picture to the layout background_rgb reads: 320x240,
// three bytes per pixel, red first in memory. A smaller picture is padded
// with black, a larger one cut, a palette or alpha picture flattened, so
// that what the screen shows and what the background reads always agree.
SDL_Surface* normalise_picture(SDL_Surface* loaded) {
#if SDL_BYTEORDER == SDL_LIL_ENDIAN
    const Uint32 rmask = 0x0000FF, gmask = 0x00FF00, bmask = 0xFF0000;
#else
    const Uint32 rmask = 0xFF0000, gmask = 0x00FF00, bmask = 0x0000FF;
#endif
    SDL_Surface* out = SDL_CreateRGBSurface(SDL_SWSURFACE, SCREEN_W, SCREEN_H, 24, rmask, gmask, bmask, 0);
    if (!out) return loaded;
    SDL_FillRect(out, nullptr, 0);
    SDL_SetAlpha(loaded, 0, 255);
    SDL_SetColorKey(loaded, 0, 0);
    SDL_UpperBlit(loaded, nullptr, out, nullptr);
    SDL_FreeSurface(loaded);
    return out;
}

}  // namespace

namespace {

// A PNG's size from its header: the signature, then the IHDR chunk with
// the width and height as 32-bit big-endian numbers. False for a file that
// does not start as a PNG does.
bool png_header_size(FILE* f, uint32_t* w, uint32_t* h) {
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    uint8_t head[24];
    const size_t got = std::fread(head, 1, sizeof head, f);
    std::rewind(f);
    if (got != sizeof head || std::memcmp(head, signature, sizeof signature) != 0 ||
        std::memcmp(head + 12, "IHDR", 4) != 0)
        return false;
    auto be32 = [&](int i) {
        return uint32_t{head[i]} << 24 | uint32_t{head[i + 1]} << 16 | uint32_t{head[i + 2]} << 8 | head[i + 3];
    };
    *w = be32(16);
    *h = be32(20);
    return true;
}

}  // namespace

namespace {

// Takes `f` (a regular file or an embedded asset's stream) and closes it.
SDL_Surface* load_picture_from(FILE* f) {
    if (!f) return nullptr;
    // A PNG's size is known before it is decoded, and a huge one would
    // take the memory and the seconds of its decoding first.
    uint32_t w = 0, h = 0;
    if (png_header_size(f, &w, &h) && (w > MAX_PICTURE_SIDE || h > MAX_PICTURE_SIDE)) {
        std::fclose(f);
        return nullptr;
    }
    SDL_RWops* rw = SDL_RWFromFP(f, 1);
    if (!rw) {
        std::fclose(f);
        return nullptr;
    }
    SDL_Surface* s = IMG_Load_RW(rw, 1);
    // Other formats tell their size only once decoded; the limit holds for
    // them too.
    if (s && (s->w > MAX_PICTURE_SIDE || s->h > MAX_PICTURE_SIDE)) {
        SDL_FreeSurface(s);
        return nullptr;
    }
    return s;
}

}  // namespace

// Opened as a regular file first: IMG_Load on a FIFO would wait for a
// writer forever, and a device would feed it endless bytes.
SDL_Surface* load_regular_picture(const char* path) { return load_picture_from(fopen_regular(path)); }

SDL_Surface* load_asset_picture(const char* name) { return load_picture_from(open_asset(name)); }

namespace {

SDL_Surface* load_picture(const char* name) {
    SDL_Surface* loaded = load_asset_picture(name);
    if (!loaded) app_exit(1);
    return normalise_picture(loaded);
}

void show_background(SDL_Surface* picture) {
    SDL_UpperBlit(picture, nullptr, screen_surface, nullptr);
    current_background = picture;
}

// One glyph's pixels: fg where the bit is set, and where it is clear the
// colour `clear(px, py)` gives, or nothing when `clear` is null.
template <typename ClearColour>
void put_glyph(int x, int y, uint16_t fg, bool draw_fg, int code, ClearColour clear) {
    const Font& f = *current_font;
    const uint8_t* rows = f.glyphs + (code & 0xFF) * f.height;
    for (int r = 0; r < f.height; r++) {
        int py = y + r;
        if (py < 0 || py >= SCREEN_H) continue;
        uint16_t* line = screen_row(py);
        for (int k = 0; k < f.width; k++) {
            int px = x + k;
            if (px < 0 || px >= SCREEN_W) continue;
            bool set = rows[r] & (0x20 >> k);
            if (set) {
                if (draw_fg) line[px] = fg;
            } else {
                clear(px, py, line[px]);
            }
        }
    }
}

// The layout shared by the three text calls: glyphs left to right from
// (x, y), back to x one row down when the pen reaches 314. The text stops
// when it would wrap onto row 230 or below; a row started at 230, the last
// whole row of the screen, is drawn whole (the help viewer's 24th row),
// and one started lower shows only its first glyph.
template <typename DrawOne>
void lay_out_text(int x, int y, const char* text, bool pair_decoding, DrawOne draw_one) {
    const Font& f = *current_font;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(text);
    int pen_x = x, pen_y = y;
    while (*p) {
        int code = *p++;
        if (pair_decoding && (code == 0xC2 || code == 0xC3) && *p) {
            int decoded = decode_utf8_pair(static_cast<uint8_t>(code), *p);
            if (decoded) {
                code = decoded;
                p++;
            }
        }
        draw_one(pen_x, pen_y, code);
        pen_x += f.width;
        if (pen_x >= SCREEN_W - f.width) {
            pen_x = x;
            pen_y += f.height;
            if (pen_y >= SCREEN_H - f.height) break;
        }
        if (pen_y > SCREEN_H - f.height) break;
    }
}

}  // namespace

uint16_t map_rgb(int r, int g, int b) {
    return static_cast<uint16_t>(SDL_MapRGB(screen_surface->format, static_cast<Uint8>(r & 0xFF),
                                            static_cast<Uint8>(g & 0xFF), static_cast<Uint8>(b & 0xFF)));
}

uint16_t background_rgb(int x, int y) {
    SDL_Surface* pic = current_background;
    if (!pic || x < 0 || y < 0 || x >= pic->w || y >= pic->h) return 0;
    const uint8_t* px = static_cast<const uint8_t*>(pic->pixels) + y * pic->pitch + x * pic->format->BytesPerPixel;
    return map_rgb(px[0], px[1], px[2]);
}

void fill_screen(uint16_t colour) {
    ScreenLock lock;
    for (int y = 0; y < SCREEN_H; y++) {
        uint16_t* line = screen_row(y);
        for (int x = 0; x < SCREEN_W; x++) line[x] = colour;
    }
}

void fill_rect(int x, int y, int w, int h, uint16_t colour) {
    Span s = clip_inclusive(x, y, w, h);
    if (s.empty()) return;
    ScreenLock lock;
    for (int py = s.y0; py <= s.y1; py++) {
        uint16_t* line = screen_row(py);
        for (int px = s.x0; px <= s.x1; px++) line[px] = colour;
    }
}

void restore_rect(int x, int y, int w, int h) {
    if (!current_background) {
        fill_rect(x, y, w, h, 0);
        return;
    }
    Span s = clip_inclusive(x, y, w, h);
    if (s.empty()) return;
    ScreenLock lock;
    for (int py = s.y0; py <= s.y1; py++) {
        uint16_t* line = screen_row(py);
        for (int px = s.x0; px <= s.x1; px++) line[px] = background_rgb(px, py);
    }
}

void draw_glyph(int x, int y, uint16_t fg, uint16_t bg, int code, int draw_fg, int draw_bg) {
    ScreenLock lock;
    if (draw_bg)
        put_glyph(x, y, fg, draw_fg, code, [bg](int, int, uint16_t& px) { px = bg; });
    else
        put_glyph(x, y, fg, draw_fg, code, [](int, int, uint16_t&) {});
}

void draw_glyph_on_background(int x, int y, uint16_t fg, int code) {
    if (!current_background) {
        draw_glyph(x, y, fg, 0, code, 1, 1);
        return;
    }
    ScreenLock lock;
    put_glyph(x, y, fg, true, code, [](int px, int py, uint16_t& out) { out = background_rgb(px, py); });
}

void draw_text(int x, int y, const char* text, uint16_t colour) {
    lay_out_text(x, y, text, false, [colour](int px, int py, int code) { draw_glyph(px, py, colour, 0, code, 1, 0); });
}

void draw_text_bg(int x, int y, const char* text, uint16_t fg, uint16_t bg) {
    lay_out_text(x, y, text, true, [fg, bg](int px, int py, int code) { draw_glyph(px, py, fg, bg, code, 1, 1); });
}

void draw_text_on_background(int x, int y, const char* text, uint16_t colour) {
    lay_out_text(x, y, text, true,
                 [colour](int px, int py, int code) { draw_glyph_on_background(px, py, colour, code); });
}

// Two-byte UTF-8 sequences of the Latin-1 range: C2 xx is xx itself (0x80-
// 0xBF), C3 xx is xx with bit 6 set (0xC0-0xFF).
int decode_utf8_pair(uint8_t lead, uint8_t next) {
    if (lead == 0xC2) return next;
    if (lead == 0xC3) return next | 0x40;
    return 0;
}

void flip_screen() { present_screen(screen_surface); }

void show_menu_background() { show_background(menu_picture); }
void show_help_background() { show_background(help_picture); }
void show_editor_background() { show_background(editor_picture ? editor_picture : help_picture); }
void show_splash_background() { show_background(splash_picture); }

void select_text_font() { current_font = &text_font; }

void build_palette() {
    for (int i = 0; i < PALETTE_SIZE; i++) palette[i] = map_rgb(palette_rgb[i].r, palette_rgb[i].g, palette_rgb[i].b);
}

void gfx_reset() {
    for (SDL_Surface** p : {&menu_picture, &help_picture, &editor_picture, &splash_picture}) {
        if (*p) SDL_FreeSurface(*p);
        *p = nullptr;
    }
    screen_surface = nullptr;
    current_background = nullptr;
    current_font = &text_font;
    for (uint16_t& p : palette) p = 0;
    scale_reset();
}

void load_pictures() {
    menu_picture = load_picture("menu.png");
    help_picture = load_picture("help.png");
    // Optional: an older run folder without it shows the editor on the
    // help picture, as before.
    SDL_Surface* editor = load_asset_picture("editor.png");
    editor_picture = editor ? normalise_picture(editor) : nullptr;
    splash_picture = load_picture("splash.png");
}
