#include "support/demo_machine.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "cpu/cpu.h"
#include "hw/machine.h"
#include "hw/tick.h"
#include "input/keys.h"
#include "desktop/app.h"
#include "base/platform.h"
#include "support/test_support.h"
#include "ui/settings.h"
#include "video/lcd.h"

namespace fs = std::filesystem;

int DemoMachine::menu_openings;

namespace {

uint32_t fake_ms;
uint32_t fake_ticks() { return fake_ms; }
// Sleeping only moves the fake clock on, so nothing waits for real time.
void fake_sleep(uint32_t us) { fake_ms += (us + 999) / 1000; }
uint8_t no_pointer(int* x, int* y) {
    *x = *y = 0;
    return 0;
}

uint64_t frame_target;
uint64_t last_tick;
bool enough_frames() {
    // The tick limit turns a machine that never reaches the frame into a
    // failure rather than a hang.
    return lcd_frames_total >= frame_target || hw_tick_total >= last_tick;
}

}  // namespace

void DemoMachine::SetUp() {
    const fs::path run = GRAPHITE_RUN_DIR;
    if (!fs::exists(run / "ti92.rom")) GTEST_SKIP() << "no demo ROM (m68k cross tools missing)";
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    dir = make_temp_dir(std::string(info->test_suite_name()) + "_" + info->name());
    fs::copy(run, dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    // What a person's runs in build/run/ may have left there stays out:
    // every test starts from the built-in settings and empty slots.
    fs::remove(fs::path(dir) / "ti92.mem");
    fs::remove(fs::path(dir) / "default.kbd");
    fs::remove(fs::path(dir) / "ti92.cfg");
    fs::remove_all(fs::path(dir) / "save");
    fs::create_directory(fs::path(dir) / "save");
    ASSERT_EQ(chdir(dir.c_str()), 0);

    std::ifstream rom(fs::path(dir) / "ti92.rom", std::ios::binary);
    rom.seekg(DEMO_FONT_OFFSET);
    font.resize(64 * 8);
    rom.read(reinterpret_cast<char*>(font.data()), static_cast<std::streamsize>(font.size()));
    ASSERT_TRUE(rom.good());

    fake_ms = 1;
    menu_openings = 0;
    platform.ticks_ms = fake_ticks;
    platform.sleep_us = fake_sleep;
    platform.mouse_state = no_pointer;
    // The main menu opens at the first tick after start-up and would wait
    // for the user; here it returns to the calculator at once.
    open_main_menu = [] {
        menu_openings++;
        return 1;
    };
    // Nothing an earlier test of the same process left in the machine.
    machine_reset();
    settings_init();
    ASSERT_EQ(video_init(), 1);
    emulator_boot();
}

void DemoMachine::TearDown() {
    cpu_wait_hook = nullptr;
    platform_reset_hooks();
    install_front_end();
}

void DemoMachine::run_frames(uint64_t n) {
    frame_target = lcd_frames_total + n;
    last_tick = hw_tick_total + 312'000;  // 200 million passes
    cpu_wait_hook = enough_frames;
    cpu_run();
    ASSERT_GE(lcd_frames_total, frame_target) << "the machine stopped producing display frames";
}

std::string DemoMachine::text_at(int line, int col, int len) const { return demo_text(lcd_plane, font, line, col, len); }

