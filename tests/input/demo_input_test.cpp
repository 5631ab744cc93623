// The whole machine, headless, running the project's demo ROM: handheld
// buttons and desktop keys go in as SDL events, and the calculator key they
// press comes back out as the demo's text on the LCD plane.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cpu/cpu.h"
#include "hw/snapshot.h"
#include "hw/tick.h"
#include "input/keys.h"
#include "input/pad.h"
#include "shell/app.h"
#include "shell/platform.h"
#include "support/test_support.h"
#include "ui/settings.h"
#include "video/lcd.h"

namespace fs = std::filesystem;

namespace {

// The demo ROM's font and the text line where it names the last key.
constexpr long FONT_OFFSET = 0x800;
constexpr int LINE_KEY = 6;
constexpr int COL_VALUE = 10;

uint32_t fake_ms;
uint32_t fake_ticks() { return fake_ms; }
void fake_sleep(uint32_t us) { fake_ms += (us + 999) / 1000; }
uint8_t no_pointer(int* x, int* y) {
    *x = *y = 0;
    return 0;
}
int menu_stand_in() { return 1; }

uint64_t frame_target;
uint64_t pass_budget;
bool enough_frames() { return lcd_frames_total >= frame_target || --pass_budget == 0; }

void push(const SDL_Event& ev) {
    SDL_Event copy = ev;
    ASSERT_EQ(SDL_PushEvent(&copy), 0);
}
SDL_Event joy(int button, bool down) {
    SDL_Event ev{};
    ev.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
    ev.jbutton.button = static_cast<Uint8>(button);
    ev.jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
    return ev;
}
SDL_Event key(SDLKey sym, bool down) {
    SDL_Event ev{};
    ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    ev.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    ev.key.keysym.sym = sym;
    return ev;
}

class DemoInput : public testing::Test {
protected:
    std::string dir;
    std::vector<uint8_t> font;

