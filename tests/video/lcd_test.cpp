#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "flip_counter.h"
#include "base/platform.h"
#include "video/lcd.h"
#include "video_fixture.h"

TEST_F(VideoTest, ColoursAreTheLcdsOwn) {
    EXPECT_EQ(lcd_off_colour, rgb(181, 211, 242));
    EXPECT_EQ(lcd_on_colour, rgb(0, 0, 0));
}

// Three samples of one LCD byte: how many of them had each pixel on, and
// the colour the pixel then gets.
struct BlendCase {
    uint8_t samples[3];
    uint8_t counts[8];
};
static const BlendCase blend_cases[] = {
    {{0x00, 0x00, 0x00}, {0, 0, 0, 0, 0, 0, 0, 0}},
    {{0x80, 0x00, 0x00}, {1, 0, 0, 0, 0, 0, 0, 0}},  // on in the first sample only
    {{0x00, 0x00, 0x01}, {0, 0, 0, 0, 0, 0, 0, 1}},  // on in the last sample only
    {{0x01, 0x00, 0x01}, {0, 0, 0, 0, 0, 0, 0, 2}},
    {{0xFF, 0xFF, 0xFF}, {3, 3, 3, 3, 3, 3, 3, 3}},
    {{0xA5, 0x5A, 0xF0}, {2, 2, 2, 2, 1, 1, 1, 1}},
};

TEST_F(VideoTest, BlendsThreeSamplesIntoCounts) {
    settings.ti92_render_mode = 7;  // keep the screen out of it
    for (const BlendCase& c : blend_cases) {
        SCOPED_TRACE(testing::Message() << "samples " << int(c.samples[0]) << "," << int(c.samples[1])
                                        << "," << int(c.samples[2]));
        // The byte under test sits in the last column of the last row, so
        // the whole image is walked; its neighbour stays dark in all three.
        const int at = LCD_IMAGE_SIZE - 1;
        for (uint8_t s : c.samples) {
            std::memset(image, 0, sizeof image);
            image[at - 1] = 0xFF;
            image[at] = s;
            lcd_frame();
        }
        const uint8_t* px = lcd_plane + (LCD_HEIGHT - 1) * LCD_WIDTH + LCD_WIDTH - 8;
        for (int i = 0; i < 8; i++) EXPECT_EQ(px[i], c.counts[i]) << "pixel " << i;
        EXPECT_EQ(px[-1], 3);
        EXPECT_EQ(lcd_plane[0], 0);

        lcd_plane_to_surface();
        for (int i = 0; i < 8; i++)
            EXPECT_EQ(lcd_px(LCD_WIDTH - 8 + i, LCD_HEIGHT - 1), c.counts[i] ? lcd_on_colour : lcd_off_colour)
                << "pixel " << i;
    }
}

TEST_F(VideoTest, FirstSampleOfAFrameStartsTheCountsAfresh) {
    settings.ti92_render_mode = 7;
    std::memset(image, 0xFF, sizeof image);
    display_frame();
    std::memset(image, 0, sizeof image);
    lcd_frame();
    for (int i = 0; i < LCD_PLANE_SIZE; i++) ASSERT_EQ(lcd_plane[i], 0) << "at " << i;
}

