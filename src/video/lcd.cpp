#include "video/lcd.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/platform.h"
#include "gfx/draw.h"
#include "gfx/scale.h"
#include "base/settings.h"
#include "video/screenshot.h"

SDL_Surface* lcd_surface;
uint8_t* lcd_plane;
int screenshot_countdown;
uint16_t lcd_off_colour;
uint16_t lcd_on_colour;
uint64_t lcd_frames_total;
uint64_t lcd_frames_drawn;

static int sample_counter;

// Expansion of one LCD byte into eight plane bytes, leftmost pixel first:
//
//   LCD byte   b7 b6 b5 b4 b3 b2 b1 b0
//   plane      [0][1][2][3][4][5][6][7]   each 0 or 1
//
// An entry is held as one 64-bit word in plane byte order, so a sample
// copies or adds eight pixels at once. Counts never exceed 3, so the byte
// lanes of the addition never carry into each other.
static uint64_t expand_table[256];

// The plane as words: the plane one of the frame's samples (below) left,
// lcd_plane pointing at it too.
static uint64_t* plane_words;

// A still screen shows the same LCD bytes sample after sample. Each of a
// frame's samples keeps the bytes it read and the plane it leaves, in a
// buffer of its own that the plane then is. A sample that reads the bytes
// the same sample of the frame before read, after samples that all did too,
// finds its plane already made, from the same counts, once the bytes have
// been read twice in a row: it only points the plane at it, instead of
// adding up the counts once more. A front end that writes into the plane
// says so (lcd_plane_written), and every sample is made again.
struct SampleMemo {
    uint8_t bytes[LCD_IMAGE_SIZE];
    uint64_t* plane;  // allocated once and kept, like every long-lived buffer
    bool valid;       // plane holds the counts of samples 0..k from their bytes
};
static SampleMemo sample_memo[LCD_SAMPLES_PER_FRAME];
// Whether this frame's samples so far read the bytes their memos hold.
static bool samples_as_remembered;

// Counts every change of a plane buffer's content: a plane made by a
// sample, a front end's write, a reset. The plane a frame ends on is known
// to be the picture compared before when it is the same buffer, unchanged.
static uint64_t plane_changes;
static const uint64_t* shown_words;  // the buffer shown_plane was compared with
static uint64_t shown_changes;       // plane_changes then

static void show_plane(uint64_t* words) {
    plane_words = words;
    lcd_plane = reinterpret_cast<uint8_t*>(words);
}

void lcd_plane_written() {
    plane_changes++;
    for (SampleMemo& m : sample_memo) m.valid = false;
    samples_as_remembered = false;
}

// Whether the bytes at a and b are the same, 64 at a time (an early exit
// for every byte matters little here: a changed screen differs at once).
static bool same_bytes(const uint8_t* a, const uint8_t* b) {
    static_assert(LCD_IMAGE_SIZE % 64 == 0);
    for (int i = 0; i < LCD_IMAGE_SIZE; i += 64) {
        uint64_t x[8], y[8], d = 0;
        std::memcpy(x, a + i, 64);
        std::memcpy(y, b + i, 64);
        for (int j = 0; j < 8; j++) d |= x[j] ^ y[j];
        if (d) return false;
    }
    return true;
}

// Eight pixels of the screen's format for every pattern of eight plane
// counts, indexed by plane_key: a drawn row takes one lookup and one 16-byte
// copy per eight pixels.
static uint16_t pixel_table[256][8];

// The full-width stretch (320 pixels from 240) shows every three source
// pixels a, b, c as a, a, b, c, so 24 source pixels (three plane words)
// become 32. Entry [p][key] holds the screen pixels that the eight pixels
// of the p-th word of such a group become: 11, 11 and 10 of them, starting
// at 0, 11 and 22.
constexpr int WIDE_GROUP = 32;
constexpr int wide_start[3] = {0, 11, 22};
constexpr int wide_count[3] = {11, 11, 10};
static uint16_t wide_table[3][256][12];

static uint32_t fps_tally;
static uint32_t fps_next_ms;

// The plane and render mode of the LCD picture on the screen (see
// lcd_picture_shown).
static uint64_t* shown_plane;
static int shown_mode = -1;
static int shown_buffers;  // display buffers holding that picture
static bool overlay_was_shown;

static bool no_overlay() { return false; }

static const char* corner_note;

void lcd_set_corner_note(const char* text) {
    corner_note = text;
    shown_buffers = 0;
}
static void draw_no_overlay() {}
LcdOverlay lcd_overlay = {no_overlay, draw_no_overlay};

static void build_expand_table() {
    for (int v = 0; v < 256; v++) {
        uint8_t bytes[8];
        for (int i = 0; i < 8; i++) bytes[i] = static_cast<uint8_t>((v >> (7 - i)) & 1);
        std::memcpy(&expand_table[v], bytes, sizeof bytes);
    }
}

