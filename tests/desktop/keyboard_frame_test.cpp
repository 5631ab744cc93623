// The on-screen keyboard over the calculator's screen: while its mode is on,
// every drawn frame shows it at (85, 35) in every video mode.
#include <unistd.h>

#include <string>

#include "input/osk.h"
#include "support/skin_files.h"
#include "support/test_support.h"
#include "video/video_fixture.h"

namespace {

class KeyboardFrameTest : public VideoTest {
protected:
    char old_cwd[4096] = {};
    void SetUp() override {
        VideoTest::SetUp();
        ASSERT_NE(getcwd(old_cwd, sizeof old_cwd), nullptr);
        std::string dir = make_temp_dir("keyboard-frame");
        ASSERT_TRUE(write_flat_skin(dir, "default"));
        ASSERT_EQ(chdir(dir.c_str()), 0);
        ASSERT_EQ(load_skin(), 1);
        attach_keyboard(screen_surface);
        // Every LCD pixel dark, so the LCD's extent shows in black.
        for (uint8_t& b : image) b = 0xFF;
    }
    void TearDown() override {
        free_skin();
        ASSERT_EQ(chdir(old_cwd), 0);
        VideoTest::TearDown();
    }
};

TEST_F(KeyboardFrameTest, DrawnOverEveryVideoModeAndGoneWhenTheModeEnds) {
    const uint16_t black = rgb(0, 0, 0), marker = rgb(255, 0, 255);
    // The translucent picture's left half is opaque, its right half clear:
    // the right half shows what the frame drew beneath it.
    const uint16_t keyboard = rgb(translucent_colour(1).r, translucent_colour(1).g, translucent_colour(1).b);
    const uint16_t off = lcd_off_colour;
    struct {
        int mode;
        uint16_t beneath;  // at (225, 100), under the clear half
        uint16_t left;     // at (84, 100)
        uint16_t above;    // at (100, 34), outside the LCD but in "max"
    } cases[] = {{0, black, black, off}, {1, black, black, off}, {2, black, black, off},
                 {3, black, black, black}, {7, marker, marker, marker}};
    osk_input_step();  // the mode starts; nothing is held
    ASSERT_EQ(osk_active(), 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        settings.ti92_render_mode = c.mode;
        fill_with(marker);
        display_frame();
        EXPECT_EQ(screen_px(85, 35), keyboard) << "top-left corner";
        EXPECT_EQ(screen_px(85 + 74, 35 + 149), keyboard) << "bottom of the opaque half";
        EXPECT_EQ(screen_px(225, 100), c.beneath);
        EXPECT_EQ(screen_px(84, 100), c.left) << "left of the keyboard";
        EXPECT_EQ(screen_px(100, 34), c.above) << "above the keyboard";
    }
    // START closes the keyboard; the next frame is the LCD alone.
    SDL_Event ev{};
    ev.type = SDL_KEYDOWN;
    ev.key.keysym.sym = SDLK_RETURN;
    SDL_PushEvent(&ev);
    ev.type = SDL_KEYUP;
    SDL_PushEvent(&ev);
    osk_input_step();
    ASSERT_EQ(osk_active(), 0);
    settings.ti92_render_mode = 1;
    display_frame();
    EXPECT_EQ(screen_px(100, 100), black);
}

}  // namespace
