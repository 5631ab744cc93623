// The main menu's slot and reset entries on the booted demo machine.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "cpu/cpu.h"
#include "hw/snapshot.h"
#include "input/keys.h"
#include "menu_machine.h"
#include "ui/menu.h"
#include "ui/settings.h"
#include "video/lcd.h"

namespace fs = std::filesystem;

namespace {

using A = ScriptAction;

// The first tap falls at 100 ms and the second at 1600 with the default step. A run shorter than
// 1500 therefore ended on its first button, and one of 1600 or more waited for the second.
std::vector<ScriptAction> taps(std::initializer_list<int> buttons, uint32_t step = 1500) {
    return script_taps(buttons, 100, step);
}

// Joins four bytes, high byte first as the 68000 stores them: 00 40 01 02 gives 0x00400102. Reads
// the ROM image directly, not through mem_read32().
uint32_t rom_long(uint32_t offset) {
    return static_cast<uint32_t>(rom[offset] << 24 | rom[offset + 1] << 16 | rom[offset + 2] << 8 | rom[offset + 3]);
}

std::string first_highlight;
// Runs at every clock reading while the menu loops, and keeps the first match only, so later
// redraws cannot change it.
void record_highlight(uint32_t) {
    if (first_highlight.empty()) {
        const std::string s = ScreenTest::text_at(10, 90, 12, map_rgb(0, 255, 255));
        if (s == "Load Program") first_highlight = s;
    }
}

TEST_F(MenuMachine, FirstTickAfterStartUpOpensTheMenuOnLoadProgram) {
    open_main_menu = main_menu;
    script_start(taps({JOY_A}, 0));
    script_watch(record_highlight);
    run_frames(1);
    EXPECT_EQ(first_highlight, "Load Program");
    EXPECT_TRUE(script_done());  // A was needed to go on
    EXPECT_EQ(menu_selection, ITEM_LOAD_PROGRAM);
}

// However the menu returns to the calculator, it leaves the screen in the
// LCD's off colour, so the calculator's next frame is not drawn over the
// menu.
TEST_F(MenuMachine, ReturningToTheCalculatorClearsTheScreen) {
    const struct {
        const char* how;
        int item;
        int button;
    } ways[] = {
        {"A", ITEM_LOAD_PROGRAM, JOY_A},
        {"SELECT", ITEM_HELP, JOY_SELECT},
        {"Back to TI-92", ITEM_BACK, JOY_X},
        {"RTRIGGER", ITEM_SETTINGS, JOY_R},
    };
    for (const auto& w : ways) {
        menu_selection = w.item;
        run_main_menu(taps({w.button}));
        // Counts the pixels that differ from the off colour, so one leftover menu pixel among the
        // 320 x 240 fails the case.
        int other = 0;
        for (int y = 0; y < 240; y++)
            for (int x = 0; x < 320; x++) other += ScreenTest::pixel(x, y) != lcd_off_colour;
        EXPECT_EQ(other, 0) << w.how;
        script_stop();
    }
}

TEST_F(MenuMachine, RTriggerFromAnyItemAndResetEntryResetTheProcessorAndReturn) {
    struct Case {
        int item;
        int button;
    } cases[] = {{ITEM_SCREENSHOT, JOY_R}, {ITEM_LOAD_PROGRAM, JOY_R}, {ITEM_EXIT, JOY_R}, {ITEM_RESET, JOY_X}};
    for (const Case& c : cases) {
        // Moves the program counter off the reset address; otherwise the check after the reset
        // would pass even if nothing had happened.
        run_frames(5);
        // The 68000 takes its start address from the long at address 4, and its address bus has 24
        // bits, hence the mask.
        const uint32_t reset_pc = mem_read32(4) & 0xFFFFFF;
        ASSERT_NE(get_pc(), reset_pc);
        const std::vector<uint8_t> before = ram_copy();
        menu_selection = c.item;
        MessageProbe::watch(180, 110, rgb(255, 0, 0));
        EXPECT_LT(run_main_menu(taps({c.button, JOY_A})), 1500u) << c.item;  // A is never needed
        EXPECT_EQ(MessageProbe::seen, std::vector<std::string>{"Reset TI-92 !"}) << c.item;
        EXPECT_EQ(get_pc(), reset_pc) << c.item;
        // A 68000 reset raises the interrupt mask to its highest level.
        EXPECT_EQ(cpu.mask, 7);
        EXPECT_TRUE(ram_copy() == before) << "a processor reset keeps RAM";
        script_stop();
    }
}

TEST_F(MenuMachine, RightStepsTheSlotWithoutLoadingAndBLoadsIt) {
    ASSERT_EQ(slot_save(0), 0);
    const std::vector<uint8_t> saved = ram_copy();
    run_frames(30);
    const std::vector<uint8_t> later = ram_copy();
    // If RAM had not changed since the save, loading and not loading would look the same below.
    ASSERT_FALSE(later == saved);

    menu_selection = ITEM_LOAD_SLOT;
    // RIGHT from slot 4 wraps round to slot 0, the one saved above, which the second run then
    // loads.
    slot_selection = 4;
    MessageProbe::watch(120, 100, rgb(144, 144, 0));
    run_main_menu(taps({JOY_RIGHT, JOY_A}, 200));
    EXPECT_EQ(slot_selection, 0);
    EXPECT_TRUE(ram_copy() == later) << "RIGHT loaded the slot";
    EXPECT_TRUE(MessageProbe::seen.empty());

    EXPECT_LT(run_main_menu(taps({JOY_B, JOY_A})), 1500u);  // loaded: back to the calculator
    EXPECT_EQ(MessageProbe::seen, std::vector<std::string>{"File loaded !"});
    EXPECT_TRUE(ram_copy() == saved);
}

TEST_F(MenuMachine, SaveShowsTheSlotTimeAndDeleteEmptiesIt) {
    menu_selection = ITEM_SAVE_SLOT;
    slot_selection = 3;
    MessageProbe::watch(120, 100, rgb(144, 144, 0));
    EXPECT_GE(run_main_menu(taps({JOY_B, JOY_A})), 1600u);  // stays in the menu after saving
    EXPECT_EQ(MessageProbe::seen, std::vector<std::string>{"File saved !"});

    struct stat st;
    ASSERT_EQ(stat("save/sav_3.stz", &st), 0);
    char expected[33];
    // Builds the expected line from the file's own modification time, so the test does not depend
    // on when it runs.
    SlotInfo file_slot{static_cast<int32_t>(st.st_mtime), 1};
    slot_line(&file_slot, expected);
    // Leaving the menu cleared the screen, so it is drawn again before its text is read.
    draw_main_menu();
    EXPECT_EQ(ScreenTest::text_at(120, 60, 32, rgb(255, 0, 128)), expected);
    // Guards the expected text itself: had slot_line() called the slot empty, the comparison above
    // could still match.
    EXPECT_EQ(std::string(expected).substr(0, 2), "- ");
    EXPECT_EQ(std::string(expected).find("empty"), std::string::npos);

    menu_selection = ITEM_DELETE_SLOT;
    // The probe still holds the message of the save.
    MessageProbe::seen.clear();
    run_main_menu(taps({JOY_X, JOY_A}));
    EXPECT_EQ(MessageProbe::seen, std::vector<std::string>{"File deleted !"});
    EXPECT_FALSE(fs::exists("save/sav_3.stz"));
    draw_main_menu();
    EXPECT_EQ(ScreenTest::text_at(120, 60, 7, rgb(255, 0, 128)), "- empty");
}

TEST_F(MenuMachine, SlotFailuresAreReportedAndTheMenuStays) {
    // A slot file that is no snapshot, a slot marked present whose file is
    // gone, and a save folder that is a plain file.
    { std::ofstream("save/sav_1.stz") << "not a snapshot"; }
    slot_refresh();
    // Set after slot_refresh(), so that the refresh cannot undo it.
    settings.slots[2] = {1, 1};
    struct Case {
        int item, slot;
        const char* message;
    } cases[] = {
        {ITEM_LOAD_SLOT, 1, "Can't load file !"},
        {ITEM_DELETE_SLOT, 2, "Can't delete file !"},
        {ITEM_SAVE_SLOT, 4, "Can't save file !"},
    };
    const std::vector<uint8_t> before = ram_copy();
    for (const Case& c : cases) {
        // Left to the last case, because removing the folder takes sav_1.stz with it, which the
        // load case needs.
        if (c.item == ITEM_SAVE_SLOT) {
            fs::remove_all("save");
            std::ofstream("save") << "";
        }
        menu_selection = c.item;
        slot_selection = c.slot;
        MessageProbe::watch(120, 100, rgb(255, 0, 0));
        EXPECT_GE(run_main_menu(taps({JOY_X, JOY_A})), 1600u) << c.message;
        EXPECT_EQ(MessageProbe::seen, std::vector<std::string>{c.message});
        script_stop();
    }
    EXPECT_TRUE(ram_copy() == before);
}

TEST_F(MenuMachine, HardResetNeedsXInItsDialog) {
    const uint32_t pc = get_pc();
    menu_selection = ITEM_HARD_RESET;
    MessageProbe::watch(180, 110, rgb(255, 0, 0));
    // Any other button declines: the menu stays until A.
    EXPECT_GE(run_main_menu(taps({JOY_X, JOY_B, JOY_A}, 300)), 700u);
    EXPECT_TRUE(MessageProbe::seen.empty());
    EXPECT_EQ(get_pc(), pc);

    // The second X, at 400 ms, confirms.
    run_main_menu(taps({JOY_X, JOY_X, JOY_A}, 300));
    EXPECT_EQ(MessageProbe::seen, std::vector<std::string>{"Hard Reset TI-92 !"});
    EXPECT_EQ(get_pc(), rom_long(4) & 0xFFFFFF);  // the ROM's own reset vector
}

}  // namespace
