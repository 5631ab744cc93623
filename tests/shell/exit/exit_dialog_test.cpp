// The exit dialog on the booted demo machine. Leaving ends the process
// through the launcher hand-back, so those cases run in a child process
// whose stand-in launcher ends it with code 42.
#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/exit.h"
#include "hw/snapshot.h"
#include "menu_machine.h"
#include "desktop/app.h"
#include "support/child_process.h"
#include "support/test_support.h"
#include "ui/menu.h"
#include "ui/settings.h"

namespace fs = std::filesystem;

namespace {

using A = ScriptAction;

class ExitDialog : public MenuMachine {
protected:
    void SetUp() override {
        MenuMachine::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        launch_log = fs::path(dir) / "launched.log";
        setenv("GRAPHITE_LAUNCH_LOG", launch_log.c_str(), 1);
        menu_selection = ITEM_EXIT;
    }
    // X opens the dialog from "Exit"; `answer` is pressed in it.
    static std::vector<ScriptAction> answering(int answer) {
        std::vector<ScriptAction> out;
        script_tap(out, JOY_X, 100);
        script_tap(out, answer, 400);
        return out;
    }
    // Runs the menu as the program does, with the launcher hand-back armed;
    // only an exit ends it.
    static void run_program_menu(std::vector<ScriptAction> actions) {
        std::atexit(launcher_hook);
        script_start(std::move(actions));
        main_menu();
        std::fprintf(stderr, "the menu returned\n");
        std::_Exit(99);
    }
    void expect_launcher_started() {
        const std::string standin = GRAPHITE_SHELL_STANDIN_DIR;
        EXPECT_EQ(read_file_text(launch_log.string()), fs::canonical(standin).string() + "\n" + standin + "/gp2xmenu\n0\n");
    }
    fs::path launch_log;
};

TEST_F(ExitDialog, AReturnsToTheMenu) {
    std::vector<ScriptAction> actions = answering(JOY_A);
    script_tap(actions, JOY_A, 800);
    script_start(actions);
    EXPECT_EQ(main_menu(), 1);
    EXPECT_GE(script_now_ms(), 800u);  // the second A left the menu, not the first
    EXPECT_EQ(menu_selection, ITEM_EXIT);
    EXPECT_FALSE(fs::exists("ti92.cfg"));
    EXPECT_FALSE(fs::exists("ti92.mem"));
}

// What each flip showed, one letter a flip: k for a wholly black screen,
// p for a picture. The way out prints the last three.
std::string flips;
extern "C" int SDL_Flip(SDL_Surface* screen) {
    using Flip = int (*)(SDL_Surface*);
    static const Flip library_flip = reinterpret_cast<Flip>(dlsym(RTLD_NEXT, "SDL_Flip"));
    bool black = true;
    for (int y = 0; y < screen->h && black; y++)
        for (int x = 0; x < screen->w; x++)
            if (reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(screen->pixels) + y * screen->pitch)[x] != 0) {
                black = false;
                break;
            }
    flips += black ? 'k' : 'p';
    return library_flip ? library_flip(screen) : -1;
}
void print_last_flips(int) { std::fprintf(stderr, "flips=%s\n", flips.substr(flips.size() < 3 ? 0 : flips.size() - 3).c_str()); }

// Leaving, the dialog's picture is followed by a black screen in each of
// the two display buffers.
TEST_F(ExitDialog, XEndsThroughTheLauncherWithoutWritingAFile) {
    GRAPHITE_SKIP_UNLESS_FORK();
    app_exit_hook = print_last_flips;
    EXPECT_EXIT(run_program_menu(answering(JOY_X)), testing::ExitedWithCode(42), "flips=pkk");
    expect_launcher_started();
    EXPECT_FALSE(fs::exists("ti92.cfg"));
    EXPECT_FALSE(fs::exists("ti92.mem"));
}

TEST_F(ExitDialog, BWritesTheSettingsAndTheMemoryThenEnds) {
    GRAPHITE_SKIP_UNLESS_FORK();
    settings.ti92_view_fps = 1;
    settings.psp_skip_max_frame = 2;
    const std::vector<uint8_t> memory = ram_copy();
    EXPECT_EXIT(run_program_menu(answering(JOY_B)), testing::ExitedWithCode(42), "");
    expect_launcher_started();
    EXPECT_EQ(read_file_text("ti92.cfg"),
              "psp_reverse_analog=0\nti92_render_mode=3\nti92_view_fps=1\npsp_skip_max_frame=2\n");
    // The memory file restores the calculator's RAM as it was.
    std::fill(ram, ram + ram_size, 0);
    ASSERT_EQ(state_load("ti92.mem"), 0);
    EXPECT_TRUE(ram_copy() == memory);
}

// With the memory file unwritable, B reports it and stays, so the user
// still knows the memory was not kept; the menu then goes on as usual.
void answer_b_then_leave_menu() {
    std::vector<ScriptAction> actions;
    script_tap(actions, JOY_X, 100);
    script_tap(actions, JOY_B, 400);
    script_tap(actions, JOY_A, 2500);
    MessageProbe::watch(120, 100, map_rgb(255, 0, 0));
    script_start(actions);
    main_menu();
    std::string seen;
    for (const std::string& s : MessageProbe::seen) seen += "[" + s + "]";
    std::fprintf(stderr, "messages=%s cfg=%d mem=%d\n", seen.c_str(), fs::exists("ti92.cfg") ? 1 : 0,
                 fs::exists("ti92.mem") ? 1 : 0);
    std::_Exit(7);
}

TEST_F(ExitDialog, BWithAnUnwritableMemoryFileStaysInTheMenu) {
    GRAPHITE_SKIP_UNLESS_FORK();
    // The memory file is written beside itself first: a folder in that
    // place makes the write fail, even for root.
    fs::create_directory("ti92.mem.tmp");
    EXPECT_EXIT(answer_b_then_leave_menu(), testing::ExitedWithCode(7),
                "messages=\\[Can't save file !\\] cfg=1 mem=0");
    EXPECT_FALSE(fs::exists(launch_log));
}

}  // namespace