// A still screen's samples are taken from the planes the same bytes left
// before: after every sample the plane must still hold exactly the counts
// of the frame's samples so far, whether the bytes repeat, change in the
// middle of a frame and come back, or the plane was written from outside.
TEST_F(VideoTest, RepeatedSamplesLeaveTheCountsOfTheirBytes) {
    settings.ti92_render_mode = 7;
    std::vector<uint8_t> a(LCD_IMAGE_SIZE), b(LCD_IMAGE_SIZE);
    for (int i = 0; i < LCD_IMAGE_SIZE; i++) {
        a[i] = static_cast<uint8_t>(i * 37 + 11);
        b[i] = static_cast<uint8_t>(i * 91 + 5);
    }
    b[100] = a[100];  // some bytes agree
    // Each string is one frame: the image of each of its three samples; '!'
    // before a frame scribbles over the plane and says so, as a front end
    // that writes the plane does.
    const char* frames[] = {"aaa", "aaa", "aaa", "aaa", "aba", "aaa", "aaa", "baa", "aaa",
                            "aab", "aab", "aab", "!aab", "aaa", "bbb", "bbb", "bbb"};
    std::vector<uint8_t> expected(LCD_PLANE_SIZE);
    int frame = 0;
    for (const char* f : frames) {
        SCOPED_TRACE(testing::Message() << "frame " << frame++ << " " << f);
        if (*f == '!') {
            std::memset(lcd_plane, 2, LCD_PLANE_SIZE);
            lcd_plane_written();
            f++;
        }
        for (int k = 0; k < 3; k++) {
            const std::vector<uint8_t>& bytes = f[k] == 'a' ? a : b;
            std::memcpy(image, bytes.data(), LCD_IMAGE_SIZE);
            lcd_frame();
            for (int i = 0; i < LCD_IMAGE_SIZE; i++)
                for (int bit = 0; bit < 8; bit++) {
                    uint8_t& count = expected[i / LCD_ROW_BYTES * LCD_WIDTH + i % LCD_ROW_BYTES * 8 + bit];
                    count = static_cast<uint8_t>((k ? count : 0) + (bytes[i] >> (7 - bit) & 1));
                }
            ASSERT_EQ(std::memcmp(lcd_plane, expected.data(), LCD_PLANE_SIZE), 0) << "sample " << k;
        }
    }
}

// Display frames drawn (1) or skipped (0) in order, per skip setting.
struct SkipCase {
    int skip;
    std::vector<int> drawn;
};

void PrintTo(const SkipCase& c, std::ostream* os) { *os << "skip " << c.skip; }

class FrameSkip : public VideoTest, public testing::WithParamInterface<SkipCase> {};

TEST_P(FrameSkip, DrawsOneFrameInSkipPlusOne) {
    const SkipCase& c = GetParam();
    settings.ti92_render_mode = 0;
    settings.psp_skip_max_frame = c.skip;
    settings.skip_countdown = 0;
    const uint16_t marker = rgb(255, 0, 0);
    for (size_t i = 0; i < c.drawn.size(); i++) {
        // A new picture every frame, so that every drawn frame converts.
        set_lcd_pixel(static_cast<int>(i % LCD_WIDTH), LCD_HEIGHT - 1, true);
        fill_with(marker);
        uint64_t drawn_before = lcd_frames_drawn;
        int flips_before = sdl_flips;
        display_frame();
        EXPECT_EQ(sdl_flips - flips_before, c.drawn[i]) << "display frame " << i;
        bool repainted = screen_px(0, 0) == lcd_off_colour;
        EXPECT_EQ(repainted, c.drawn[i] == 1) << "display frame " << i;
        EXPECT_EQ(lcd_frames_drawn - drawn_before, uint64_t(c.drawn[i])) << "display frame " << i;
    }
    EXPECT_EQ(lcd_frames_total, c.drawn.size());
}

INSTANTIATE_TEST_SUITE_P(Settings, FrameSkip,
                         testing::Values(SkipCase{0, {1, 1, 1, 1}}, SkipCase{1, {1, 0, 1, 0, 1}},
                                         SkipCase{2, {1, 0, 0, 1, 0, 0, 1}}),
                         [](const testing::TestParamInfo<SkipCase>& i) { return "skip" + std::to_string(i.param.skip); });

