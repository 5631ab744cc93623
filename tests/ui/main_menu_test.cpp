// The main menu on its own: drawing, moving, the slot entries' stepping,
// the pointer, and the messages of the entries that need no machine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <vector>

#include "hw/snapshot.h"
#include "input/pad.h"
#include "menu_fixture.h"
#include "ui/menu.h"
#include "ui/settings.h"
#include "video/lcd.h"

namespace {

using A = ScriptAction;

std::vector<ScriptAction> taps(std::initializer_list<int> buttons, uint32_t from = 100, uint32_t step = 100) {
    return script_taps(buttons, from, step);
}

time_t local_time(int year, int month, int day, int h, int m, int s) {
    struct tm t {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = h;
    t.tm_min = m;
    t.tm_sec = s;
    t.tm_isdst = -1;
    return mktime(&t);
}

struct DrawnItem {
    const char* label;
    int y;
    int r, g, b;
};
const DrawnItem drawn_items[] = {
    {"Save Screenshot :", 10, 128, 128, 255}, {"Load Slot", 30, 128, 128, 255},
    {"Save Slot", 40, 128, 128, 255},         {"Delete Slot", 50, 128, 128, 255},
    {"Help", 70, 0, 255, 0},                  {"Load Program", 90, 0, 255, 255},  // selected
    {"Comments", 110, 128, 128, 255},         {"Settings", 120, 128, 128, 255},
    {"Keyboard", 130, 128, 128, 255},         {"Reset TI-92", 150, 128, 128, 255},
    {"Hard Reset TI-92", 160, 128, 128, 255}, {"Back to TI-92", 180, 128, 128, 255},
    {"Exit", 200, 255, 0, 0},
};

TEST_F(MenuTest, FirstOpeningDrawsEveryItemOnItsRowWithSlotLinesAndCounter) {
    settings.screenshot_counter = 7;
    settings.slots[1] = {static_cast<int32_t>(local_time(2026, 3, 7, 9, 5, 3)), 1};
    slot_selection = 1;
    draw_main_menu();
    for (const DrawnItem& it : drawn_items) {
        const std::string label = it.label;
        EXPECT_EQ(text_at(10, it.y, static_cast<int>(label.size()), rgb(it.r, it.g, it.b)), label) << label;
    }
    EXPECT_EQ(text_at(140, 10, 4, rgb(128, 128, 255)), "7   ");
    const uint16_t blue = rgb(128, 128, 255), pink = rgb(255, 0, 128);
    EXPECT_EQ(text_at(120, 30, 32, blue), "- empty                         ");
    EXPECT_EQ(text_at(120, 40, 32, pink), "- 07/03 09:05:03                ");
    for (int n = 2; n < 5; n++) EXPECT_EQ(text_at(120, 30 + 10 * n, 7, blue), "- empty") << n;
}

TEST_F(MenuTest, SlotLineIsDayFirstWithMonthFromOne) {
    char line[33];
    SlotInfo slot{static_cast<int32_t>(local_time(2026, 3, 7, 9, 5, 3)), 1};
    slot_line(&slot, line);
    EXPECT_STREQ(line, "- 07/03 09:05:03                ");
    slot = {static_cast<int32_t>(local_time(2025, 12, 31, 23, 59, 58)), 1};
    slot_line(&slot, line);
    EXPECT_STREQ(line, "- 31/12 23:59:58                ");
    slot.exists = 0;
    slot_line(&slot, line);
    EXPECT_STREQ(line, "- empty                         ");
}

struct MoveCase {
    int from;
    std::vector<int> buttons;
    int to;
};

TEST_F(MenuTest, UpAndDownWrapAroundAndAOrSelectReturn) {
    const MoveCase cases[] = {
        {ITEM_SCREENSHOT, {JOY_UP}, ITEM_EXIT},
        {ITEM_EXIT, {JOY_DOWN}, ITEM_SCREENSHOT},
        {ITEM_LOAD_PROGRAM, {JOY_UP, JOY_UP, JOY_DOWN}, ITEM_HELP},
        {ITEM_BACK, {JOY_DOWN, JOY_DOWN, JOY_DOWN}, ITEM_LOAD_SLOT},
    };
    EXPECT_EQ(menu_selection, ITEM_LOAD_PROGRAM);  // the first opening
    for (const MoveCase& c : cases) {
        for (int leave : {JOY_A, JOY_SELECT}) {
            menu_selection = c.from;
            std::vector<int> seq = c.buttons;
            seq.push_back(leave);
            std::vector<ScriptAction> actions;
            uint32_t t = 100;
            for (int b : seq) script_tap(actions, b, t), t += 100;
            EXPECT_GE(run_main_menu(actions), t - 100);  // only the last tap leaves
            EXPECT_EQ(menu_selection, c.to) << c.from;
        }
    }
}

TEST_F(MenuTest, LeftAndRightOnSlotEntriesStepTheSlotWithoutActing) {
    menu_selection = ITEM_LOAD_SLOT;
    slot_selection = 4;
    run_main_menu(taps({JOY_RIGHT, JOY_A}));
    EXPECT_EQ(slot_selection, 0);
    menu_selection = ITEM_DELETE_SLOT;
    run_main_menu(taps({JOY_LEFT, JOY_LEFT, JOY_A}));
    EXPECT_EQ(slot_selection, 3);
    menu_selection = ITEM_SAVE_SLOT;
    run_main_menu(taps({JOY_RIGHT, JOY_A}));
    EXPECT_EQ(slot_selection, 4);
    // No one-second message (nothing loaded, saved or deleted): only the
    // short pauses between idle polls.
    EXPECT_LT(script_slept_us(), 1000000u);
}

TEST_F(MenuTest, EmptySlotIsReportedByLoadAndDelete) {
    MessageProbe::watch(120, 100, rgb(144, 144, 0));
    slot_selection = 2;
    menu_selection = ITEM_LOAD_SLOT;
    run_main_menu(taps({JOY_B, JOY_A}, 100, 1500));
    EXPECT_EQ(MessageProbe::seen, std::vector<std::string>{"Slot is empty !"});
    EXPECT_EQ(menu_selection, ITEM_LOAD_SLOT);
    menu_selection = ITEM_DELETE_SLOT;
    MessageProbe::seen.clear();
    run_main_menu(taps({JOY_X, JOY_A}, 100, 1500));
    EXPECT_EQ(MessageProbe::seen, std::vector<std::string>{"Slot is empty !"});
    EXPECT_EQ(menu_selection, ITEM_DELETE_SLOT);
}

uint32_t moved_at[32];
int moves;
int last_selection;
void record_moves(uint32_t now) {
    if (menu_selection != last_selection && moves < 32) moved_at[moves++] = now;
    last_selection = menu_selection;
}

TEST_F(MenuTest, HeldDownMovesAtOnceThenEveryInterval) {
    menu_selection = ITEM_SCREENSHOT;
    last_selection = menu_selection;
    moves = 0;
    script_start({{A::PRESS, 100, JOY_DOWN}, {A::RELEASE, 600, JOY_DOWN}, {A::PRESS, 700, JOY_A}, {A::RELEASE, 750, JOY_A}});
    script_watch(record_moves);
    main_menu();
    // Seen at the reading after each move: the press at 100 acts within a
    // pause, then the held set acts at the first poll after more than
    // 150 ms have passed (the polls are 5 ms readings and 10 ms pauses
    // apart), until the release at 600.
    ASSERT_EQ(moves, 4);
    EXPECT_LE(moved_at[0], 100 + 10 + PAD_IDLE_US / 1000);
    for (int i = 1; i < moves; i++) {
        EXPECT_GT(moved_at[i] - moved_at[i - 1], 150u) << i;
        EXPECT_LE(moved_at[i] - moved_at[i - 1], 150 + 5 + PAD_IDLE_US / 1000) << i;
    }
    EXPECT_EQ(menu_selection, 4);
}

TEST_F(MenuTest, XHeldWithDownMovesInsteadOfActivating) {
    // Hard Reset, then Back to TI-92 and Exit pass under X: activating any
    // of them would open a dialog or leave the menu.
    menu_selection = ITEM_HARD_RESET;
    const uint32_t left = run_main_menu({{A::PRESS, 100, JOY_DOWN},
                                    {A::PRESS, 120, JOY_X},
                                    {A::RELEASE, 200, JOY_X},
                                    {A::RELEASE, 250, JOY_DOWN},
                                    {A::PRESS, 400, JOY_A},
                                    {A::RELEASE, 450, JOY_A}});
    EXPECT_GE(left, 400u);
    // DOWN, X+DOWN and DOWN again after X is let go: three moves.
    EXPECT_EQ(menu_selection, ITEM_SCREENSHOT);
}

// The centre of an item's label, as drawn.
int centre_x(int item) { return (main_menu_items[item].x0 + main_menu_items[item].x1) / 2; }
int centre_y(int item) { return (main_menu_items[item].y0 + main_menu_items[item].y1) / 2; }

TEST_F(MenuTest, TapActivatesAndDragOnlySelects) {
    draw_main_menu();  // records the rectangles
    const int bx = centre_x(ITEM_BACK), by = centre_y(ITEM_BACK);

    // A drag from the blank right of the screen onto "Back to TI-92" and
    // lifted there: selected, and the menu stays until A.
    uint32_t left = run_main_menu({{A::TOUCH, 100, 0, 300, by},
                              {A::TOUCH, 150, 0, bx, by},
                              {A::LIFT, 200, 0},
                              {A::PRESS, 600, JOY_A},
                              {A::RELEASE, 650, JOY_A}});
    EXPECT_EQ(menu_selection, ITEM_BACK);
    EXPECT_GE(left, 600u);

    // A tap on it selects and activates: back to the calculator at once.
    menu_selection = ITEM_HELP;
    left = run_main_menu({{A::TOUCH, 100, 0, bx, by}, {A::LIFT, 150, 0}, {A::PRESS, 1000, JOY_A}});
    EXPECT_EQ(menu_selection, ITEM_BACK);
    EXPECT_LT(left, 200u);
}

TEST_F(MenuTest, TapOnSlotEntryActsLikeX) {
    draw_main_menu();
    MessageProbe::watch(120, 100, rgb(144, 144, 0));
    slot_selection = 3;
    const int x = main_menu_items[ITEM_LOAD_SLOT].x1 - 1, y = centre_y(ITEM_LOAD_SLOT);
    run_main_menu({{A::TOUCH, 100, 0, x, y}, {A::LIFT, 150, 0}, {A::PRESS, 1500, JOY_A}, {A::RELEASE, 1550, JOY_A}});
    EXPECT_EQ(slot_selection, 3);  // not stepped, though tapped on the right half
    EXPECT_EQ(MessageProbe::seen, std::vector<std::string>{"Slot is empty !"});
}

TEST_F(MenuTest, ScreenshotEntryArmsTheCountdownAndReturns) {
    menu_selection = ITEM_SCREENSHOT;
    EXPECT_LT(run_main_menu(taps({JOY_X, JOY_A}, 100, 1000)), 1000u);
    EXPECT_EQ(screenshot_countdown, 10);
}

TEST_F(MenuTest, CommentPathThatDoesNotFitIsRefused) {
    // 116 characters and "/comment.txt" make 128, one more than the
    // buffer holds: refused with a message instead of being cut short.
    MessageProbe::watch(180, 110, rgb(255, 0, 0));
    std::snprintf(settings.base_dir, sizeof settings.base_dir, "%s", std::string(116, 'd').c_str());
    menu_selection = ITEM_COMMENTS;
    run_main_menu(taps({JOY_X, JOY_A}, 100, 1500));
    EXPECT_EQ(MessageProbe::seen, std::vector<std::string>{"Can't load file !"});
}

}  // namespace
