// Linked into every per-folder test program as an object of its own, so
// that it is there even in a program that calls nothing else of the test
// support.
//
// The tests of one program share a process: each starts from the state a
// fresh process has, and after each the hooks it may have substituted are
// wired back, the working directory is the one the program started in
// (a test's own folder may be removed by a later test) and SDL is shut
// down, so no screen or queued event of one test reaches the next.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "base/platform.h"
#include "desktop/app.h"
#include "shell/program.h"
#include "support/test_support.h"

namespace {

class FreshStatePerTest : public ::testing::EmptyTestEventListener {
    std::string start_dir = std::filesystem::current_path().string();

    void OnTestStart(const ::testing::TestInfo&) override { program_state_reset(); }
    void OnTestEnd(const ::testing::TestInfo&) override {
        platform_reset_hooks();
        install_front_end();
        SDL_Quit();
        if (chdir(start_dir.c_str()) != 0) ADD_FAILURE() << "cannot return to " << start_dir;
    }
};

const bool fresh_state_per_test = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshStatePerTest);
    return true;
}();

}  // namespace