// One bit per pixel of a plane word, 1 where the count is nonzero. Counts
// use bits 0-1 of their byte, so OR-ing in the byte shifted down by one puts
// "nonzero" into bit 0; the multiplication gathers the eight bit-0s into
// the top byte. The order the bits land in depends on the host's byte
// order, which build_pixel_table takes care of by building through it.
static inline unsigned plane_key(uint64_t w) {
    uint64_t nonzero = (w | (w >> 1)) & 0x0101010101010101ull;
    return static_cast<unsigned>((nonzero * 0x0102040810204080ull) >> 56);
}

static void build_pixel_table() {
    bool seen[256] = {};
    for (int pattern = 0; pattern < 256; pattern++) {
        uint8_t counts[8];
        for (int i = 0; i < 8; i++) counts[i] = static_cast<uint8_t>((pattern >> i) & 1);
        uint64_t w;
        std::memcpy(&w, counts, sizeof w);
        unsigned key = plane_key(w);
        if (seen[key]) std::abort();  // the gather must tell all 256 patterns apart
        seen[key] = true;
        for (int i = 0; i < 8; i++) pixel_table[key][i] = counts[i] ? lcd_on_colour : lcd_off_colour;
    }
    for (int p = 0; p < 3; p++)
        for (int key = 0; key < 256; key++)
            for (int d = 0; d < wide_count[p]; d++) {
                const int out = wide_start[p] + d;  // screen pixel within the group
                const int in = out / 4 * 3 + (out % 4 == 0 ? 0 : out % 4 - 1);
                wide_table[p][key][d] = pixel_table[key][in - 8 * p];
            }
}

int lcd_init() {
    build_expand_table();
    if (!shown_plane) shown_plane = new uint64_t[LCD_PLANE_SIZE / 8]();
    for (SampleMemo& m : sample_memo)
        if (!m.plane) m.plane = new uint64_t[LCD_PLANE_SIZE / 8]();
    if (!plane_words) show_plane(sample_memo[LCD_SAMPLES_PER_FRAME - 1].plane);
    lcd_plane_written();
    shown_mode = -1;
    lcd_off_colour = map_rgb(181, 211, 242);
    lcd_on_colour = map_rgb(0, 0, 0);
    build_pixel_table();
    sample_counter = 0;
    return 1;
}

// Four bytes per pass: the loop's own counting then costs less than the
// lookups.
static void sample() {
    static_assert(LCD_IMAGE_SIZE % 4 == 0);
    const uint8_t* src = lcd_base();
    SampleMemo& memo = sample_memo[sample_counter];
    const bool same = (sample_counter == 0 || samples_as_remembered) && same_bytes(memo.bytes, src);
    samples_as_remembered = same;
    if (same && memo.valid) {
        show_plane(memo.plane);
        return;
    }
    if (!same) std::memcpy(memo.bytes, src, LCD_IMAGE_SIZE);
    memo.valid = same;
    plane_changes++;
    uint64_t* dst = memo.plane;
    if (sample_counter == 0) {
        for (int i = 0; i < LCD_IMAGE_SIZE; i += 4) {
            dst[i] = expand_table[src[i]];
            dst[i + 1] = expand_table[src[i + 1]];
            dst[i + 2] = expand_table[src[i + 2]];
            dst[i + 3] = expand_table[src[i + 3]];
        }
    } else {
        const uint64_t* sum = plane_words;  // the counts of the samples before
        for (int i = 0; i < LCD_IMAGE_SIZE; i += 4) {
            dst[i] = sum[i] + expand_table[src[i]];
            dst[i + 1] = sum[i + 1] + expand_table[src[i + 1]];
            dst[i + 2] = sum[i + 2] + expand_table[src[i + 2]];
            dst[i + 3] = sum[i + 3] + expand_table[src[i + 3]];
        }
    }
    show_plane(dst);
}

// Writes the plane as pixels into a 16-bit surface at (x0, y0), eight at a
// time through pixel_table, without a branch per pixel.
static void plane_to_pixels(SDL_Surface* s, int x0, int y0) {
    bool must_lock = SDL_MUSTLOCK(s);
    if (must_lock && SDL_LockSurface(s) != 0) return;
    auto* base = static_cast<uint8_t*>(s->pixels);
    const uint64_t* src = plane_words;
    for (int y = 0; y < LCD_HEIGHT; y++) {
        auto* row = reinterpret_cast<uint16_t*>(base + (y0 + y) * s->pitch) + x0;
        for (int x = 0; x < LCD_ROW_BYTES; x++) std::memcpy(row + 8 * x, pixel_table[plane_key(src[x])], 16);
        src += LCD_ROW_BYTES;
    }
    if (must_lock) SDL_UnlockSurface(s);
}

