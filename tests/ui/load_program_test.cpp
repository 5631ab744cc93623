// "Load Program" from the main menu: the browser on 92/, the file sent or
// refused, and the menu's message.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "link/link.h"
#include "link/transfer.h"
#include "menu_fixture.h"
#include "support/test_support.h"
#include "ui/browser.h"
#include "ui/settings.h"

namespace fs = std::filesystem;

namespace {

// Gives each test a directory with a 92/ folder of two candidate files. base_dir is "." and the
// paths are relative, so the test depends on the working directory, which belongs to the whole
// process and must be put back in TearDown.
class LoadProgramTest : public MenuTest {
protected:
    std::string old_cwd;
    void SetUp() override {
        MenuTest::SetUp();
        old_cwd = fs::current_path().string();
        enter_test_dir();
        std::snprintf(settings.base_dir, sizeof settings.base_dir, ".");
        link_open("");
        fs::create_directory("92");
        // ./92/: "..", "empty.92p" (nothing after the header), "good.92p".
        std::ofstream("92/empty.92p", std::ios::binary) << std::string(82, '\0');
        // 88 bytes in all: an 82-byte header, zero except at offsets 64 and 72, then six bytes of
        // data. empty.92p ends where this data begins.
        std::string good(82, '\0');
        good[64] = 'g';
        good[72] = 0x12;
        std::ofstream("92/good.92p", std::ios::binary) << good + "datacs";
    }
    void TearDown() override {
        fs::current_path(old_cwd);
        MenuTest::TearDown();
    }
};

TEST_F(LoadProgramTest, MessageTellsLoadedOrRefused) {
    struct Case {
        int downs;  // from ".."
        const char* message;
        uint16_t colour;
        int active;
    } cases[] = {
        {2, "File loaded !", map_rgb(144, 144, 0), 1},
        {1, "Can't load file !", map_rgb(255, 0, 0), 0},
    };
    for (const Case& c : cases) {
        // The accepted file runs first, so its queue and active flag must be cleared or they would
        // still be there when the refused file is checked.
        transfer_reset();
        transfer_active = 0;
        ui_reset();
        MessageProbe::watch(180, 110, c.colour);
        // The first B opens the browser and the last one picks the file. For good.92p the taps
        // fall at 100, 200, 300 and 400 ms, so a one-second message is over well before the A at
        // 2000.
        std::vector<ScriptAction> a = c.downs == 2 ? script_taps({JOY_B, JOY_DOWN, JOY_DOWN, JOY_B}, 100, 100)
                                                   : script_taps({JOY_B, JOY_DOWN, JOY_B}, 100, 100);
        script_tap(a, JOY_A, 2000);  // after the message: back to the calculator
        run_main_menu(a);
        EXPECT_EQ(MessageProbe::seen, std::vector<std::string>{c.message}) << c.message;
        EXPECT_EQ(transfer_active, c.active) << c.message;
        if (!c.active) {
            EXPECT_EQ(transfer.queue_len, 0);
        }
        script_stop();
    }
}

}  // namespace
