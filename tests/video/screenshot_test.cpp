#include <png.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/platform.h"
#include "support/child_process.h"
#include "support/test_support.h"
#include "video/screenshot.h"
#include "video_fixture.h"

namespace fs = std::filesystem;

struct Png {
    bool ok = false;
    png_uint_32 width = 0, height = 0;
    int depth = 0, colour_type = 0, interlace = 0;
    std::vector<uint8_t> rgb;  // width * height * 3
    const uint8_t* at(int x, int y) const { return &rgb[(size_t(y) * width + x) * 3]; }
};

// The header fields straight from the IHDR chunk, the pixels through
// libpng's simplified reader.
static Png read_png(const std::string& path) {
    Png out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    uint8_t head[29] = {};
    size_t got = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    if (got != sizeof head || std::memcmp(head + 12, "IHDR", 4) != 0) return out;
    auto be32 = [&](int i) { return png_uint_32(head[i]) << 24 | head[i + 1] << 16 | head[i + 2] << 8 | head[i + 3]; };
    out.width = be32(16);
    out.height = be32(20);
    out.depth = head[24];
    out.colour_type = head[25];
    out.interlace = head[28];

    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return out;
    img.format = PNG_FORMAT_RGB;
    out.rgb.resize(PNG_IMAGE_SIZE(img));
    out.ok = png_image_finish_read(&img, nullptr, out.rgb.data(), 0, nullptr) != 0 && img.width == out.width &&
             img.height == out.height;
    png_image_free(&img);
    return out;
}

class ScreenshotTest : public VideoTest {
protected:
    std::string dir;
    void SetUp() override {
        VideoTest::SetUp();
        dir = make_temp_dir(testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir + "/scr");
        std::snprintf(settings.base_dir, sizeof settings.base_dir, "%s", dir.c_str());
    }
    std::string shot(int n) const { return dir + "/scr/screenshot_" + std::to_string(n) + ".png"; }
};

TEST_F(ScreenshotTest, WritesTheNormalModeScreenAsRgb) {
    // A pattern of dark pixels in the plane, the rest background, and a
    // white pixel outside the LCD for the low bits of each channel.
    settings.ti92_render_mode = 0;
    for (int y = 0; y < LCD_HEIGHT; y++)
        for (int x = 0; x < LCD_WIDTH; x++) set_lcd_pixel(x, y, (x * 7 + y * 3) % 5 == 0);
    display_frame();
    auto* row = static_cast<uint8_t*>(screen_surface->pixels) + 3 * screen_surface->pitch;
    reinterpret_cast<uint16_t*>(row)[5] = rgb(255, 255, 255);

    const std::string path = dir + "/scr/plain.png";
    ASSERT_EQ(png_write_screen(path.c_str()), 0);
    Png p = read_png(path);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.width, 320u);
    EXPECT_EQ(p.height, 240u);
    EXPECT_EQ(p.depth, 8);
    EXPECT_EQ(p.colour_type, PNG_COLOR_TYPE_RGB);
    EXPECT_EQ(p.interlace, PNG_INTERLACE_NONE);
    for (int y = 0; y < 240; y++)
        for (int x = 0; x < 320; x++) {
            int lx = x - 40, ly = y - 56;
            bool lcd = lx >= 0 && lx < LCD_WIDTH && ly >= 0 && ly < LCD_HEIGHT;
            bool dark = lcd && lcd_plane[ly * LCD_WIDTH + lx] != 0;
            uint8_t want[3] = {176, 208, 240};
            if (dark) want[0] = want[1] = want[2] = 0;
            if (x == 5 && y == 3) want[0] = 248, want[1] = 252, want[2] = 248;
            const uint8_t* got = p.at(x, y);
            ASSERT_TRUE(got[0] == want[0] && got[1] == want[1] && got[2] == want[2])
                << x << "," << y << ": " << int(got[0]) << " " << int(got[1]) << " " << int(got[2]);
        }
}

TEST_F(ScreenshotTest, TakenRightAfterTheTenthDrawnFrame) {
    settings.ti92_render_mode = 0;
    settings.psp_skip_max_frame = 1;  // drawn, skipped, drawn, ...
    settings.ti92_view_fps = 1;
    settings.fps_value = 888;
    platform.ticks_ms = [] { return 0u; };  // no measurement replaces 888
    screenshot_countdown = 10;
    std::memset(image, 0xFF, sizeof image);
    for (int frame = 1; frame <= 18; frame++) display_frame();
    EXPECT_FALSE(fs::exists(shot(0))) << "after nine drawn frames";
    EXPECT_EQ(screenshot_countdown, 1);
    display_frame();  // the tenth drawn one
    EXPECT_TRUE(fs::exists(shot(0)));
    EXPECT_EQ(settings.screenshot_counter, 1);
    EXPECT_EQ(screenshot_countdown, 0);
    Png p = read_png(shot(0));
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.at(40, 56)[0], 0);  // the LCD as shown
    EXPECT_EQ(p.at(39, 56)[0], 176);
    // ... with the fps figure over it: dark glyph pixels on background in
    // the three cells at (0, 0).
    int dark = 0, light = 0;
    for (int y = 0; y < 10; y++)
        for (int x = 0; x < 18; x++) (p.at(x, y)[0] == 0 ? dark : light)++;
    EXPECT_GT(dark, 10);
    EXPECT_GT(light, 10);
    EXPECT_EQ(p.at(0, 0)[0], 176) << "the blank top row of a glyph cell";
    for (int frame = 0; frame < 30; frame++) display_frame();
    EXPECT_FALSE(fs::exists(shot(1))) << "one request, one screenshot";
    platform_reset_hooks();
}

