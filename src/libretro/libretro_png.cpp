// The core's picture loader. SDL_image's static archive is not built as
// position-independent code, so the core, which carries its own SDL, cannot
// take it; the program's pictures are all PNG, which libpng reads here into
// the surfaces SDL_image makes of them: 24-bit RGB, or 32-bit RGBA with
// per-pixel alpha where the picture has transparency, bytes in file order.
#include <SDL.h>
#include <SDL_image.h>
#include <png.h>

#include <csetjmp>
#include <vector>

namespace {

void read_from_rw(png_structp png, png_bytep out, png_size_t n) {
    auto* rw = static_cast<SDL_RWops*>(png_get_io_ptr(png));
    if (SDL_RWread(rw, out, 1, static_cast<int>(n)) != static_cast<int>(n)) png_error(png, "short read");
}

SDL_Surface* decode(SDL_RWops* rw) {
    png_byte signature[8];
    if (SDL_RWread(rw, signature, 1, 8) != 8 || png_sig_cmp(signature, 0, 8) != 0) return nullptr;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return nullptr;
    png_infop info = png_create_info_struct(png);
    SDL_Surface* volatile surface = nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        if (surface) SDL_FreeSurface(surface);
        return nullptr;
    }
    png_set_read_fn(png, rw, read_from_rw);
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    png_set_strip_16(png);
    png_set_packing(png);
    png_set_expand(png);  // palette and grey to RGB, transparency to alpha
    png_set_gray_to_rgb(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    const int channels = png_get_channels(png, info);
    if (channels != 3 && channels != 4) png_error(png, "unexpected channels");
#if SDL_BYTEORDER == SDL_LIL_ENDIAN
    const Uint32 rmask = 0x000000FF, gmask = 0x0000FF00, bmask = 0x00FF0000, amask = channels == 4 ? 0xFF000000 : 0;
#else
    const int s = channels == 4 ? 0 : 8;
    const Uint32 rmask = 0xFF000000 >> s, gmask = 0x00FF0000 >> s, bmask = 0x0000FF00 >> s,
                 amask = channels == 4 ? 0x000000FF : 0;
#endif
    surface = SDL_CreateRGBSurface(SDL_SWSURFACE, static_cast<int>(w), static_cast<int>(h), 8 * channels, rmask,
                                   gmask, bmask, amask);
    if (!surface) png_error(png, "no surface");
    std::vector<png_bytep> rows(h);
    for (png_uint_32 y = 0; y < h; y++)
        rows[y] = static_cast<png_bytep>(surface->pixels) + static_cast<size_t>(y) * surface->pitch;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return surface;
}

}  // namespace

SDL_Surface* IMG_Load_RW(SDL_RWops* src, int freesrc) {
    if (!src) return nullptr;
    SDL_Surface* s = decode(src);
    if (freesrc) SDL_RWclose(src);
    if (!s) SDL_SetError("not a picture the core can read");
    return s;
}
