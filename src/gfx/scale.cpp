#include "gfx/scale.h"

#include <SDL.h>

#include <cstdint>
#include <cstring>
#include <vector>

int display_scale;
SDL_Surface* window_surface;
uint64_t scaled_rows_total;

int fitting_scale(int desktop_w, int desktop_h) {
    int n = MAX_DISPLAY_SCALE;
    // 80 %, in integers: 5 * (n * 320) <= 4 * w.
    while (n > 1 && (5 * n * SCREEN_WIDTH > 4 * desktop_w || 5 * n * SCREEN_HEIGHT > 4 * desktop_h)) n--;
    return n;
}

int scale_within(int desktop_w, int desktop_h) {
    int n = MAX_DISPLAY_SCALE;
    while (n > 1 && (n * SCREEN_WIDTH > desktop_w || n * SCREEN_HEIGHT > desktop_h)) n--;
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

// Window rows n*y .. n*y + n - 1 from screen row y.
template <int N>
void scale_row(const SDL_Surface* src, SDL_Surface* dst, int y) {
    const size_t row_bytes = static_cast<size_t>(src->w) * N * sizeof(uint16_t);
    const auto* in = reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(src->pixels) + y * src->pitch);
    auto* first = static_cast<uint8_t*>(dst->pixels) + y * N * dst->pitch;
    widen_row<N>(in, reinterpret_cast<uint16_t*>(first), src->w);
    // The other N - 1 rows are copies of the first.
    for (int k = 1; k < N; k++) std::memcpy(first + k * dst->pitch, first, row_bytes);
}

using RowScaler = void (*)(const SDL_Surface*, SDL_Surface*, int);
RowScaler row_scaler(int n) {
    switch (n) {
        case 2: return scale_row<2>;
        case 3: return scale_row<3>;
        case 4: return scale_row<4>;
        case 5: return scale_row<5>;
        case 6: return scale_row<6>;
        default: return nullptr;
    }
}

bool fits(const SDL_Surface* src, const SDL_Surface* dst, int n) {
    return dst->w >= src->w * n && dst->h >= src->h * n && src->format->BytesPerPixel == 2 &&
           dst->format->BytesPerPixel == 2 && row_scaler(n) != nullptr;
}

// Both surfaces locked for the duration of `body`, where SDL asks for it.
template <class F>
void with_locked(const SDL_Surface* src, SDL_Surface* dst, F body) {
    SDL_Surface* s = const_cast<SDL_Surface*>(src);
    const bool lock_src = SDL_MUSTLOCK(s), lock_dst = SDL_MUSTLOCK(dst);
    if (lock_src && SDL_LockSurface(s) != 0) return;
    if (lock_dst && SDL_LockSurface(dst) != 0) {
        if (lock_src) SDL_UnlockSurface(s);
        return;
    }
    body();
    if (lock_dst) SDL_UnlockSurface(dst);
    if (lock_src) SDL_UnlockSurface(s);
}

// The screen as last scaled into the window: most frames change a few rows
// (the calculator redraws a line of text), and copying only those keeps the
// scaled window far cheaper than a full copy nine times the screen's size.
std::vector<uint16_t> shown;
const SDL_Surface* shown_in;
int shown_scale;

}  // namespace

void scale_frame(const SDL_Surface* src, SDL_Surface* dst, int n) {
    if (!fits(src, dst, n)) return;
    const RowScaler scale = row_scaler(n);
    with_locked(src, dst, [&] {
        for (int y = 0; y < src->h; y++) scale(src, dst, y);
    });
}

int scale_changed_rows(const SDL_Surface* src, SDL_Surface* dst, int n, SDL_Rect* bands, int max) {
    if (!fits(src, dst, n) || max <= 0) return 0;
    const RowScaler scale = row_scaler(n);
    const size_t w = static_cast<size_t>(src->w);
    const bool all = shown_in != dst || shown_scale != n || shown.size() != w * src->h;
    if (all) {
        shown.assign(w * src->h, 0);
        shown_in = dst;
        shown_scale = n;
    }
    int count = 0;
    with_locked(src, dst, [&] {
        for (int y = 0; y < src->h; y++) {
            const auto* in =
                reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(src->pixels) + y * src->pitch);
            uint16_t* seen = &shown[w * y];
            if (!all && std::memcmp(in, seen, w * sizeof(uint16_t)) == 0) continue;
            std::memcpy(seen, in, w * sizeof(uint16_t));
            scale(src, dst, y);
            scaled_rows_total++;
            SDL_Rect* last = count ? &bands[count - 1] : nullptr;
            if (last && last->y + last->h == y * n) {
                last->h = static_cast<Uint16>(last->h + n);  // joins the band above
            } else if (count < max) {
                bands[count++] = {0, static_cast<Sint16>(y * n), static_cast<Uint16>(w * n), static_cast<Uint16>(n)};
            } else {
                last->h = static_cast<Uint16>(y * n + n - last->y);  // out of bands: the last one grows
            }
        }
    });
    return count;
}

void scale_reset() {
    display_scale = 0;
    window_surface = nullptr;
    scaled_rows_total = 0;
    shown.clear();
    shown_in = nullptr;
    shown_scale = 0;
}

void (*screen_shown_hook)(const SDL_Surface* screen);

void present_screen(SDL_Surface* screen) {
    if (!window_surface || window_surface == screen) {
        SDL_Flip(screen);
    } else {
        SDL_Rect bands[SCREEN_HEIGHT];
        const int count = scale_changed_rows(screen, window_surface, display_scale, bands, SCREEN_HEIGHT);
        if (count > 0) SDL_UpdateRects(window_surface, count, bands);
    }
    if (screen_shown_hook) screen_shown_hook(screen);
}
