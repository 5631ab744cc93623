// The help viewer: loading, scrolling by line and page, the pointer's
// zones, and the shipped help text.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "menu_fixture.h"
#include "support/test_support.h"
#include "ui/help.h"
#include "ui/menu.h"

namespace fs = std::filesystem;

namespace {

using A = ScriptAction;

class HelpTest : public MenuTest {
public:
    void SetUp() override {
        MenuTest::SetUp();
        enter_test_dir();
    }
    static void write_help(const std::string& text) { std::ofstream("help.txt", std::ios::binary) << text; }
    static void write_numbered(int n) {
        std::string text;
        for (int i = 0; i < n; i++) text += "line " + std::to_string(i) + "\n";
        write_help(text);
    }
    // Opens the viewer, presses the buttons one after another, leaves with
    // SELECT; the rows stay on screen as last drawn.
    static void view(std::initializer_list<int> buttons) {
        std::vector<ScriptAction> actions;
        uint32_t t = 100;
        for (int b : buttons) {
            script_tap(actions, b, t);
            t += 100;
        }
        script_tap(actions, JOY_SELECT, t);
        view(actions);
    }
    static void view(std::vector<ScriptAction> actions) {
        script_start(std::move(actions));
        EXPECT_EQ(help_viewer(), 1);
        script_stop();
    }
    static std::string row(int r) {
        std::string s = text_at(0, 10 * r, 53, map_rgb(0, 255, 255));
        s.erase(s.find_last_not_of(' ') + 1);
        return s;
    }
};

TEST_F(HelpTest, ThirtyLinesScrollByPageAndLine) {
    write_numbered(30);
    view({});
    EXPECT_EQ(row(0), "line 0");
    EXPECT_EQ(row(23), "line 23");

    view({JOY_RIGHT});
    for (int r = 0; r < 6; r++) EXPECT_EQ(row(r), "line " + std::to_string(24 + r)) << r;
    for (int r = 6; r < 24; r++) EXPECT_EQ(row(r), "") << r;
    view({JOY_RIGHT});  // no further page: nothing changes
    EXPECT_EQ(row(0), "line 24");

    // Held DOWN goes on until the last line is the first row.
    view({{A::PRESS, 100, JOY_DOWN}, {A::RELEASE, 2000, JOY_DOWN}, {A::PRESS, 2100, JOY_SELECT},
          {A::RELEASE, 2150, JOY_SELECT}});
    EXPECT_EQ(row(0), "line 29");
    EXPECT_EQ(row(1), "");

    view({JOY_LEFT, JOY_LEFT, JOY_DOWN, JOY_DOWN, JOY_DOWN});
    EXPECT_EQ(row(0), "line 3");
    view({JOY_UP});
    EXPECT_EQ(row(0), "line 2");
}

// A page down needs a whole line beyond the page it would show first.
TEST_F(HelpTest, PageDownStopsWhereNoLineWouldFollowThePage) {
    const struct {
        int lines, rights;
        const char* first_row;
    } cases[] = {
        {24, 1, "line 0"}, {25, 1, "line 0"},  {26, 1, "line 24"},
        {49, 2, "line 24"}, {50, 2, "line 48"}, {50, 3, "line 48"},
    };
    for (const auto& c : cases) {
        help_reset();  // read again, from the top
        write_numbered(c.lines);
        std::vector<ScriptAction> actions;
        for (int i = 0; i < c.rights; i++) script_tap(actions, JOY_RIGHT, 100 + 100 * i);
        script_tap(actions, JOY_SELECT, 100 + 100 * c.rights);
        view(actions);
        EXPECT_EQ(row(0), c.first_row) << c.lines << " lines, " << c.rights << " x RIGHT";
    }
}

// A finger resting above y 220 or below y 20 scrolls; on those rows
// themselves it is in the middle, where only swipes act.
TEST_F(HelpTest, TheStripsBeginBelowTwentyAndBelowTwoHundredAndTwenty) {
    const struct {
        int y;
        int from;  // help_top when the finger comes down
        bool moves;
        int by;
    } cases[] = {
        {221, 0, true, +1}, {220, 0, false, 0}, {239, 0, true, +1},
        {19, 40, true, -1}, {20, 40, false, 0}, {0, 40, true, -1},
    };
    for (const auto& c : cases) {
        help_reset();
        write_numbered(100);
        std::vector<ScriptAction> actions;
        for (int i = 0; i < c.from; i++) script_tap(actions, JOY_DOWN, 100 + 100 * i);
        const uint32_t t = 100 + 100 * static_cast<uint32_t>(c.from);
        actions.push_back({A::TOUCH, t, 0, 160, c.y});
        actions.push_back({A::LIFT, t + 150, 0});
        script_tap(actions, JOY_SELECT, t + 300);
        view(actions);
        const int top = std::stoi(row(0).substr(5));
        if (c.moves)
            EXPECT_GT((top - c.from) * c.by, 0) << "y " << c.y << ": line " << top;
        else
            EXPECT_EQ(top, c.from) << "y " << c.y;
    }
}

TEST_F(HelpTest, LeftFromLineTenReturnsToTheTopAndOnlySelectLeaves) {
    write_numbered(30);
    view({JOY_DOWN, JOY_DOWN, JOY_DOWN, JOY_DOWN, JOY_DOWN, JOY_DOWN, JOY_DOWN, JOY_DOWN, JOY_DOWN, JOY_DOWN});
    EXPECT_EQ(row(0), "line 10");
    std::vector<ScriptAction> actions;
    script_tap(actions, JOY_A, 100);
    script_tap(actions, JOY_B, 200);
    script_tap(actions, JOY_X, 300);
    script_tap(actions, JOY_START, 400);
    script_tap(actions, JOY_SELECT, 600);
    script_start(actions);
    help_viewer();
    EXPECT_GE(script_now_ms(), 600u);
    EXPECT_EQ(row(0), "line 10");
    script_stop();
    view({JOY_LEFT});
    EXPECT_EQ(row(0), "line 0");
}

TEST_F(HelpTest, FileOfFiveThousandLinesShowsItsFirst4096) {
    write_numbered(5000);
    view({{A::PRESS, 100, JOY_RIGHT}, {A::RELEASE, 40000, JOY_RIGHT}, {A::PRESS, 40100, JOY_SELECT},
          {A::RELEASE, 40150, JOY_SELECT}});
    // The last page down starts at 4080; the rows after line 4095 are empty.
    EXPECT_EQ(row(0), "line 4080");
    EXPECT_EQ(row(15), "line 4095");
    EXPECT_EQ(row(16), "");
}

TEST_F(HelpTest, RowsAreCutAt53BytesAndShowLatin1LettersFromUtf8) {
    std::string digits;
    for (int i = 0; i < 8; i++) digits += "0123456789";
    std::string e_acute;
    for (int i = 0; i < 40; i++) e_acute += "\xC3\xA9";
    write_help(digits + "\n" + e_acute + "\r\n" + "Gr\xC3\xB6\xC3\x9F" "e 25\xC2\xB0" "C\r\n");
    view({});
    EXPECT_EQ(row(0), digits.substr(0, 53));
    // 53 bytes: 26 two-byte letters and a lead byte cut from its partner,
    // drawn as itself.
    EXPECT_EQ(row(1), std::string(26, '\xE9') + "\xC3");
    EXPECT_EQ(row(2), "Gr\xF6\xDF" "e 25\xB0" "C");
}

TEST_F(HelpTest, MissingFileShowsItsMessageForTheWholeRun) {
    view({});
    EXPECT_EQ(row(0), "no help file found !");
    EXPECT_EQ(row(1), "");
    write_numbered(3);
    view({});
    EXPECT_EQ(row(0), "no help file found !");
}

TEST_F(HelpTest, EmptyFileIsReadAgainAtTheNextOpening) {
    write_help("");
    view({});
    EXPECT_EQ(row(0), "");
    write_numbered(3);
    view({});
    EXPECT_EQ(row(0), "line 0");
}

TEST_F(HelpTest, FingerOnTheStripsScrollsEachPollAndSwipesTurnPages) {
    write_numbered(100);
    // Resting on the bottom strip for 300 ms: a line a poll, the polls in
    // contact a pause and a reading (15 ms) apart: 20 lines.
    view({{A::TOUCH, 100, 0, 160, 230}, {A::LIFT, 400, 0}, {A::PRESS, 500, JOY_SELECT}, {A::RELEASE, 550, JOY_SELECT}});
    EXPECT_EQ(row(0), "line 20");
    // The top strip for 150 ms: 10 lines back.
    view({{A::TOUCH, 100, 0, 160, 5}, {A::LIFT, 250, 0}, {A::PRESS, 300, JOY_SELECT}, {A::RELEASE, 350, JOY_SELECT}});
    EXPECT_EQ(row(0), "line 10");
    // Swipes in the middle: down a page, then left and up a page each.
    auto swipe = [](int x0, int y0, int x1, int y1) {
        view({{A::TOUCH, 100, 0, x0, y0}, {A::TOUCH, 150, 0, x1, y1}, {A::LIFT, 200, 0}, {A::PRESS, 300, JOY_SELECT},
              {A::RELEASE, 350, JOY_SELECT}});
    };
    swipe(160, 60, 160, 160);
    EXPECT_EQ(row(0), "line 34");
    swipe(160, 160, 160, 60);
    EXPECT_EQ(row(0), "line 10");
    swipe(250, 100, 50, 100);
    EXPECT_EQ(row(0), "line 0");
}

TEST_F(HelpTest, ShippedHelpFitsTheViewerAndCoversTheBasics) {
    std::ifstream f(fs::path(GRAPHITE_SOURCE_DIR) / "assets" / "help.txt", std::ios::binary);
    ASSERT_TRUE(f);
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    int n = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        ++n;
        EXPECT_LE(line.size(), 53u) << "line " << n << ": " << line;
        EXPECT_EQ(line.find_first_of("\r\t"), std::string::npos) << "line " << n;
        start = end + 1;
    }
    EXPECT_GT(n, 24);
    EXPECT_LT(n, 4096);
    for (const char* topic : {"ti92.rom", "save/", "scr/", "ti92.mem", "ti92.cfg", "Tab", "F12", "F11", "--scale", "Escape"})
        EXPECT_NE(text.find(topic), std::string::npos) << topic;

