// The on-screen keyboard as a person uses it: the real program in a real X
// window (Xvfb), desktop keys sent with xdotool, the window read back with
// ImageMagick's import. START (Return) opens the keyboard over the demo
// ROM's screen, the d-pad moves the highlight, B picks "5" and, on the
// letters page, the up-left cell and A pick "a"; the demo shows each key it
// sees on its last-key line, and Return closes the keyboard. The screenshots are kept in
// build/review/ for a person to look at.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/demo_machine.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

bool have(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

int run(const std::string& command) { return std::system(command.c_str()); }

std::string output_of(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
    return out;
}

pid_t start(const std::vector<std::string>& argv, const std::string& cwd) {
    pid_t pid = fork();
    if (pid == 0) {
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        dup2(devnull, 2);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    return pid;
}

void stop(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// The LCD as the default "max" mode shows it: 240x128 stretched onto
// 320x240, three source columns a, b, c becoming a, a, b, c, and screen row
// y showing source row (y * step) >> 16. Read back from a window scaled by
// a whole factor, one dark/light byte per LCD pixel.
std::vector<uint8_t> lcd_from_window(SDL_Surface* shot, int scale) {
    std::vector<uint8_t> plane(240 * 128);
    const uint32_t step = (128u << 16) / 240u;
    int first_row[128];
    for (int y = 239; y >= 0; y--) first_row[(y * step) >> 16] = y;
    for (int sy = 0; sy < 128; sy++)
        for (int sx = 0; sx < 240; sx++) {
            const int x = sx / 3 * 4 + (sx % 3 == 0 ? 0 : sx % 3 + 1);
            const int px = x * scale + scale / 2, py = first_row[sy] * scale + scale / 2;
            Uint32 v = 0;
            std::memcpy(&v, static_cast<uint8_t*>(shot->pixels) + py * shot->pitch + px * shot->format->BytesPerPixel,
                        shot->format->BytesPerPixel);
            Uint8 r, g, b;
            SDL_GetRGB(v, shot->format, &r, &g, &b);
            plane[static_cast<size_t>(sy * 240 + sx)] = (r + g + b) < 3 * 90;
        }
    return plane;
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
    std::string dir, display, review;
    pid_t xvfb = -1, program = -1;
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
        fs::copy(run_dir, dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        for (const char* f : {"ti92.mem", "default.kbd", "ti92.cfg"}) fs::remove(fs::path(dir) / f);
        // Only the skin under test: the first (and only) one is chosen.
        for (const auto& e : fs::directory_iterator(fs::path(dir) / "graphics"))
            if (e.path().filename() != skin) fs::remove_all(e.path());
        review = std::string(GRAPHITE_BINARY_DIR) + "/review";
        fs::create_directories(review);

        std::ifstream rom(fs::path(dir) / "ti92.rom", std::ios::binary);
        rom.seekg(DEMO_FONT_OFFSET);
        font.resize(64 * 8);
        rom.read(reinterpret_cast<char*>(font.data()), static_cast<std::streamsize>(font.size()));
        ASSERT_TRUE(rom.good());

        // A display number of our own.
        int n = 100 + getpid() % 800;
        while (fs::exists("/tmp/.X" + std::to_string(n) + "-lock")) n++;
        display = ":" + std::to_string(n);
        setenv("DISPLAY", display.c_str(), 1);
        xvfb = start({"Xvfb", display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-br"}, "");
        bool up = false;
        for (int i = 0; i < 100 && !up; i++, pause_ms(50)) up = run("xdotool getmouselocation >/dev/null 2>&1") == 0;
        ASSERT_TRUE(up) << "Xvfb did not start on " << display;

        setenv("SDL_VIDEODRIVER", "x11", 1);
        program = start({GRAPHITE_EXE}, dir);
        bool shown = false;
        for (int i = 0; i < 100 && !shown; i++, pause_ms(100)) shown = window_width() > 0;
        ASSERT_TRUE(shown) << "no window appeared";
        // The window is at (0, 0) with no window manager; the pointer rests
        // over it so that it has the keyboard focus.
        run("xdotool mousemove 300 200");
    }
    void TearDown() override {
        stop(program);
        stop(xvfb);
    }

    // Width of the program's window (the largest visible window below the
    // root), or 0.
    static int window_width() {
        std::string out = output_of("xdotool search --onlyvisible --name '' getwindowgeometry %@ 2>/dev/null");
        int best = 0;
        for (size_t at = out.find("Geometry: "); at != std::string::npos; at = out.find("Geometry: ", at + 1)) {
            int w = 0, h = 0;
            if (std::sscanf(out.c_str() + at, "Geometry: %dx%d", &w, &h) == 2 && w < 1280 && w > best) best = w;
        }
        return best;
    }

    void keys(const std::string& args) {
        ASSERT_EQ(run("xdotool " + args), 0) << args;
        pause_ms(150);
    }

    // The window now; kept as review/<skin>-<name>.png.
    void shoot(Shot& shot, const std::string& name) {
        const int w = window_width();
        ASSERT_GE(w, 320);
        shot.scale = w / 320;
        const std::string file = review + "/" + GetParam() + "-" + name + ".png";
        const std::string crop = std::to_string(w) + "x" + std::to_string(240 * shot.scale) + "+0+0";
        ASSERT_EQ(run("import -window root -crop " + crop + " +repage " + file), 0);
        if (shot.s) SDL_FreeSurface(shot.s);
        shot.s = IMG_Load(file.c_str());
        ASSERT_NE(shot.s, nullptr) << IMG_GetError();
    }

    // Shoots until `ok` holds, for up to ten seconds: the program answers
    // the keys at its own pace, slower on a loaded machine.
    template <class Ok>
    bool shoot_until(Shot& shot, const std::string& name, Ok ok) {
        for (int i = 0; i < 50; i++, pause_ms(200)) {
            shoot(shot, name);
            if (HasFatalFailure()) return false;
            if (ok(shot)) return true;
        }
        return false;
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
};

TEST_P(KeyboardWindow, ReturnOpensItTheDpadMovesItAndPicksPressKeys) {
    // The main menu opens first; A leaves it (and in the calculator only
    // presses a key).
    Shot closed;
    bool calculator = false;
    for (int i = 0; i < 20 && !calculator; i++) {
        keys("key a");
        pause_ms(300);
        ASSERT_NO_FATAL_FAILURE(shoot(closed, "calculator"));
        calculator = demo_shows(closed, "GRAPHITE DEMO");
    }
    ASSERT_TRUE(calculator) << "the demo ROM's screen never showed";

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

    keys("key b");  // the centre cell's right entry: 5
    keys("key Return");
    Shot after_five;
    EXPECT_TRUE(shoot_until(after_five, "after-5", [&](const Shot& s) {
        return top_right_as_closed(s) && demo_line(s, LINE_LAST) == "2,1 5";
    })) << "Return closed the keyboard and the calculator saw the key 5; its last-key line shows \""
        << demo_line(after_five, LINE_LAST) << "\"";
    EXPECT_EQ(demo_line(after_five, LINE_KEY), "NONE") << "and it is no longer held";

    keys("key Return");
    keys("key l");  // the letters page
    keys("keydown Up keydown Left");
    Shot letters;
    EXPECT_TRUE(shoot_until(letters, "letters", [&](const Shot& s) { return s.difference(open, 85 + 5, 35 + 5, 40, 40) > 20; }));
    keys("key a");  // the top-left cell's left entry: a
    keys("keyup Left keyup Up");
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
