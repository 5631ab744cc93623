// A real 320x240x16 SDL screen (dummy video driver) for checking what the
// drawing calls leave in its pixels.
#pragma once
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gfx/draw.h"

class ScreenTest : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        screen_surface = SDL_SetVideoMode(320, 240, 16, 0);
        ASSERT_NE(screen_surface, nullptr) << SDL_GetError();
        fill_screen(0);
    }
    void TearDown() override { SDL_Quit(); }

    static uint16_t pixel(int x, int y) {
        auto* row = static_cast<uint8_t*>(screen_surface->pixels) + y * screen_surface->pitch;
        return reinterpret_cast<uint16_t*>(row)[x];
    }
    static std::vector<uint16_t> snapshot() {
        std::vector<uint16_t> v(320 * 240);
        for (int y = 0; y < 240; y++)
            for (int x = 0; x < 320; x++) v[static_cast<size_t>(y * 320 + x)] = pixel(x, y);
        return v;
    }
    static bool glyph_bit(int code, int row, int col) { return font_6x10[code * 10 + row] & (0x20 >> col); }

    // Reads back text drawn over the background: the glyph codes of `n`
    // cells from (x, y) whose set pixels are `colour` and whose clear pixels
    // are the current background, '?' for a cell no glyph fits. A blank
    // cell reads as a space.
    static std::string text_at(int x, int y, int n, uint16_t colour) {
        std::string out;
        for (int i = 0; i < n; i++) {
            const int cx = x + 6 * i;
            char found = '?';
            for (int k = 0; k < 256; k++) {
                const int code = (k + 0x20) % 256;  // blanks read as ' '
                if (cell_shows(cx, y, code, colour)) {
                    found = static_cast<char>(code);
                    break;
                }
            }
            out += found;
        }
        return out;
    }
    static bool cell_shows(int x, int y, int code, uint16_t colour) {
        for (int r = 0; r < 10; r++)
            for (int c = 0; c < 6; c++) {
                const uint16_t want = glyph_bit(code, r, c) ? colour : background_rgb(x + c, y + r);
                if (pixel(x + c, y + r) != want) return false;
            }
        return true;
    }

    // A 320x240 picture laid out as the pictures are kept (red first in
    // memory), whose every pixel has its own colour.
    static SDL_Surface* patterned_picture() {
#if SDL_BYTEORDER == SDL_LIL_ENDIAN
        SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 240, 24, 0x0000FF, 0x00FF00, 0xFF0000, 0);
#else
        SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 240, 24, 0xFF0000, 0x00FF00, 0x0000FF, 0);
#endif
        for (int y = 0; y < 240; y++)
            for (int x = 0; x < 320; x++) {
                uint8_t* p = static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 3;
                p[0] = static_cast<uint8_t>(x * 8);
                p[1] = static_cast<uint8_t>(y * 4);
                p[2] = static_cast<uint8_t>(96 + (x + y) % 64);
            }
        return s;
    }
    // The patterned picture as the menu picture, shown.
    static void show_patterned_menu() {
        if (menu_picture) SDL_FreeSurface(menu_picture);
        menu_picture = patterned_picture();
        show_menu_background();
    }
    static uint16_t picture_colour(SDL_Surface* s, int x, int y) {
        const uint8_t* p = static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel;
        return map_rgb(p[0], p[1], p[2]);
    }
};
