#include "video/screenshot.h"

#include <SDL.h>
#include <png.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/files.h"
#include "base/platform.h"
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

// One row as R, G, B bytes. Each channel is moved to the top of its byte,
// so a 5-bit channel keeps its low three bits 0 (white reads 248).
static void convert_row(const SDL_PixelFormat* f, const uint16_t* src, int w, png_byte* out) {
    for (int x = 0; x < w; x++) {
        uint32_t p = src[x];
        out[3 * x + 0] = static_cast<png_byte>(((p & f->Rmask) >> f->Rshift) << f->Rloss);
        out[3 * x + 1] = static_cast<png_byte>(((p & f->Gmask) >> f->Gshift) << f->Gloss);
        out[3 * x + 2] = static_cast<png_byte>(((p & f->Bmask) >> f->Bshift) << f->Bloss);
    }
}

static void png_append(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
static void png_flush_none(png_structp) {}

// Nothing is logged: an error only abandons the picture, a warning is
// ignored.
static void png_fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
static void png_warn(png_structp, png_const_charp) {}

// libpng reports errors by longjmp to the point set up here; the row buffer
// and the output outlive a jump in the caller.
static bool write_image(png_structp png, png_infop info, const SDL_Surface* s, int w, int h, png_byte* row,
                        std::vector<uint8_t>& out) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, &out, png_append, png_flush_none);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const auto* pixels = static_cast<const uint8_t*>(s->pixels);
    for (int y = 0; y < h; y++) {
        convert_row(s->format, reinterpret_cast<const uint16_t*>(pixels + y * s->pitch), w, row);
        png_write_row(png, row);
    }
    png_write_end(png, info);
    return true;
}

bool png_encode_surface(const SDL_Surface* s, int w, int h, std::vector<uint8_t>& out) {
    if (!s || !s->pixels || s->format->BytesPerPixel != 2 || s->w < w || s->h < h) return false;
    out.clear();
    std::vector<png_byte> row(static_cast<size_t>(w) * 3);
    // The version must be the one this program was compiled against: libpng
    // refuses to create a write structure for any other.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_fail, png_warn);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    const bool ok = info && write_image(png, info, s, w, h, row.data(), out);
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return ok;
}

// The picture is made whole in memory and then replaces the file, so a
// failure (a full disk, a FIFO or a folder where the file belongs) leaves
// an older screenshot of that name as it was and never waits on anything.
// A link at the name is replaced, not followed: these names are the
// program's own, so a link there never points where the user keeps things.
int png_write_screen(const char* path) {
    const SDL_Surface* s = screen_surface;
    std::vector<uint8_t> png;
    if (!png_encode_surface(s, SHOT_WIDTH, SHOT_HEIGHT, png)) {
        report(ReportKind::ERROR, "**Error: Could not save \"%s\": no picture of the screen", path);
        return 1;
    }
    if (write_file_replacing(path, png.data(), png.size(), false) != 0) {
        report(ReportKind::ERROR, "**Error: Could not save \"%s\": %s", path, std::strerror(errno));
        return 1;
    }
    return 0;
}
