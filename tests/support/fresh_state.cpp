// Linked into every per-folder test program as an object of its own, so
// that it is there even in a program that calls nothing else of the test
// support. It is compiled once per layer (GRAPHITE_TEST_LAYER): a test
// program resets what its layer has, and nothing above it.
//
// The tests of one program share a process: each starts from the state a
// fresh process has, and after each the hooks it may have substituted are
// put back, the working directory is the one the program started in (a
// test's own folder may be removed by a later test) and SDL is shut down,
// so no screen or queued event of one test reaches the next.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "base/paths.h"
#include "base/platform.h"
#include "base/settings.h"

// The layers, bottom to top.
#define LAYER_BASE 0
#define LAYER_GFX 1
#define LAYER_MACHINE 2
#define LAYER_DEVICES 3
#define LAYER_SCREENS 4
#define LAYER_PROGRAM 5

#if GRAPHITE_TEST_LAYER >= LAYER_GFX && GRAPHITE_TEST_LAYER != LAYER_MACHINE
#include <SDL.h>

#include "gfx/draw.h"
#endif
#if GRAPHITE_TEST_LAYER >= LAYER_MACHINE
#include "hw/machine.h"
#endif
#if GRAPHITE_TEST_LAYER >= LAYER_DEVICES
#include "input/keys.h"
#include "video/lcd.h"
#endif
#if GRAPHITE_TEST_LAYER >= LAYER_SCREENS
#include "editor/editor.h"
#include "ui/menu.h"
#endif
#if GRAPHITE_TEST_LAYER >= LAYER_PROGRAM
#include "desktop/app.h"
#include "shell/program.h"
#endif

namespace {

void fresh_state() {
#if GRAPHITE_TEST_LAYER >= LAYER_PROGRAM
    program_state_reset();
#else
    settings_reset();
    paths_reset();
    platform_reset_hooks();
#if GRAPHITE_TEST_LAYER >= LAYER_GFX && GRAPHITE_TEST_LAYER != LAYER_MACHINE
    gfx_reset();
#endif
#if GRAPHITE_TEST_LAYER >= LAYER_MACHINE
    machine_reset();
#endif
#if GRAPHITE_TEST_LAYER >= LAYER_DEVICES
    video_reset();
    input_reset();
#endif
#if GRAPHITE_TEST_LAYER >= LAYER_SCREENS
    ui_reset();
    editor_reset();
#endif
#endif
}

void wiring_back() {
    platform_reset_hooks();
#if GRAPHITE_TEST_LAYER >= LAYER_PROGRAM
    install_front_end();
#endif
#if GRAPHITE_TEST_LAYER >= LAYER_GFX && GRAPHITE_TEST_LAYER != LAYER_MACHINE
    SDL_Quit();
#endif
}

class FreshStatePerTest : public ::testing::EmptyTestEventListener {
    std::string start_dir = std::filesystem::current_path().string();

    void OnTestStart(const ::testing::TestInfo&) override { fresh_state(); }
    void OnTestEnd(const ::testing::TestInfo&) override {
        wiring_back();
        if (chdir(start_dir.c_str()) != 0) ADD_FAILURE() << "cannot return to " << start_dir;
    }
};

const bool fresh_state_per_test = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshStatePerTest);
    return true;
}();

}  // namespace