void lcd_plane_to_surface() { plane_to_pixels(lcd_surface, 0, 0); }

// Fills screen rows dy to dy + dh - 1 (dw pixels from column dx) with both
// surfaces locked where SDL asks for it: destination row y shows source row
// (y * step) >> 16, step = (128 << 16) / dh. fill(out, sy) draws a row; a
// row showing the same source row as the one above it is copied whole.
template <class Fill>
static void scale_rows(int dx, int dy, int dw, int dh, Fill fill) {
    SDL_Surface* dst = screen_surface;
    SDL_Surface* src = lcd_surface;
    bool lock_dst = SDL_MUSTLOCK(dst), lock_src = SDL_MUSTLOCK(src);
    if (lock_dst && SDL_LockSurface(dst) != 0) return;
    if (lock_src && SDL_LockSurface(src) != 0) {
        if (lock_dst) SDL_UnlockSurface(dst);
        return;
    }
    const uint32_t row_step = (static_cast<uint32_t>(LCD_HEIGHT) << 16) / static_cast<uint32_t>(dh);
    const uint16_t* previous = nullptr;
    int previous_row = -1;
    for (int y = 0; y < dh; y++) {
        int sy = static_cast<int>((y * row_step) >> 16);
        auto* out = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(dst->pixels) + (dy + y) * dst->pitch) + dx;
        if (sy == previous_row) {
            std::memcpy(out, previous, static_cast<size_t>(dw) * sizeof(uint16_t));
        } else {
            fill(out, sy);
            previous_row = sy;
        }
        previous = out;
    }
    if (lock_src) SDL_UnlockSurface(src);
    if (lock_dst) SDL_UnlockSurface(dst);
}

// Nearest-neighbour scaling of the whole LcdSurface onto a screen
// rectangle, in 16.16 fixed point: destination pixel i shows source pixel
// (i * step) >> 16 with step = (source size << 16) / destination size, in
// both directions. This is the mapping of SDL's software stretch, done here
// because it is the costliest step of a drawn frame: a destination row that
// shows the same source row as the one above it is copied whole, and the
// column map is computed once per rectangle instead of per row.
static void stretch_to_screen(int dx, int dy, int dw, int dh) {
    static uint16_t column_of[320];
    static int mapped_width;
    if (dw > 320 || dw <= 0 || dh <= 0) return;
    if (mapped_width != dw) {
        uint32_t step = (static_cast<uint32_t>(LCD_WIDTH) << 16) / static_cast<uint32_t>(dw);
        for (int i = 0; i < dw; i++) column_of[i] = static_cast<uint16_t>((i * step) >> 16);
        mapped_width = dw;
    }
    scale_rows(dx, dy, dw, dh, [dw](uint16_t* out, int sy) {
        const auto* in = reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(lcd_surface->pixels) +
                                                           sy * lcd_surface->pitch);
        if (dw == 320) {
            // The full-width modes: every three source pixels a, b, c
            // become a, a, b, c, the same as the column map gives.
            for (int x = 0; x < LCD_WIDTH; x += 3, out += 4) {
                out[0] = out[1] = in[x];
                out[2] = in[x + 1];
                out[3] = in[x + 2];
            }
        } else {
            for (int x = 0; x < dw; x++) out[x] = in[column_of[x]];
        }
    });
}

// Word p of source group g: eight surface pixels and their screen pixels.
template <int P>
static inline void wide_word(const uint64_t* words, uint16_t* surface_row, uint16_t* out, int g) {
    const unsigned key = plane_key(words[3 * g + P]);
    std::memcpy(surface_row + 8 * (3 * g + P), pixel_table[key], 16);
    std::memcpy(out + WIDE_GROUP * g + wide_start[P], wide_table[P][key], wide_count[P] * sizeof(uint16_t));
}

// lcd_plane_to_surface followed by the full-width stretch onto rows dy to
// dy + dh - 1, in one pass: each plane word's pixel pattern is looked up
// once and written to LcdSurface and, through wide_table, straight to the
// screen. The result is the same as converting and then stretching, for
// any height of at least 128 rows (every source row is then shown and so
// converted).
static void plane_to_wide_screen(int dy, int dh) {
    scale_rows(0, dy, 320, dh, [](uint16_t* out, int sy) {
        auto* surface_row = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(lcd_surface->pixels) +
                                                        sy * lcd_surface->pitch);
        const uint64_t* words = plane_words + sy * LCD_ROW_BYTES;
        for (int g = 0; g < LCD_ROW_BYTES / 3; g++) {
            wide_word<0>(words, surface_row, out, g);
            wide_word<1>(words, surface_row, out, g);
            wide_word<2>(words, surface_row, out, g);
        }
    });
}