TEST_F(ScreenshotTest, NamesCycleThroughTenFiles) {
    fill_with(rgb(255, 255, 255));
    for (int i = 0; i < 10; i++) screenshot_save();
    for (int i = 0; i < 10; i++) EXPECT_TRUE(fs::exists(shot(i))) << i;
    EXPECT_EQ(settings.screenshot_counter, 0);
    fill_with(rgb(0, 0, 0));
    screenshot_save();  // the eleventh replaces the first
    EXPECT_EQ(settings.screenshot_counter, 1);
    Png first = read_png(shot(0)), second = read_png(shot(1));
    ASSERT_TRUE(first.ok && second.ok);
    EXPECT_EQ(first.at(100, 100)[1], 0);
    EXPECT_EQ(second.at(100, 100)[1], 252);
}

TEST_F(ScreenshotTest, MissingDirectoryWritesNothingButAdvances) {
    fs::remove_all(dir + "/scr");
    settings.screenshot_counter = 9;
    screenshot_save();
    EXPECT_EQ(settings.screenshot_counter, 0);
    EXPECT_FALSE(fs::exists(dir + "/scr"));
    EXPECT_EQ(png_write_screen((dir + "/scr/x.png").c_str()), 1);
}

// A screenshot that cannot be written is named on the standard output
// with its reason; nothing waits on a FIFO,
// an older screenshot of that name stays whole (here the disk fills up,
// as a file-size limit makes it), no temporary file is left, and the next
// screenshot is written as ever.
TEST_F(ScreenshotTest, AFailedScreenshotIsNamedAndCostsNoOldFile) {
    // A noisy screen, so the picture is far larger than the limit below.
    uint32_t rng = 12345;
    for (int y = 0; y < 240; y++) {
        auto* row = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(screen_surface->pixels) + y * screen_surface->pitch);
        for (int x = 0; x < 320; x++) {
            rng = rng * 1103515245u + 12345u;
            row[x] = static_cast<uint16_t>(rng >> 16);
        }
    }
    const struct {
        const char* what;
        std::function<void(const std::string&)> place;  // puts something where the file goes
        bool disk_full;
        const char* reason;
    } cases[] = {
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }, false, "Invalid argument"},
        {"a folder", [](const std::string& p) { fs::create_directory(p); }, false, "Is a directory"},
        {"an older screenshot, the disk full", [](const std::string& p) { write_file_text(p, "older picture"); },
         true, "File too large"},
    };
    // A FIFO that blocked would fail the test instead of hanging it (SDL
    // leaves SIGALRM ignored).
    signal(SIGALRM, SIG_DFL);
    alarm(20);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int n = settings.screenshot_counter;
        const std::string name = shot(n);
        c.place(name);
        std::string out;
        if (c.disk_full) {
            GRAPHITE_SKIP_UNLESS_FORK();
            run_in_child(
                [] {
                    signal(SIGXFSZ, SIG_IGN);  // as the program has it
                    const rlimit limit{4096, 4096};
                    setrlimit(RLIMIT_FSIZE, &limit);
                    screenshot_save();
                    return 0;
                },
                &out);
            settings.screenshot_counter = (n + 1) % 10;
            EXPECT_EQ(read_file_text(name), "older picture");
        } else {
            testing::internal::CaptureStdout();
            screenshot_save();
            out = testing::internal::GetCapturedStdout();
        }
        EXPECT_EQ(out, "**Error: Could not save \"" + name + "\": " + c.reason + "\n");
        EXPECT_EQ(settings.screenshot_counter, (n + 1) % 10);
        EXPECT_FALSE(fs::exists(name + ".tmp"));
    }
    EXPECT_TRUE(fs::is_fifo(shot(0)));
    alarm(0);
    // The program carries on: the next screenshot is written normally.
    screenshot_save();
    EXPECT_TRUE(read_png(shot(3)).ok);
    EXPECT_EQ(settings.screenshot_counter, 4);
}

// The screenshot names are the program's own: a symbolic link planted at one
// is replaced by the picture, and the file or device it pointed to is never
// written.
TEST_F(ScreenshotTest, ALinkAtTheNameIsReplacedNotFollowed) {
    const std::string user_file = dir + "/notes.txt";
    write_file_text(user_file, "the user's notes");
    const struct {
        const char* what;
        std::string points_to;
    } cases[] = {{"a link to a user's file", user_file}, {"a link to a device", "/dev/full"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = shot(settings.screenshot_counter);
        ASSERT_EQ(symlink(c.points_to.c_str(), name.c_str()), 0);
        testing::internal::CaptureStdout();
        screenshot_save();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_FALSE(fs::is_symlink(name));
        EXPECT_TRUE(read_png(name).ok);
    }
    EXPECT_EQ(read_file_text(user_file), "the user's notes");
}
