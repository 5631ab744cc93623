// A headless screen, an LCD surface and an LCD image of our own for the
// display's unit tests; the settings record and the display start as at
// start-up, as every test does (support/fresh_state.cpp).
#pragma once
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "base/platform.h"
#include "gfx/draw.h"
#include "base/settings.h"
#include "video/lcd.h"

class VideoTest : public ::testing::Test {
protected:
    uint8_t image[LCD_IMAGE_SIZE] = {};

    void SetUp() override {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        screen_surface = SDL_SetVideoMode(320, 240, 16, 0);
        ASSERT_NE(screen_surface, nullptr) << SDL_GetError();
        open_lcd();
        lcd_set_base(image);
    }
    // The LCD surface in the screen's format and the display's tables, as
    // start-up makes them.
    static void open_lcd() {
        const SDL_PixelFormat* f = screen_surface->format;
        lcd_surface = SDL_CreateRGBSurface(0, 240, 128, f->BitsPerPixel, f->Rmask, f->Gmask, f->Bmask, 0);
        ASSERT_NE(lcd_surface, nullptr);
        ASSERT_EQ(lcd_init(), 1);
    }
    void TearDown() override {
        platform_reset_hooks();  // a test's clock goes with it
        SDL_Quit();
    }

    static uint16_t screen_px(int x, int y) {
        auto* row = static_cast<uint8_t*>(screen_surface->pixels) + y * screen_surface->pitch;
        return reinterpret_cast<uint16_t*>(row)[x];
    }
    static uint16_t lcd_px(int x, int y) {
        auto* row = static_cast<uint8_t*>(lcd_surface->pixels) + y * lcd_surface->pitch;
        return reinterpret_cast<uint16_t*>(row)[x];
    }
    static void fill_with(uint16_t colour) {
        for (int y = 0; y < 240; y++)
            for (int x = 0; x < 320; x++) {
                auto* row = static_cast<uint8_t*>(screen_surface->pixels) + y * screen_surface->pitch;
                reinterpret_cast<uint16_t*>(row)[x] = colour;
            }
    }
    static uint16_t rgb(int r, int g, int b) { return SDL_MapRGB(screen_surface->format, r, g, b); }

    void set_lcd_pixel(int x, int y, bool on) {
        uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
        uint8_t& b = image[y * LCD_ROW_BYTES + x / 8];
        b = on ? (b | bit) : (b & ~bit);
    }
    // Runs the three samples of one display frame over the current image.
    static void display_frame() {
        for (int i = 0; i < LCD_SAMPLES_PER_FRAME; i++) lcd_frame();
    }
};
