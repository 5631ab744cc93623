// Integer scaling of the finished frame for a desktop window.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "gfx/draw.h"
#include "gfx/scale.h"

namespace {

TEST(DisplayScale, LargestFittingFourFifthsOfTheDesktop) {
    const struct {
        int w, h, scale;
    } cases[] = {
        {0, 0, 1},         // no desktop size known (the dummy driver)
        {320, 240, 1},     // the handheld's own screen
        {640, 480, 1},     // 2x would fill it entirely
        {800, 600, 2},     // 640x480 is exactly 80 %
        {1024, 768, 2},    {1280, 1024, 3}, {1920, 1080, 3},
        {2560, 1440, 4},   {3840, 2160, 6}, {7680, 4320, 6},  // at most 6
        {1920, 400, 1},    // a wide, low desktop: the height decides
    };
    for (const auto& c : cases) EXPECT_EQ(fitting_scale(c.w, c.h), c.scale) << c.w << "x" << c.h;
}

// An asked-for scale too large for the desktop becomes the largest whose
// window fits on it whole.
TEST(DisplayScale, LargestWithinTheWholeDesktop) {
    const struct {
        int w, h, scale;
    } cases[] = {
        {320, 240, 1},   {319, 240, 1},   {640, 480, 2},    {639, 480, 1},  {1280, 1024, 4},
        {1280, 959, 3},  {1920, 1080, 4}, {3840, 2160, 6},  {1920, 400, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(scale_within(c.w, c.h), c.scale) << c.w << "x" << c.h;
}

uint16_t px(SDL_Surface* s, int x, int y) {
    return reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch)[x];
}

// Every window pixel shows the screen pixel it covers, at each scale.
TEST(DisplayScale, EachPixelBecomesAnNByNBlock) {
    SDL_Surface* src = SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 240, 16, 0xF800, 0x07E0, 0x001F, 0);
    ASSERT_NE(src, nullptr);
    uint32_t seed = 12345;
    for (int y = 0; y < 240; y++)
        for (int x = 0; x < 320; x++) {
            seed = seed * 1103515245u + 12345u;
            reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(src->pixels) + y * src->pitch)[x] =
                static_cast<uint16_t>(seed >> 16);
        }
    for (int n = 2; n <= MAX_DISPLAY_SCALE; n++) {
        SCOPED_TRACE(n);
        SDL_Surface* dst = SDL_CreateRGBSurface(SDL_SWSURFACE, 320 * n, 240 * n, 16, 0xF800, 0x07E0, 0x001F, 0);
        ASSERT_NE(dst, nullptr);
        scale_frame(src, dst, n);
        int wrong = 0;
        for (int y = 0; y < 240 * n; y++)
            for (int x = 0; x < 320 * n; x++) wrong += px(dst, x, y) != px(src, x / n, y / n);
        EXPECT_EQ(wrong, 0);
        SDL_FreeSurface(dst);
    }
    SDL_FreeSurface(src);
}

// After the first frame only the rows that changed are copied, and the
// window rows written are reported as bands for the window's update.
TEST(DisplayScale, OnlyChangedRowsAreCopiedAndReported) {
    SDL_Surface* src = SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 240, 16, 0xF800, 0x07E0, 0x001F, 0);
    SDL_Surface* dst = SDL_CreateRGBSurface(SDL_SWSURFACE, 960, 720, 16, 0xF800, 0x07E0, 0x001F, 0);
    ASSERT_TRUE(src && dst);
    auto set = [&](int x, int y, uint16_t v) {
        reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(src->pixels) + y * src->pitch)[x] = v;
    };
    SDL_FillRect(src, nullptr, 0x1234);
    SDL_Rect bands[240];
    ASSERT_EQ(scale_changed_rows(src, dst, 3, bands, 240), 1) << "the first frame: everything";
    EXPECT_EQ(bands[0].y, 0);
    EXPECT_EQ(bands[0].h, 720);
    EXPECT_EQ(bands[0].w, 960);
    EXPECT_EQ(scale_changed_rows(src, dst, 3, bands, 240), 0) << "nothing changed";

    set(5, 10, 0xFFFF);
    set(300, 11, 0x0001);
    set(0, 239, 0x00FF);
    ASSERT_EQ(scale_changed_rows(src, dst, 3, bands, 240), 2);
    EXPECT_EQ(bands[0].y, 30);
    EXPECT_EQ(bands[0].h, 6);
    EXPECT_EQ(bands[1].y, 717);
    EXPECT_EQ(bands[1].h, 3);
    // With room for one band only, it grows to cover the rows below.
    set(1, 3, 0xAAAA);
    set(1, 200, 0xAAAA);
    ASSERT_EQ(scale_changed_rows(src, dst, 3, bands, 1), 1);
    EXPECT_EQ(bands[0].y, 9);
    EXPECT_EQ(bands[0].h, 603 - 9);
    int wrong = 0;
    for (int y = 0; y < 720; y++)
        for (int x = 0; x < 960; x++) wrong += px(dst, x, y) != px(src, x / 3, y / 3);
    EXPECT_EQ(wrong, 0) << "the window shows the whole current frame";
    SDL_FreeSurface(dst);
    SDL_FreeSurface(src);
}

// The reset forgets the rows last scaled: the next call scales everything,
// even into the same window at the same scale.
TEST(DisplayScale, AfterTheResetEveryRowIsScaledAgain) {
    SDL_Surface* src = SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 240, 16, 0xF800, 0x07E0, 0x001F, 0);
    SDL_Surface* dst = SDL_CreateRGBSurface(SDL_SWSURFACE, 640, 480, 16, 0xF800, 0x07E0, 0x001F, 0);
    ASSERT_TRUE(src && dst);
    SDL_FillRect(src, nullptr, 0x1234);
    SDL_Rect bands[240];
    ASSERT_EQ(scale_changed_rows(src, dst, 2, bands, 240), 1);
    ASSERT_EQ(scale_changed_rows(src, dst, 2, bands, 240), 0);
    SDL_FillRect(dst, nullptr, 0);
    gfx_reset();
    EXPECT_EQ(scaled_rows_total, 0u);
    ASSERT_EQ(scale_changed_rows(src, dst, 2, bands, 240), 1);
    EXPECT_EQ(bands[0].y, 0);
    EXPECT_EQ(bands[0].h, 480);
    EXPECT_EQ(px(dst, 639, 479), 0x1234) << "the window was written again";
    EXPECT_EQ(scaled_rows_total, 240u);
    SDL_FreeSurface(dst);
    SDL_FreeSurface(src);
}

}  // namespace
