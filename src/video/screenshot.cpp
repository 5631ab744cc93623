#include "video/screenshot.h"

#include <SDL.h>
#include <png.h>

#include <cstdint>
#include <cstdio>

#include "gfx/draw.h"
#include "base/settings.h"

static constexpr int SHOT_WIDTH = 320;
static constexpr int SHOT_HEIGHT = 240;
static constexpr int SHOT_COUNT = 10;

void screenshot_save() {
    char path[128];
    int n = std::snprintf(path, sizeof path, "%s/scr/screenshot_%d.png", settings.base_dir,
                          settings.screenshot_counter);
    settings.screenshot_counter = (settings.screenshot_counter + 1) % SHOT_COUNT;
    // A name cut short by the buffer would land somewhere unintended.
    if (n < 0 || n >= static_cast<int>(sizeof path)) return;
    png_write_screen(path);
}

// One screen row as R, G, B bytes. Each channel is moved to the top of its
// byte, so a 5-bit channel keeps its low three bits 0 (white reads 248).
static void convert_row(const SDL_PixelFormat* f, const uint16_t* src, png_byte* out) {
    for (int x = 0; x < SHOT_WIDTH; x++) {
        uint32_t p = src[x];
        out[3 * x + 0] = static_cast<png_byte>(((p & f->Rmask) >> f->Rshift) << f->Rloss);
        out[3 * x + 1] = static_cast<png_byte>(((p & f->Gmask) >> f->Gshift) << f->Gloss);
        out[3 * x + 2] = static_cast<png_byte>(((p & f->Bmask) >> f->Bshift) << f->Bloss);
    }
}

// libpng reports errors by longjmp to the point set up here; everything that
// must outlive a jump is kept outside the function that calls setjmp.
struct PngWrite {
    FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_byte row[SHOT_WIDTH * 3];
};

// Nothing is logged: an error only abandons the screenshot, a warning is
// ignored.
static void png_fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
static void png_warn(png_structp, png_const_charp) {}

static bool write_image(PngWrite& w) {
    if (setjmp(png_jmpbuf(w.png))) return false;
    png_init_io(w.png, w.file);
    png_set_IHDR(w.png, w.info, SHOT_WIDTH, SHOT_HEIGHT, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(w.png, w.info);
    const SDL_Surface* s = screen_surface;
    const auto* pixels = static_cast<const uint8_t*>(s->pixels);
    for (int y = 0; y < SHOT_HEIGHT; y++) {
        convert_row(s->format, reinterpret_cast<const uint16_t*>(pixels + y * s->pitch), w.row);
        png_write_row(w.png, w.row);
    }
    png_write_end(w.png, w.info);
    return true;
}

int png_write_screen(const char* path) {
    const SDL_Surface* s = screen_surface;
    if (!s || !s->pixels || s->format->BytesPerPixel != 2 || s->w < SHOT_WIDTH || s->h < SHOT_HEIGHT)
        return 1;
    static PngWrite w;
    w = PngWrite{};
    w.file = std::fopen(path, "wb");
    if (!w.file) return 1;
    // The version must be the one this program was compiled against: libpng
    // refuses to create a write structure for any other.
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_fail, png_warn);
    if (!w.png) {
        std::fclose(w.file);
        return 1;
    }
    w.info = png_create_info_struct(w.png);
    if (!w.info) {
        png_destroy_write_struct(&w.png, nullptr);
        std::fclose(w.file);
        return 1;
    }
    bool ok = write_image(w);
    png_destroy_write_struct(&w.png, &w.info);
    // Closing flushes the last buffered bytes, so it can fail too.
    int closed = std::fclose(w.file);
    return ok && closed == 0 ? 0 : 1;
}