static void draw_lcd() {
    switch (settings.ti92_render_mode) {
        case 0:  // "normal": 1:1, centred
            fill_screen(lcd_off_colour);
            plane_to_pixels(screen_surface, 40, 56);
            break;
        case 1:  // "width": full width, aspect kept
            fill_screen(lcd_off_colour);
            plane_to_wide_screen(35, 170);
            break;
        case 2:  // "x125": one and a quarter times
            lcd_plane_to_surface();
            fill_screen(lcd_off_colour);
            stretch_to_screen(10, 40, 300, 160);
            break;
        case 3:  // "max": the whole screen
            plane_to_wide_screen(0, 240);
            break;
        default:  // an unknown mode leaves the screen as it was
            break;
    }
}

// A drawn frame whose plane and render mode are those of the frames drawn
// just before it finds its picture already on the screen: once it has been
// drawn into both display buffers, converting it again would write the same
// pixels. Anything else that draws over the LCD picture ends with
// lcd_clear_screen (the menus) or is the overlay (the on-screen keyboard),
// drawn over it every frame while it is shown; either makes the next frames
// convert again.

// Whether this frame can leave the LCD picture as it stands.
static bool lcd_picture_shown() {
    const bool overlay = lcd_overlay.shown();
    const bool unchanged = shown_words == plane_words && shown_changes == plane_changes;
    const bool same = !overlay && !overlay_was_shown && shown_mode == settings.ti92_render_mode &&
                      (unchanged || std::memcmp(shown_plane, plane_words, LCD_PLANE_SIZE) == 0);
    overlay_was_shown = overlay;
    // From here on shown_plane holds this plane.
    shown_words = plane_words;
    shown_changes = plane_changes;
    if (same && shown_buffers >= 2) return true;
    if (same) {
        shown_buffers++;
    } else {
        std::memcpy(shown_plane, plane_words, LCD_PLANE_SIZE);
        shown_mode = settings.ti92_render_mode;
        shown_buffers = 1;
    }
    return false;
}

bool lcd_sample_frame() {
    if (!lcd_base() || !plane_words) return false;
    sample();
    if (++sample_counter < LCD_SAMPLES_PER_FRAME) return false;
    sample_counter = 0;
    return true;
}

void lcd_frame() {
    if (!lcd_sample_frame()) return;

    if (settings.skip_countdown > 0) {
        if (settings.psp_skip_max_frame != 0) settings.skip_countdown--;
    } else {
        settings.skip_countdown = settings.psp_skip_max_frame;
        if (!lcd_picture_shown()) draw_lcd();
        if (lcd_overlay.shown()) lcd_overlay.draw();
        if (settings.ti92_view_fps) {
            char text[16];
            std::snprintf(text, sizeof text, "%3d", settings.fps_value);
            draw_text_bg(0, 0, text, 0, lcd_off_colour);
        }
        // Two pixels short of the edge: text reaching the last column would
        // wrap to the next line.
        if (corner_note)
            draw_text_bg(SCREEN_WIDTH - 2 - 6 * static_cast<int>(std::strlen(corner_note)), 0, corner_note,
                         lcd_off_colour, 0);
        flip_screen();
        lcd_frames_drawn++;
        if (screenshot_countdown != 0 && --screenshot_countdown == 0) screenshot_save();
    }
    if (settings.ti92_view_fps) fps_count();
    lcd_frames_total++;
}

void lcd_clear_screen() {
    shown_buffers = 0;
    for (int i = 0; i < 2; i++) {
        fill_screen(lcd_off_colour);
        flip_screen();
    }
}

void fps_count() {
    fps_tally++;
    uint32_t now = platform_ticks_ms();
    // "Later than" as a signed difference, so the test survives the wrap of
    // the millisecond count.
    if (static_cast<int32_t>(now - fps_next_ms) > 0) {
        fps_next_ms = now + 1000;
        settings.fps_value = static_cast<int>(fps_tally);
        fps_tally = 0;
    }
}

void video_reset() {
    if (lcd_surface) SDL_FreeSurface(lcd_surface);
    lcd_surface = nullptr;
    lcd_off_colour = lcd_on_colour = 0;
    screenshot_countdown = 0;
    lcd_frames_total = lcd_frames_drawn = 0;
    sample_counter = 0;
    fps_tally = 0;
    fps_next_ms = 0;
    for (SampleMemo& m : sample_memo) {
        if (m.plane) std::memset(m.plane, 0, LCD_PLANE_SIZE);
        std::memset(m.bytes, 0, sizeof m.bytes);
    }
    if (plane_words) show_plane(sample_memo[LCD_SAMPLES_PER_FRAME - 1].plane);
    lcd_plane_written();
    if (shown_plane) std::memset(shown_plane, 0, LCD_PLANE_SIZE);
    shown_mode = -1;
    shown_words = nullptr;
    shown_buffers = 0;
    overlay_was_shown = false;
    corner_note = nullptr;
    scale_reset();
}
