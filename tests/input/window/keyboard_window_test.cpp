// The on-screen keyboard as a person uses it: the real program in a real X
// window (Xvfb), desktop keys sent with xdotool, the window read back with
// ImageMagick's import. START (Return) opens the keyboard over the demo
// ROM's screen, the d-pad moves the highlight, B picks "5" and, on the
// letters page, the up-left cell and A pick "a"; the demo shows each key it
// sees on its last-key line, and Return closes the keyboard. Every key waits
// for the program's answer on the screen before the next. The screenshots
// are kept in build/review/ for a person to look at.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/demo_machine.h"
#include "support/test_support.h"
#include "support/virtual_display.h"
#include "support/window_lcd.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Every wait on the program's answer: generous, so that a loaded machine
// only makes the test slower.
constexpr std::chrono::milliseconds DEADLINE = 60s;

bool have(const char* tool) {
    return run_child({{"sh", "-c", std::string("command -v ") + tool}, "", {}, "", -1}, 10s) == 0;
}

struct Shot {
    SDL_Surface* s = nullptr;
    int scale = 1;
    ~Shot() {
        if (s) SDL_FreeSurface(s);
    }
    // Mean absolute difference of two shots over a rectangle of the
    // 320x240 screen, per channel.
    double difference(const Shot& o, int x0, int y0, int w, int h) const {
        long total = 0;
        for (int y = y0; y < y0 + h; y++)
            for (int x = x0; x < x0 + w; x++) {
                Uint8 a[3], b[3];
                at(x, y, a);
                o.at(x, y, b);
                for (int i = 0; i < 3; i++) total += std::abs(a[i] - b[i]);
            }
        return static_cast<double>(total) / (3.0 * w * h);
    }
    void at(int x, int y, Uint8 rgb[3]) const {
        const int px = x * scale + scale / 2, py = y * scale + scale / 2;
        Uint32 v = 0;
        std::memcpy(&v, static_cast<uint8_t*>(s->pixels) + py * s->pitch + px * s->format->BytesPerPixel,
                    s->format->BytesPerPixel);
        SDL_GetRGB(v, s->format, &rgb[0], &rgb[1], &rgb[2]);
    }
};

class KeyboardWindow : public ::testing::TestWithParam<const char*> {
protected:
    std::string dir, review, window;
    VirtualDisplay display;
    ChildProcess program;
    std::vector<uint8_t> font;