// An unchanged picture is converted until both display buffers hold it;
// later frames only flip (the marker stands for the old buffer content).
// A menu closing, a new picture, another render mode or the on-screen
// keyboard make the next frame convert again.
TEST_F(VideoTest, UnchangedPictureIsConvertedIntoBothBuffersThenOnlyFlipped) {
    settings.ti92_render_mode = 0;
    const uint16_t marker = rgb(255, 0, 0);
    auto frame_repaints = [&] {
        fill_with(marker);
        const int flips_before = sdl_flips;
        const uint64_t drawn_before = lcd_frames_drawn;
        display_frame();
        EXPECT_EQ(sdl_flips - flips_before, 1);
        EXPECT_EQ(lcd_frames_drawn - drawn_before, 1u);
        return screen_px(0, 0) == lcd_off_colour;
    };
    EXPECT_TRUE(frame_repaints());
    EXPECT_TRUE(frame_repaints()) << "the second buffer";
    EXPECT_FALSE(frame_repaints());
    EXPECT_FALSE(frame_repaints());
    set_lcd_pixel(3, 3, true);
    EXPECT_TRUE(frame_repaints()) << "a new picture";
    EXPECT_TRUE(frame_repaints());
    EXPECT_FALSE(frame_repaints());
    lcd_clear_screen();
    EXPECT_TRUE(frame_repaints()) << "after a menu closed";
    EXPECT_TRUE(frame_repaints());
    EXPECT_FALSE(frame_repaints());
    settings.ti92_render_mode = 1;
    EXPECT_TRUE(frame_repaints()) << "another render mode";
}

// A corner note stands at the top right of every frame, on one line inside
// the screen; taking it away repaints the picture, so nothing of it stays.
TEST_F(VideoTest, CornerNoteStandsInTheTopRightUntilTakenAway) {
    settings.ti92_render_mode = 0;
    const char* note = "KEYS F11";
    const int x0 = 320 - 2 - 6 * 8;
    auto note_pixels = [&](int y0, int y1) {
        int dark_bg = 0;
        for (int y = y0; y < y1; y++)
            for (int x = 0; x < 320; x++) dark_bg += screen_px(x, y) == 0;
        return dark_bg;
    };
    display_frame();
    display_frame();
    EXPECT_EQ(note_pixels(0, 10), 0);
    lcd_set_corner_note(note);
    for (int i = 0; i < 3; i++) {
        display_frame();
        EXPECT_GT(note_pixels(0, 10), 100) << "frame " << i;
        EXPECT_EQ(note_pixels(10, 20), 0) << "on one line, frame " << i;
        for (int y = 0; y < 10; y++) {
            EXPECT_EQ(screen_px(x0 - 1, y), lcd_off_colour);
            EXPECT_EQ(screen_px(319, y), lcd_off_colour);
        }
    }
    lcd_set_corner_note(nullptr);
    display_frame();
    EXPECT_EQ(note_pixels(0, 10), 0);
    display_frame();
    EXPECT_EQ(note_pixels(0, 10), 0) << "the second buffer";
}

TEST_F(VideoTest, NormalModePlacesTheLcdAtItsSizeInTheMiddle) {
    settings.ti92_render_mode = 0;
    // Dark border one pixel wide around the image, and one dark pixel inside.
    for (int x = 0; x < LCD_WIDTH; x++) {
        set_lcd_pixel(x, 0, true);
        set_lcd_pixel(x, LCD_HEIGHT - 1, true);
    }
    for (int y = 0; y < LCD_HEIGHT; y++) {
        set_lcd_pixel(0, y, true);
        set_lcd_pixel(LCD_WIDTH - 1, y, true);
    }
    set_lcd_pixel(10, 5, true);
    fill_with(rgb(255, 0, 0));
    display_frame();

    for (int y = 0; y < 240; y++)
        for (int x = 0; x < 320; x++) {
            bool inside = x >= 40 && x <= 279 && y >= 56 && y <= 183;
            bool border = inside && (x == 40 || x == 279 || y == 56 || y == 183);
            bool dark = border || (x == 50 && y == 61);
            ASSERT_EQ(screen_px(x, y), dark ? lcd_on_colour : lcd_off_colour) << x << "," << y;
        }
}

