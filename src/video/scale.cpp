#include "video/scale.h"

#include <SDL.h>

#include <cstdint>
#include <cstring>

int display_scale;
SDL_Surface* window_surface;

int fitting_scale(int desktop_w, int desktop_h) {
    int n = MAX_DISPLAY_SCALE;
    // 80 %, in integers: 5 * (n * 320) <= 4 * w.
    while (n > 1 && (5 * n * SCREEN_WIDTH > 4 * desktop_w || 5 * n * SCREEN_HEIGHT > 4 * desktop_h)) n--;
    return n;
}

namespace {

// One window row from one screen row: each pixel written N times. N is a
// template argument so the inner repeat unrolls into plain stores.
template <int N>
void widen_row(const uint16_t* in, uint16_t* out, int width) {
    for (int x = 0; x < width; x++, out += N) {
        const uint16_t p = in[x];
        for (int k = 0; k < N; k++) out[k] = p;
    }
}

// Two pixels at a time as one 32-bit store for the common scale of 2.
template <>
void widen_row<2>(const uint16_t* in, uint16_t* out, int width) {
    for (int x = 0; x < width; x++, out += 2) {
        const uint32_t pair = in[x] * 0x00010001u;
        std::memcpy(out, &pair, sizeof pair);
    }
}

template <int N>
void scale_rows(const SDL_Surface* src, SDL_Surface* dst) {
    const size_t row_bytes = static_cast<size_t>(src->w) * N * sizeof(uint16_t);
    for (int y = 0; y < src->h; y++) {
        const auto* in = reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(src->pixels) + y * src->pitch);
        auto* first = static_cast<uint8_t*>(dst->pixels) + y * N * dst->pitch;
        widen_row<N>(in, reinterpret_cast<uint16_t*>(first), src->w);
        // The other N - 1 rows are copies of the first.
        for (int k = 1; k < N; k++) std::memcpy(first + k * dst->pitch, first, row_bytes);
    }
}

}  // namespace

void scale_frame(const SDL_Surface* src, SDL_Surface* dst, int n) {
    if (dst->w < src->w * n || dst->h < src->h * n || src->format->BytesPerPixel != 2 ||
        dst->format->BytesPerPixel != 2)
        return;
    SDL_Surface* s = const_cast<SDL_Surface*>(src);
    const bool lock_src = SDL_MUSTLOCK(s), lock_dst = SDL_MUSTLOCK(dst);
    if (lock_src && SDL_LockSurface(s) != 0) return;
    if (lock_dst && SDL_LockSurface(dst) != 0) {
        if (lock_src) SDL_UnlockSurface(s);
        return;
    }
    switch (n) {
        case 2: scale_rows<2>(src, dst); break;
        case 3: scale_rows<3>(src, dst); break;
        case 4: scale_rows<4>(src, dst); break;
        case 5: scale_rows<5>(src, dst); break;
        case 6: scale_rows<6>(src, dst); break;
        default: break;
    }
    if (lock_dst) SDL_UnlockSurface(dst);
    if (lock_src) SDL_UnlockSurface(s);
}

SDL_Surface* surface_to_flip(SDL_Surface* screen) {
    if (!window_surface || window_surface == screen) return screen;
    scale_frame(screen, window_surface, display_scale);
    return window_surface;
}