    // A section is a heading underlined with dashes. Every entry of the main
    // menu has one naming it, in the menu's order; so have the screens
    // reached from outside the menu.
    std::vector<std::string> headings;
    std::istringstream in(text);
    std::string line, previous;
    while (std::getline(in, line)) {
        if (!line.empty() && line.find_first_not_of('-') == std::string::npos && !previous.empty()) headings.push_back(previous);
        previous = line;
    }
    // The first heading from `from` on that names it.
    auto heading_of = [&](std::string name, int from = 0) {
        for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        for (size_t i = static_cast<size_t>(from); i < headings.size(); i++)
            if (headings[i].find(name) != std::string::npos) return static_cast<int>(i);
        return -1;
    };
    int last = heading_of("main menu");
    EXPECT_GE(last, 0) << "the main menu";
    for (const MenuItem& item : main_menu_items) {
        std::string label = item.label;
        if (label.size() > 2 && label.compare(label.size() - 2, 2, " :") == 0) label.resize(label.size() - 2);
        const int at = heading_of(label, last);
        EXPECT_GE(at, 0) << label << ": no section after the one before it in the menu";
        if (at >= 0) last = at;
    }
    for (const char* screen : {"on-screen keyboard", "on a PC", "the handheld's buttons"})
        EXPECT_GE(heading_of(screen), 0) << screen;
}

// The text is read at the first opening and kept for the run; after the
// reset the next opening reads the file again, from its top.
TEST_F(HelpTest, AfterTheResetTheNextOpeningReadsTheFileAgain) {
    write_numbered(30);
    view({JOY_DOWN});
    ASSERT_EQ(row(0), "line 1");
    write_help("changed\n");
    view({});
    EXPECT_EQ(row(0), "line 1") << "kept";
    ui_reset();
    view({});
    EXPECT_EQ(row(0), "changed");
}

}  // namespace