TEST_F(VideoTest, StretchedModesFillTheirRectangle) {
    // Only where the stretch lands is checked, never its exact pixels.
    struct { int mode, x, y, w, h; bool fills; } modes[] = {
        {1, 0, 35, 320, 170, true}, {2, 10, 40, 300, 160, true}, {3, 0, 0, 320, 240, false}};
    std::memset(image, 0xFF, sizeof image);
    for (auto& m : modes) {
        SCOPED_TRACE(testing::Message() << "mode " << m.mode);
        settings.ti92_render_mode = m.mode;
        const uint16_t marker = rgb(255, 0, 0);
        fill_with(marker);
        display_frame();
        for (int y = 0; y < 240; y++)
            for (int x = 0; x < 320; x++) {
                bool inside = x >= m.x && x < m.x + m.w && y >= m.y && y < m.y + m.h;
                uint16_t want = inside ? lcd_on_colour : (m.fills ? lcd_off_colour : marker);
                ASSERT_EQ(screen_px(x, y), want) << x << "," << y;
            }
    }
}

// The stretched modes scale like SDL's own software stretch. Only the
// classic library is compared: its reimplementation over SDL 2 rounds
// differently.
TEST_F(VideoTest, StretchedModesScaleLikeSdlSoftStretch) {
    const SDL_version* v = SDL_Linked_Version();
    if (v->major != 1 || v->minor != 2 || v->patch >= 50) GTEST_SKIP() << "not the classic SDL 1.2";
    uint32_t rng = 99;
    for (uint8_t& b : image) {
        rng = rng * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(rng >> 24);
    }
    SDL_Surface* want = SDL_CreateRGBSurface(0, 320, 240, 16, screen_surface->format->Rmask,
                                             screen_surface->format->Gmask, screen_surface->format->Bmask, 0);
    ASSERT_NE(want, nullptr);
    struct { int mode; Sint16 x, y; Uint16 w, h; } modes[] = {
        {1, 0, 35, 320, 170}, {2, 10, 40, 300, 160}, {3, 0, 0, 320, 240}};
    for (auto& m : modes) {
        SCOPED_TRACE(testing::Message() << "mode " << m.mode);
        settings.ti92_render_mode = m.mode;
        display_frame();
        SDL_Rect src{0, 0, 240, 128}, dst{m.x, m.y, m.w, m.h};
        ASSERT_EQ(SDL_SoftStretch(lcd_surface, &src, want, &dst), 0);
        for (int y = m.y; y < m.y + m.h; y++)
            for (int x = m.x; x < m.x + m.w; x++) {
                auto* row = static_cast<uint8_t*>(want->pixels) + y * want->pitch;
                ASSERT_EQ(screen_px(x, y), reinterpret_cast<uint16_t*>(row)[x]) << x << "," << y;
            }
    }
    SDL_FreeSurface(want);
}

TEST_F(VideoTest, UnknownModeLeavesTheScreenButStillDrawsFps) {
    settings.ti92_render_mode = 7;
    settings.ti92_view_fps = 1;
    settings.fps_value = 88;
    std::memset(image, 0xFF, sizeof image);
    const uint16_t marker = rgb(255, 0, 0);
    fill_with(marker);
    int flips_before = sdl_flips;
    display_frame();

    EXPECT_EQ(sdl_flips - flips_before, 1);
    // "%3d" of 88 is three cells of 6x10 at (0, 0): the first is blank.
    int text_dark = 0, text_bg = 0;
    for (int y = 0; y < 240; y++)
        for (int x = 0; x < 320; x++) {
            uint16_t p = screen_px(x, y);
            if (x < 18 && y < 10) {
                if (p == 0) text_dark++;
                else if (p == lcd_off_colour) text_bg++;
                else ADD_FAILURE() << "fps cell pixel " << x << "," << y;
            } else {
                ASSERT_EQ(p, marker) << x << "," << y;
            }
        }
    EXPECT_GT(text_dark, 0);
    for (int y = 0; y < 10; y++)
        for (int x = 0; x < 6; x++) EXPECT_EQ(screen_px(x, y), lcd_off_colour) << "blank cell " << x << "," << y;
}