    void SetUp() override {
        GRAPHITE_SKIP_UNLESS_EXEC();
        for (const char* tool : {"Xvfb", "xdotool", "import"})
            if (!have(tool))
                GTEST_SKIP() << tool << " not found: the real-window check of the on-screen keyboard is skipped";
        const fs::path run_dir = GRAPHITE_RUN_DIR;
        if (!fs::exists(run_dir / "ti92.rom")) GTEST_SKIP() << "no demo ROM (m68k cross tools missing)";

        const std::string skin = GetParam();
        dir = make_temp_dir(std::string("keyboard-window-") + skin);
        const std::string app = dir + "/app";
        fs::copy(run_dir, app, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        for (const char* f : {"ti92.mem", "default.kbd", "ti92.cfg"}) fs::remove(fs::path(app) / f);
        // Only the skin under test: the first (and only) one is chosen.
        for (const auto& e : fs::directory_iterator(fs::path(app) / "graphics"))
            if (e.path().filename() != skin) fs::remove_all(e.path());
        review = std::string(GRAPHITE_BINARY_DIR) + "/review";
        fs::create_directories(review);

        std::ifstream rom(fs::path(app) / "ti92.rom", std::ios::binary);
        rom.seekg(DEMO_FONT_OFFSET);
        font.resize(64 * 8);
        rom.read(reinterpret_cast<char*>(font.data()), static_cast<std::streamsize>(font.size()));
        ASSERT_TRUE(rom.good());

        ASSERT_TRUE(display.start(dir, "1280x1024x24", DEADLINE)) << display.error();
        ChildLaunch launch{{GRAPHITE_EXE}, app, display.env(), dir + "/program.log", -1};
        launch.env.push_back("SDL_VIDEODRIVER=x11");
        launch.env.push_back("SDL_VIDEO_X11_WMCLASS=graphite-keyboard-test");
        ASSERT_TRUE(program.start(launch)) << program.error();
        window = display.wait_window("graphite-keyboard-test", DEADLINE);
        ASSERT_FALSE(window.empty()) << "no window appeared; the program: " << program.describe_end() << ", "
                                     << read_file_text(dir + "/program.log");
        ASSERT_TRUE(display.focus(window, DEADLINE)) << "the window did not take the keyboard focus";
    }
    void TearDown() override {
        program.stop();
        display.stop();
    }

    // One xdotool command, sent to the focused window; a key is held 20 ms.
    void keys(const std::string& args) {
        std::vector<std::string> argv = {"xdotool"};
        std::istringstream words(args);
        for (std::string w; words >> w;) {
            argv.push_back(w);
            if (w == "key") argv.insert(argv.end(), {"--delay", "40"});
        }
        ASSERT_EQ(display.run(argv), 0) << args;
    }

    // The window now; kept as review/<skin>-<name>.png.
    void shoot(Shot& shot, const std::string& name) {
        const std::string file = review + "/" + GetParam() + "-" + name + ".png";
        ASSERT_EQ(display.run({"import", "-window", window, file}), 0);
        if (shot.s) SDL_FreeSurface(shot.s);
        shot.s = IMG_Load(file.c_str());
        ASSERT_NE(shot.s, nullptr) << IMG_GetError();
        shot.scale = shot.s->w / 320;
        ASSERT_GE(shot.scale, 1);
    }

    // Shoots until `ok` holds: the program answers the keys at its own
    // pace, slower on a loaded machine.
    template <class Ok>
    bool shoot_until(Shot& shot, const std::string& name, Ok ok) {
        const bool shown = poll_until(
            [&] {
                shoot(shot, name);
                return HasFatalFailure() || ok(shot);
            },
            DEADLINE, 200ms);
        return shown && !HasFatalFailure();
    }

    // The demo's text on one line, from the value column.
    std::string demo_line(const Shot& shot, int line) const {
        std::vector<uint8_t> plane = lcd_from_window(shot.s, shot.scale);
        return demo_text(plane.data(), font, line, COL_VALUE, 20);
    }
    bool demo_shows(const Shot& shot, const std::string& title) const {
        std::vector<uint8_t> plane = lcd_from_window(shot.s, shot.scale);
        return demo_text(plane.data(), font, LINE_TITLE, 0, 30).find(title) != std::string::npos;
    }
    // The main menu's highlight (cyan) on "Load Program", where it opens at
    // start-up.
    static bool main_menu_shown(const Shot& shot) {
        int cyan = 0;
        for (int y = 90; y < 100; y++)
            for (int x = 10; x < 82; x++) {
                Uint8 c[3];
                shot.at(x, y, c);
                cyan += c[0] < 77 && c[1] > 204 && c[2] > 204;
            }
        return cyan * 20 >= 72 * 10;
    }

    // The calculator has run on: its TIMER count (which the sunlight skin's
    // translucent cells let through) has changed twice since `since`, so
    // the keys sent before `since` have been taken. The default skin's caps
    // hide the calculator's screen: there a pause of half a second stands in,
    // and the last-key line read once the keyboard is closed shows that the
    // key was taken (the keyboard takes its events in the order sent).
    void calculator_runs_on(const Shot& since, const std::string& name) {
        if (std::string(GetParam()) == "default") {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            return;
        }
        Shot a, b;
        const auto timer_changed = [](const Shot& from) {
            return [&from](const Shot& s) { return s.difference(from, 100, 60, 80, 15) > 0.5; };
        };
        ASSERT_TRUE(shoot_until(a, name, timer_changed(since))) << "the calculator stands still";
        ASSERT_TRUE(shoot_until(b, name, timer_changed(a))) << "the calculator stands still";
    }
};

TEST_P(KeyboardWindow, ReturnOpensItTheDpadMovesItAndPicksPressKeys) {
    // The main menu opens first; A leaves it.
    Shot menu;
    ASSERT_TRUE(shoot_until(menu, "menu", main_menu_shown)) << "the main menu did not open at start-up";
    keys("key a");
    Shot closed;
    ASSERT_TRUE(shoot_until(closed, "calculator", [&](const Shot& s) { return demo_shows(s, "GRAPHITE DEMO"); }))
        << "the demo ROM's screen never showed";

    // The keyboard's cells lie at (85, 35) to (235, 185); the top-right and
    // bottom-middle cells are the ones watched.
    const auto top_right_as_closed = [&](const Shot& s) { return s.difference(closed, 185 + 5, 35 + 5, 40, 40) < 2; };
    keys("key Return");
    Shot open;
    EXPECT_TRUE(shoot_until(open, "open", [&](const Shot& s) { return s.difference(closed, 85, 35, 150, 150) > 20; }))
        << "the keyboard is over the calculator's screen";
    EXPECT_LT(open.difference(closed, 0, 200, 320, 40), 2) << "and nowhere else";

    keys("keydown Down");
    Shot lit;
    EXPECT_TRUE(shoot_until(lit, "highlight", [&](const Shot& s) { return s.difference(open, 135 + 5, 135 + 5, 40, 40) > 20; }))
        << "the bottom-middle cell lights up";
    EXPECT_LT(lit.difference(open, 185 + 5, 35 + 5, 40, 40), 2) << "the top-right cell stays";
    keys("keyup Down");
    Shot centred;
    EXPECT_TRUE(shoot_until(centred, "centred", [&](const Shot& s) { return s.difference(open, 135 + 5, 135 + 5, 40, 40) < 2; }))
        << "the highlight goes back to the centre";

    keys("key b");  // the centre cell's right entry: 5
    ASSERT_NO_FATAL_FAILURE(calculator_runs_on(centred, "picked-5"));
    keys("key Return");
    Shot after_five;
    EXPECT_TRUE(shoot_until(after_five, "after-5", [&](const Shot& s) {
        return top_right_as_closed(s) && demo_line(s, LINE_LAST) == "2,1 5";
    })) << "Return closed the keyboard and the calculator saw the key 5; its last-key line shows \""
        << demo_line(after_five, LINE_LAST) << "\"";
    EXPECT_EQ(demo_line(after_five, LINE_KEY), "NONE") << "and it is no longer held";

    keys("key Return");
    Shot reopened;
    EXPECT_TRUE(shoot_until(reopened, "reopened", [&](const Shot& s) { return s.difference(after_five, 85, 35, 150, 150) > 20; }))
        << "Return opened the keyboard again";
    // L turns to the letters page; the keys are taken in the order sent, so
    // the pick below shows whether it did. The top-left cell is watched
    // above the TIMER line.
    keys("key l");
    keys("keydown Up keydown Left");
    Shot letters;
    EXPECT_TRUE(shoot_until(letters, "letters", [&](const Shot& s) { return s.difference(reopened, 85 + 5, 35 + 5, 40, 15) > 20; }))
        << "the top-left cell lights up";
    keys("key a");  // the top-left cell's left entry: a
    ASSERT_NO_FATAL_FAILURE(calculator_runs_on(letters, "picked-a"));
    keys("keyup Left keyup Up");
    Shot centred_letters;
    EXPECT_TRUE(shoot_until(centred_letters, "centred-letters", [&](const Shot& s) {
        return s.difference(letters, 85 + 5, 35 + 5, 40, 15) > 20;
    })) << "the highlight leaves the top-left cell";
    keys("key Return");
    Shot after_a;
    EXPECT_TRUE(shoot_until(after_a, "after-a", [&](const Shot& s) {
        return top_right_as_closed(s) && demo_line(s, LINE_LAST) == "9,5 A";
    })) << "the calculator saw the key a; its last-key line shows \"" << demo_line(after_a, LINE_LAST) << "\"";
    EXPECT_EQ(demo_line(after_a, LINE_KEY), "NONE");
}

INSTANTIATE_TEST_SUITE_P(Skins, KeyboardWindow, ::testing::Values("default", "sunlight"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