    void SetUp() override {
        const fs::path run = GRAPHITE_RUN_DIR;
        if (!fs::exists(run / "ti92.rom")) GTEST_SKIP() << "no demo ROM (m68k cross tools missing)";
        dir = make_temp_dir(std::string("input_demo_") +
                            testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::copy(run, dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        fs::remove(fs::path(dir) / "ti92.mem");
        fs::remove(fs::path(dir) / "default.kbd");
        ASSERT_EQ(chdir(dir.c_str()), 0);

        std::ifstream rom(fs::path(dir) / "ti92.rom", std::ios::binary);
        rom.seekg(FONT_OFFSET);
        font.resize(64 * 8);
        rom.read(reinterpret_cast<char*>(font.data()), static_cast<std::streamsize>(font.size()));
        ASSERT_TRUE(rom.good());

        fake_ms = 1;
        platform.ticks_ms = fake_ticks;
        platform.sleep_us = fake_sleep;
        platform.mouse_state = no_pointer;
        open_main_menu = menu_stand_in;
        settings_init();
        ASSERT_EQ(video_init(), 1);
        emulator_boot();
        hw_set_pacing(false);
        run_frames(4);
    }

    void TearDown() override {
        cpu_wait_hook = nullptr;
        platform_reset_hooks();
    }

    static void run_frames(uint64_t n) {
        frame_target = lcd_frames_total + n;
        pass_budget = 200'000'000;
        cpu_wait_hook = enough_frames;
        cpu_run();
        ASSERT_GE(lcd_frames_total, frame_target) << "the machine stopped producing display frames";
    }

    // The text of `len` cells from column `col` of text line `line`, read
    // with the ROM's own 8x8 font; '~' marks a cell that matches no glyph.
    std::string text_at(int line, int col, int len) const {
        std::string out;
        for (int c = col; c < col + len; c++) {
            uint8_t cell[8];
            for (int r = 0; r < 8; r++) {
                const uint8_t* px = lcd_plane + (line * 8 + r) * LCD_WIDTH + c * 8;
                uint8_t b = 0;
                for (int i = 0; i < 8; i++) b = static_cast<uint8_t>(b << 1 | (px[i] != 0));
                cell[r] = b;
            }
            char ch = '~';
            for (int g = 0; g < 64; g++)
                if (std::equal(cell, cell + 8, font.begin() + g * 8)) {
                    ch = static_cast<char>(0x20 + g);
                    break;
                }
            out += ch;
        }
        while (!out.empty() && out.back() == ' ') out.pop_back();
        return out;
    }

    std::vector<int> pressed() const {
        std::vector<int> v;
        for (int p = 0; p < KEY_MATRIX_SIZE; ++p)
            if (key_matrix[p]) v.push_back(p);
        return v;
    }
};

struct Press {
    const char* name;
    std::vector<SDL_Event> down;  // pushed in order, released in reverse
    std::vector<int> positions;   // matrix positions held meanwhile
    const char* shown;            // the demo's row,column and key name
};

// Consecutive cases show different keys, so each one's text is its own.
const std::vector<Press>& presses() {
    static const std::vector<Press> p = {
        {"JoyX", {joy(14, true)}, {76}, "9,6 ENTER1"},
        {"JoyA", {joy(12, true)}, {69}, "8,7 BACKSPACE"},
        {"JoyUp", {joy(0, true)}, {2}, "0,2 UP"},
        {"JoyY", {joy(15, true)}, {63}, "8,1 ESCAPE"},
        {"JoyLeftTriggerB", {joy(10, true), joy(13, true)}, {7}, "0,7 2ND"},
        {"JoyRightTriggerA", {joy(11, true), joy(12, true)}, {32}, "4,2 ("},
        {"KeyX", {key(SDLK_x, true)}, {76}, "9,6 ENTER1"},
        {"KeyB", {key(SDLK_b, true)}, {37}, "4,7 SPACE"},
        {"KeyDown", {key(SDLK_DOWN, true)}, {0}, "0,0 DOWN"},
        {"KeyLeftTriggerUp", {key(SDLK_l, true), key(SDLK_UP, true)}, {49}, "6,3 F1"},
        {"KeySpaceStick", {key(SDLK_SPACE, true)}, {76}, "9,6 ENTER1"},
    };
    return p;
}

TEST_F(DemoInput, EventsPressTheMappedKeyTheRomShows) {
    for (const Press& p : presses()) {
        SCOPED_TRACE(p.name);
        for (const SDL_Event& ev : p.down) {
            push(ev);
            run_frames(2);
        }
        EXPECT_EQ(pressed(), p.positions);
        EXPECT_EQ(text_at(LINE_KEY, COL_VALUE, 20), p.shown);
        for (auto it = p.down.rbegin(); it != p.down.rend(); ++it) {
            SDL_Event up = *it;
            up.type = up.type == SDL_JOYBUTTONDOWN ? SDL_JOYBUTTONUP : SDL_KEYUP;
            push(up);
            run_frames(2);
        }
        EXPECT_EQ(pressed(), std::vector<int>{}) << "released";
        EXPECT_EQ(text_at(LINE_KEY, COL_VALUE, 20), p.shown) << "stays after the release";
    }
}

// Closing the desktop window saves the calculator's memory, as the exit
// dialog's "save and exit" does, and ends the program with code 0.
TEST_F(DemoInput, WindowCloseSavesMemoryAndExits) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string mem = dir + "/ti92.mem";
    ASSERT_FALSE(fs::exists(mem));
    EXPECT_EXIT(
        {
            SDL_Event ev{};
            ev.type = SDL_QUIT;
            SDL_PushEvent(&ev);
            run_frames(2);
            std::exit(3);  // not reached when the close is handled
        },
        testing::ExitedWithCode(0), "");
    ASSERT_TRUE(fs::exists(mem));
    EXPECT_EQ(state_load(mem.c_str()), 0);
}

}  // namespace