TEST_F(VideoTest, ClearScreenPaintsTheBackground) {
    fill_with(rgb(255, 0, 0));
    int flips_before = sdl_flips;
    lcd_clear_screen();
    EXPECT_EQ(sdl_flips - flips_before, 2);  // both display buffers
    for (int y = 0; y < 240; y += 7)
        for (int x = 0; x < 320; x += 3) ASSERT_EQ(screen_px(x, y), lcd_off_colour);
}

static uint32_t fake_ms;
static uint32_t fake_ticks() { return fake_ms; }

TEST_F(VideoTest, FpsCountsDrawnAndSkippedFramesPerSecond) {
    platform.ticks_ms = fake_ticks;
    settings.ti92_render_mode = 7;
    settings.ti92_view_fps = 1;
    settings.psp_skip_max_frame = 2;
    fake_ms = 100;
    display_frame();  // first measurement: starts the one-second window
    EXPECT_EQ(settings.fps_value, 1);
    fake_ms = 600;
    for (int i = 0; i < 29; i++) display_frame();
    EXPECT_EQ(settings.fps_value, 1);  // still inside the window
    fake_ms = 1101;
    display_frame();
    EXPECT_EQ(settings.fps_value, 30);  // 29 + this one, a third of them drawn
    EXPECT_EQ(lcd_frames_drawn, 11u);

    platform_reset_hooks();
}

TEST_F(VideoTest, FpsWindowSurvivesTheWrapOfTheClock) {
    platform.ticks_ms = fake_ticks;
    settings.ti92_render_mode = 7;
    settings.ti92_view_fps = 1;
    fake_ms = 0x7FFFFF00u;
    display_frame();
    fake_ms = 0xFFFFFE00u;  // the next window now ends past the wrap, at 0x1E8
    display_frame();
    EXPECT_EQ(settings.fps_value, 1);
    fake_ms = 0xFFFFFF00u;
    for (int i = 0; i < 6; i++) display_frame();
    EXPECT_EQ(settings.fps_value, 1);
    fake_ms = 0x1E9;
    display_frame();
    EXPECT_EQ(settings.fps_value, 7);
    platform_reset_hooks();
}

TEST_F(VideoTest, FpsTallyStandsStillWhileHidden) {
    platform.ticks_ms = fake_ticks;
    settings.ti92_render_mode = 7;
    settings.fps_value = 5;
    fake_ms = 5000;
    for (int i = 0; i < 10; i++) display_frame();
    EXPECT_EQ(settings.fps_value, 5);
    platform_reset_hooks();
}

// The reset starts the display afresh: nothing counted, no screenshot
// pending, the fps window and tally begun again, and the picture on the
// screen forgotten, so the next frame converts the unchanged plane again.
TEST_F(VideoTest, ResetStartsTheDisplayAfresh) {
    platform.ticks_ms = fake_ticks;
    settings.ti92_render_mode = 0;
    settings.ti92_view_fps = 1;
    fake_ms = 100;
    for (int i = 0; i < 4; i++) display_frame();  // in both buffers; three frames tallied
    ASSERT_EQ(lcd_frames_total, 4u);
    settings.fps_value = 0;
    screenshot_countdown = 5;

    video_reset();
    EXPECT_EQ(lcd_surface, nullptr);
    EXPECT_EQ(lcd_frames_total, 0u);
    EXPECT_EQ(lcd_frames_drawn, 0u);
    EXPECT_EQ(screenshot_countdown, 0);
    open_lcd();
    const uint16_t marker = rgb(255, 0, 0);
    fill_with(marker);
    fake_ms = 150;
    display_frame();
    EXPECT_EQ(screen_px(0, 0), lcd_off_colour) << "converted again";
    EXPECT_EQ(settings.fps_value, 1) << "a new window begun";
    fake_ms = 600;
    display_frame();
    display_frame();
    fake_ms = 1151;
    display_frame();
    EXPECT_EQ(settings.fps_value, 3) << "the frames of that window alone";
    EXPECT_EQ(lcd_frames_total, 4u);
    platform_reset_hooks();
}
