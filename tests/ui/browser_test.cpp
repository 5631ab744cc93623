// The file browser: listing and sort, the screen's keys and pointer, the
// letter jump, deleting, climbing out of folders, and loading.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hw/memory.h"
#include "input/osk.h"
#include "input/pad.h"
#include "link/link.h"
#include "link/transfer.h"
#include "support/menu_script.h"
#include "support/test_support.h"
#include "ui/browser.h"
#include "ui/menu.h"
#include "gfx/draw.h"
#include "ui/settings.h"
#include "support/screen_fixture.h"

namespace fs = std::filesystem;

namespace {

class BrowserTest : public ::testing::Test {
protected:
    std::string dir, old_cwd;
    void SetUp() override {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        screen_surface = SDL_SetVideoMode(320, 240, 16, 0);
        ASSERT_NE(screen_surface, nullptr);
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        dir = make_temp_dir(std::string("browser_") + info->name());
        old_cwd = fs::current_path().string();
        fs::current_path(dir);
        browser_listing.kind = 1;
        script_alarm(20);  // a wait that never ends fails instead of hanging
    }
    // Lets the script's last releases happen before the next case starts.
    static void finish() {
        wait_for_release();
        script_stop();
    }
    void TearDown() override {
        finish();
        alarm(0);
        fs::current_path(old_cwd);
        SDL_Quit();
    }
    static void touch(const std::string& path, const std::string& text = "x") { std::ofstream(path) << text; }
    static std::vector<std::string> names() {
        std::vector<std::string> out;
        for (int i = 0; i < browser_listing.count; i++) out.push_back(browser_listing.order[i]->name);
        return out;
    }
    static int index_of(const std::string& name) {
        for (int i = 0; i < browser_listing.count; i++)
            if (name == browser_listing.order[i]->name) return i;
        return -1;
    }
    // Taps of `buttons` 100 ms apart, then A to leave.
    static void tap_then_leave(std::vector<int> buttons) {
        buttons.push_back(JOY_A);
        std::vector<ScriptAction> a;
        for (size_t i = 0; i < buttons.size(); i++) script_tap(a, buttons[i], 100 * static_cast<uint32_t>(i + 1));
        script_start(a);
    }
};

TEST_F(BrowserTest, FileKinds) {
    struct Case {
        const char* name;
        int kind;
    } cases[] = {
        {"FILE.92P", 1}, {"a.92p", 1}, {"a.9xz", 1}, {"a.9", 1},  {"x.txt.92b", 1}, {"a.92p.txt", 0},
        {"file.KBD", 2}, {"b.kbd", 2}, {"file.kbdx", 0}, {"file", 0}, {"a.8xp", 0}, {"a.", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(file_kind(c.name), c.kind) << c.name;
}

TEST_F(BrowserTest, ListingOrder) {
    fs::create_directory("abc");
    fs::create_directory("Zed");
    fs::create_directory(".hidden");
    for (const char* f : {"Abd.92p", "abc.92p", "x.kbd", "noext", ".secret.92p", "abc.92px", "abc.92p\xC0",
                          "ab\xE9x.92p", "\x81" "b.92p", "\x81" "B.92p", "B.92P"})
        touch(f);
    list_directory("./");
    // ".." first; directories; then the keys: capitals, signed bytes (so
    // 0xC0 and 0xE9 sort before the end of a name and before ASCII), a
    // Shift JIS pair copied as it is (0x81 'B' before 0x81 'b').
    EXPECT_EQ(names(), (std::vector<std::string>{"..", "abc/", "Zed/", "\x81" "B.92p", "\x81" "b.92p",
                                                 "ab\xE9x.92p", "abc.92p\xC0", "abc.92p", "abc.92px",
                                                 "Abd.92p", "B.92P"}));
    browser_listing.kind = 2;
    list_directory("./");
    EXPECT_EQ(names(), (std::vector<std::string>{"..", "abc/", "Zed/", "x.kbd"}));
    // The file-system root has no "..".
    list_directory("/");
    EXPECT_EQ(index_of(".."), -1);
    EXPECT_GT(browser_listing.count, 0);
}

TEST_F(BrowserTest, UnreadableFolderShowsOnlyDotDot) {
    list_directory("./missing/");
    EXPECT_EQ(names(), (std::vector<std::string>{".."}));
    touch("plain.92p");
    list_directory("./plain.92p/");
    EXPECT_EQ(names(), (std::vector<std::string>{".."}));
    if (geteuid() == 0) {
        std::printf("running as root: permission bits do not stop reading, the mode-000 folder case is skipped\n");
        return;
    }
    fs::create_directory("locked");
    touch("locked/a.92p");
    chmod("locked", 0);
    list_directory("./locked/");
    chmod("locked", 0755);
    EXPECT_EQ(names(), (std::vector<std::string>{".."}));
}

TEST_F(BrowserTest, Subdirectories) {
    for (const char* d : {"b", "A", "c", ".git"}) fs::create_directories(std::string("skins/") + d);
    touch("skins/file.92p");
    char* got[8];
    ASSERT_EQ(list_subdirectories("./skins/", 8, got), 3);
    EXPECT_STREQ(got[0], "A/");
    EXPECT_STREQ(got[1], "b/");
    EXPECT_STREQ(got[2], "c/");
    for (int i = 0; i < 3; i++) std::free(got[i]);
    // At most max_count are read (which ones depends on the directory's order).
    ASSERT_EQ(list_subdirectories("./skins/", 2, got), 2);
    std::free(got[0]);
    std::free(got[1]);
    EXPECT_EQ(list_subdirectories("./nothing/", 8, got), 0);
}

TEST_F(BrowserTest, ViewLimits) {
    for (int i = 0; i < 29; i++) touch("f" + std::to_string(100 + i) + ".92p");
    list_directory("./");
    ASSERT_EQ(browser_listing.count, 30);
    struct Case {
        int top, selected, want_top, want_selected;
    } cases[] = {
        {0, 29, 10, 29}, {15, 29, 10, 29}, {0, 40, 10, 29}, {5, -3, 0, 0}, {10, 12, 10, 12}, {10, 3, 3, 3},
    };
    for (const Case& c : cases) {
        BrowserVisit v{};
        v.top = c.top;
        browser_selected = c.selected;
        limit_view(&v);
        EXPECT_EQ(v.top, c.want_top) << c.top << " " << c.selected;
        EXPECT_EQ(browser_selected, c.want_selected) << c.top << " " << c.selected;
    }
}

TEST_F(BrowserTest, MovingTheSelection) {
    for (int i = 0; i < 29; i++) touch("f" + std::to_string(100 + i) + ".92p");
    char current[256] = "./", chosen[600];
    struct Case {
        int start;
        std::vector<int> taps;
        int want;
    } cases[] = {
        {25, {JOY_RIGHT}, 29}, {5, {JOY_LEFT}, 0}, {12, {JOY_LEFT}, 2}, {3, {JOY_DOWN, JOY_DOWN, JOY_UP}, 4},
        {0, {JOY_UP}, 0},
    };
    for (const Case& c : cases) {
        browser_selected = c.start;
        tap_then_leave(c.taps);
        EXPECT_EQ(browse(current, chosen), 0);
        EXPECT_EQ(browser_selected, c.want) << c.start;
        finish();
    }
}

uint16_t line_colour(int k) {
    // The colour of the first lit glyph pixel on line k.
    for (int y = 15 + 10 * k; y < 25 + 10 * k; y++)
        for (int x = 0; x < 180; x++) {
            auto* row = static_cast<uint8_t*>(screen_surface->pixels) + y * screen_surface->pitch;
            uint16_t p = reinterpret_cast<uint16_t*>(row)[x];
            if (p != 0) return p;
        }
    return 0;
}

TEST_F(BrowserTest, ScreenShowsTwentyLinesWithTheSelection) {
    for (int i = 0; i < 29; i++) touch("f" + std::to_string(100 + i) + ".92p");
    browser_selected = 28;
    char current[256] = "./", chosen[600];
    tap_then_leave({JOY_DOWN});  // to 29: the view scrolls so it is the last line
    EXPECT_EQ(browse(current, chosen), 0);
    const uint16_t selected = map_rgb(0, 255, 255), other = map_rgb(128, 128, 255);
    EXPECT_EQ(line_colour(19), selected);
    for (int k = 0; k < 19; k++) EXPECT_EQ(line_colour(k), other) << k;
    EXPECT_EQ(line_colour(20), 0);
}

// Above the list the folder's name (its end, when the path is too long for
// the line); below it, a line saying so when the folder holds no file of
// the kind browsed (folders do not count).
struct FolderSeen {
    std::string name, note;
};
FolderSeen folder_seen;
int folder_note_y;
void look_at_folder(uint32_t) {
    const uint16_t yellow = map_rgb(255, 255, 85);
    folder_seen.name = ScreenTest::text_at(0, 3, 53, yellow);
    folder_seen.note = ScreenTest::text_at(0, folder_note_y, 35, yellow);
}

TEST_F(BrowserTest, ScreenNamesTheFolderAndSaysWhenItHoldsNoFiles) {
    fs::create_directories("92/empty");
    fs::create_directories("kbd");
    touch("92/a.92p");
    touch("kbd/not-a-mapping.92p");
    const std::string deep = "./92/" + std::string(60, 'd') + "/";
    fs::create_directories(deep);
    const struct Case {
        int kind;
        std::string path;
        int lines;  // entries listed
        std::string name, note;
    } cases[] = {
        {1, "./92/", 4, "Folder: ./92/", ""},
        {1, "./92/empty/", 1, "Folder: ./92/empty/", "No calculator files in this folder."},
        {2, "./kbd/", 1, "Folder: ./kbd/", "No keyboard files in this folder.  "},
        {1, "./", 3, "Folder: ./", "No calculator files in this folder."},
        {1, deep, 1, "Folder: ..." + deep.substr(deep.size() - 42), "No calculator files in this folder."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        browser_listing.kind = c.kind;
        char current[256], chosen[600];
        std::snprintf(current, sizeof current, "%s", c.path.c_str());
        folder_note_y = 15 + 10 * (c.lines + 1);
        folder_seen = {};
        fill_screen(0);  // no pictures here: the last case's text would stay
        tap_then_leave({});
        script_watch(look_at_folder);
        EXPECT_EQ(browse(current, chosen), 0);
        EXPECT_EQ(names().size(), static_cast<size_t>(c.lines));
        std::string name = folder_seen.name;
        name.erase(name.find_last_not_of(' ') + 1);
        EXPECT_EQ(name, c.name);
        if (c.note.empty())
            EXPECT_EQ(folder_seen.note.find("No "), std::string::npos) << folder_seen.note;
        else
            EXPECT_EQ(folder_seen.note, c.note);
        finish();
    }
}

TEST_F(BrowserTest, OpeningFilesAndFolders) {
    fs::create_directories("92/games");
    touch("92/games/tetris.92p");
    touch("92/a.92p");
    char current[256] = "./92/", chosen[600];
    // ".." keeps the browser in "./" when it is there.
    char root[256] = "./";
    browser_selected = 0;
    tap_then_leave({JOY_B});
    EXPECT_EQ(browse(root, chosen), 0);
    EXPECT_EQ(index_of("92/"), 1);
    EXPECT_STREQ(root, "./");
    finish();

    // ./92/: "..", "games/", "a.92p". Into games/, pick tetris.
    browser_selected = 1;
    script_start({{ScriptAction::PRESS, 100, JOY_X}, {ScriptAction::RELEASE, 150, JOY_X},
                  {ScriptAction::PRESS, 200, JOY_DOWN}, {ScriptAction::RELEASE, 250, JOY_DOWN},
                  {ScriptAction::PRESS, 300, JOY_B}, {ScriptAction::RELEASE, 350, JOY_B}});
    EXPECT_EQ(browse(current, chosen), 1);
    EXPECT_STREQ(chosen, "./92/games/tetris.92p");
    EXPECT_STREQ(current, "./92/games/");
    finish();

    // Climbing from ./92/games/ back to ./92/ selects games/; leaving keeps
    // the directory from before the visit.
    tap_then_leave({JOY_Y});
    EXPECT_EQ(browse(current, chosen), 0);
    EXPECT_EQ(browser_selected, index_of("games/"));
    EXPECT_EQ(names()[0], "..");
    EXPECT_STREQ(current, "./92/games/");
    finish();

    // Held together, the first button of the table acts: B opens before A
    // leaves, START opens the keyboard before B opens.
    BrowserVisit v{};
    std::strcpy(v.path, "./92/");
    list_directory(v.path);
    browser_selected = 2;
    EXPECT_EQ(browser_buttons(&v, BTN_A | BTN_B, chosen), 1);
    EXPECT_STREQ(chosen, "./92/a.92p");
    EXPECT_EQ(browser_buttons(&v, BTN_START | BTN_B, chosen), 0);
    EXPECT_EQ(v.keyboard_shown, 1);
    EXPECT_EQ(browser_buttons(&v, BTN_SELECT | BTN_DOWN, chosen), -1);
}

TEST_F(BrowserTest, GoingUpScrollsToTheFolderCameFrom) {
    for (int i = 0; i < 40; i++) fs::create_directories("92/d" + std::to_string(100 + i));
    char current[256] = "./92/d110/", chosen[600];
    tap_then_leave({JOY_Y});
    EXPECT_EQ(browse(current, chosen), 0);
    int at = index_of("d110/");
    ASSERT_EQ(browser_selected, at);
    // Top = index - 3: the folder is the fourth line.
    EXPECT_EQ(line_colour(3), map_rgb(0, 255, 255));
}

TEST_F(BrowserTest, LongPathsAreBounded) {
    // A path of about 250 characters: its subfolder would make it longer
    // than 255, and is not entered.
    std::string deep = ".";
    while (deep.size() < 240) deep += "/" + std::string(40, 'd');
    deep += "/";
    fs::create_directories(deep + std::string(30, 'e'));
    touch(deep + "x.92p");
    char current[256], chosen[600];
    std::snprintf(current, sizeof current, "%s", deep.c_str());
    browser_selected = 1;  // the subfolder
    tap_then_leave({JOY_B});
    EXPECT_EQ(browse(current, chosen), 0);
    EXPECT_EQ(index_of(std::string(30, 'e') + "/"), 1);  // still listing the same folder
    EXPECT_STREQ(current, deep.c_str());
    finish();

    // A 300-character path given as the current directory is cut, never overrun.
    std::string huge = "./" + std::string(298, 'z');
    char big[256];
    std::snprintf(big, sizeof big, "%s", huge.substr(0, 255).c_str());
    tap_then_leave({});
    EXPECT_EQ(browse(big, chosen), 0);
    EXPECT_EQ(names(), (std::vector<std::string>{".."}));
}

TEST_F(BrowserTest, DeleteAsksForX) {
    touch("a.92p");
    touch("b.92p");
    char current[256] = "./", chosen[600];
    // Any other button keeps the file.
    browser_selected = 2;
    tap_then_leave({JOY_R, JOY_B});
    EXPECT_EQ(browse(current, chosen), 0);
    EXPECT_TRUE(fs::exists("b.92p"));
    finish();
    // X deletes it; the last entry gone, the new last one is selected.
    browser_selected = 2;
    tap_then_leave({JOY_R, JOY_X});
    EXPECT_EQ(browse(current, chosen), 0);
    EXPECT_FALSE(fs::exists("b.92p"));
    EXPECT_EQ(names(), (std::vector<std::string>{"..", "a.92p"}));
    EXPECT_EQ(browser_selected, 1);
    finish();
    // Directories are not deleted.
    fs::create_directory("keep");
    browser_selected = 1;
    tap_then_leave({JOY_R, JOY_X});
    browse(current, chosen);
    EXPECT_TRUE(fs::exists("keep"));
}

// The prompt stands beside the listing, in red, while the browser waits
// for the answer.
std::string prompt_seen[2];
void look_for_prompt(uint32_t) {
    const uint16_t red = map_rgb(255, 0, 0);
    const std::string first = ScreenTest::text_at(190, 70, 13, red), second = ScreenTest::text_at(170, 80, 20, red);
    if (first == "Delete a file") prompt_seen[0] = first;
    if (second == "press X to confirm !") prompt_seen[1] = second;
}

TEST_F(BrowserTest, DeletePromptStandsBesideTheListing) {
    touch("a.92p");
    char current[256] = "./", chosen[600];
    browser_selected = 1;
    prompt_seen[0] = prompt_seen[1] = "";
    tap_then_leave({JOY_R, JOY_B});
    script_watch(look_for_prompt);
    browse(current, chosen);
    EXPECT_EQ(prompt_seen[0], "Delete a file");
    EXPECT_EQ(prompt_seen[1], "press X to confirm !");
}

TEST_F(BrowserTest, LetterJump) {
    for (const char* f : {"B1.92p", "b2.92p", "c.92p"}) touch(f);
    fs::create_directory("sub");
    touch("sub/z.92p");
    list_directory("./");
    ASSERT_EQ(names(), (std::vector<std::string>{"..", "sub/", "B1.92p", "b2.92p", "c.92p"}));
    BrowserVisit v{};
    std::strcpy(v.path, "./");
    PadState pad{};
    // b, b, b: B1, b2, then B1 again; the letter's case does not matter.
    for (int want : {2, 3, 2, 3}) {
        browser_keyboard_result(&v, 'b', &pad);
        EXPECT_EQ(browser_selected, want);
    }
    browser_keyboard_result(&v, 'C', &pad);
    EXPECT_EQ(browser_selected, 4);
    // A letter nothing starts with leaves the selection; so do codes up to 32.
    browser_keyboard_result(&v, 'q', &pad);
    browser_keyboard_result(&v, ' ', &pad);
    EXPECT_EQ(browser_selected, 4);
    // A move between two presses of the same letter starts it over.
    v.letter_continues = 0;
    browser_keyboard_result(&v, 'b', &pad);
    EXPECT_EQ(browser_selected, 2);
    // ENTER1 (183), matching no name, opens the selected entry.
    browser_selected = 1;
    browser_keyboard_result(&v, 183, &pad);
    EXPECT_STREQ(v.path, "./sub/");
    EXPECT_EQ(names(), (std::vector<std::string>{"..", "z.92p"}));
    // The keyboard's own SELECT or START hides it.
    v.keyboard_shown = 1;
    browser_keyboard_result(&v, 2, &pad);
    EXPECT_EQ(v.keyboard_shown, 0);
}

TEST_F(BrowserTest, LetterJumpFromTheOnScreenKeyboard) {
    const fs::path skins = fs::path(GRAPHITE_RUN_DIR) / "graphics";
    if (!fs::exists(skins)) GTEST_SKIP() << "no keyboard skins in the run folder";
    fs::copy(skins, "graphics", fs::copy_options::recursive);
    ASSERT_EQ(load_skin(), 1);
    attach_keyboard(screen_surface);
    for (const char* f : {"a.92p", "B1.92p", "b2.92p", "c.92p"}) touch(f);
    char current[256] = "./", chosen[600];
    browser_selected = 0;
    // START shows the keyboard; L turns to the small letters; UP+LEFT is
    // the top-left cell, whose top character (Y) is "b", picked twice:
    // B1.92p, then b2.92p. START hides the keyboard; A leaves.
    std::vector<ScriptAction> a;
    script_tap(a, JOY_START, 100);
    script_tap(a, JOY_L, 250);
    a.push_back({ScriptAction::PRESS, 400, JOY_UP});
    a.push_back({ScriptAction::PRESS, 420, JOY_LEFT});
    script_tap(a, JOY_Y, 500);
    script_tap(a, JOY_Y, 650);
    a.push_back({ScriptAction::RELEASE, 800, JOY_UP});
    a.push_back({ScriptAction::RELEASE, 820, JOY_LEFT});
    script_tap(a, JOY_START, 900);
    script_tap(a, JOY_A, 1100);
    script_start(a);
    EXPECT_EQ(browse(current, chosen), 0);
    EXPECT_EQ(browser_selected, index_of("b2.92p"));
    free_skin();
}

TEST_F(BrowserTest, PointerSelectsAndOpens) {
    touch("a.92p");
    touch("b.92p");
    char current[256] = "./", chosen[600];
    browser_selected = 0;
    // A tap on the third line (y 35-44) opens b.92p.
    script_start({{ScriptAction::TOUCH, 100, 0, 40, 38}, {ScriptAction::LIFT, 150, 0}});
    EXPECT_EQ(browse(current, chosen), 1);
    EXPECT_STREQ(chosen, "./b.92p");
    finish();
    // Held above the first line: UP at every poll.
    browser_selected = 2;
    script_start({{ScriptAction::TOUCH, 100, 0, 40, 5}, {ScriptAction::LIFT, 130, 0},
                  {ScriptAction::PRESS, 300, JOY_A}, {ScriptAction::RELEASE, 350, JOY_A}});
    EXPECT_EQ(browse(current, chosen), 0);
    EXPECT_EQ(browser_selected, 0);
    finish();

    // A drag (too long for a tap) selects the line it rests on: the lines
    // are 10 rows high from y 16; y 15 is on none of them.
    const struct {
        int y, selected;
    } rows[] = {{15, 2}, {16, 0}, {24, 0}, {25, 1}, {34, 1}, {35, 2}};
    for (const auto& r : rows) {
        browser_selected = 2;
        script_start({{ScriptAction::TOUCH, 100, 0, 40, r.y}, {ScriptAction::LIFT, 600, 0},
                      {ScriptAction::PRESS, 700, JOY_A}, {ScriptAction::RELEASE, 750, JOY_A}});
        EXPECT_EQ(browse(current, chosen), 0) << "y " << r.y;
        EXPECT_EQ(browser_selected, r.selected) << "y " << r.y;
        finish();
    }
}

void write_calc_file(const std::string& path, size_t data_bytes) {
    std::string f(82, '\0');
    f[64] = 'v';
    f[72] = 0x0C;
    f += std::string(data_bytes, 'd') + "cs";
    std::ofstream(path, std::ios::binary) << f;
}

TEST_F(BrowserTest, BrowseAndLoad) {
    ASSERT_EQ(mem_init(256, 1u << 20), 1);
    link_open("");
    fs::create_directory("92");
    write_calc_file("92/good.92p", 10);
    write_calc_file("92/empty.92p", 0);
    std::ofstream("92/short.92p") << "too short";
    struct Case {
        int select;  // index in ./92/: "..", "empty.92p", "good.92p", "short.92p"
        int button;
        int result;
    } cases[] = {{2, JOY_B, 1}, {1, JOY_B, 1}, {3, JOY_B, -1}, {2, JOY_A, 0}};
    for (const Case& c : cases) {
        transfer_reset();
        browser_selected = c.select;
        std::vector<ScriptAction> a;
        script_tap(a, c.button, 100);
        script_start(a);
        EXPECT_EQ(browse_and_load(1), c.result) << c.select;
        if (c.result == 1) {
            EXPECT_EQ(transfer_active, 1) << c.select;
        }
        finish();
    }
    EXPECT_STREQ(browser_dirs[0], "./92/");
    EXPECT_STREQ(browser_dirs[1], "./kbd/");
    EXPECT_EQ(transfer.queue_len, 0);  // the refused file queued nothing
}

// The folders are set from the base directory at the first browse and kept
// for the run; after the reset the next browse sets them again.
TEST_F(BrowserTest, FoldersComeFromTheBaseDirectoryAgainAfterTheReset) {
    fs::create_directories("a/92");
    fs::create_directories("b/92");
    auto browse_and_leave = [](const char* base) {
        std::snprintf(settings.base_dir, sizeof settings.base_dir, "%s", base);
        std::vector<ScriptAction> a;
        script_tap(a, JOY_A, 100);
        script_start(a);
        EXPECT_EQ(browse_and_load(1), 0);
        finish();
        return std::string(browser_dirs[0]);
    };
    EXPECT_EQ(browse_and_leave("./a"), "./a/92/");
    EXPECT_EQ(browse_and_leave("./b"), "./a/92/") << "kept";
    ui_reset();
    EXPECT_EQ(browse_and_leave("./b"), "./b/92/");
}

}  // namespace
