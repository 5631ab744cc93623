// The libretro core driven in-process as a front end drives it: loaded with
// dlopen (its own copy of the program, with its own SDL inside), fed a
// RetroPad through the input callbacks, its pictures taken from the video
// callback. The SDL program's own pictures come from this test program's
// copy of the same code.
#include <gtest/gtest.h>

#ifndef GRAPHITE_LIBRETRO_CORE

TEST(LibretroCore, NotBuilt) { GTEST_SKIP() << "the libretro core is not built here (no libretro.h)"; }

#else

#include <SDL.h>
#include <dlfcn.h>
#include <libretro.h>
#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "gfx/draw.h"
#include "hw/machine.h"
#include "lcd-text-read.h"
#include "hw/snapshot.h"
#include "input/keys.h"
#include "support/demo_machine.h"
#include "support/menu_script.h"
#include "desktop/app.h"
#include "support/test_support.h"
#include "ui/settings.h"

namespace fs = std::filesystem;

namespace {

// The core's entry points.
struct CoreApi {
    void* handle = nullptr;
    decltype(&retro_set_environment) set_environment;
    decltype(&retro_set_video_refresh) set_video_refresh;
    decltype(&retro_set_input_poll) set_input_poll;
    decltype(&retro_set_input_state) set_input_state;
    decltype(&retro_set_audio_sample_batch) set_audio_sample_batch;
    decltype(&retro_init) init;
    decltype(&retro_load_game) load_game;
    decltype(&retro_unload_game) unload_game;
    decltype(&retro_run) run;
    decltype(&retro_serialize_size) serialize_size;
    decltype(&retro_serialize) serialize;
    decltype(&retro_unserialize) unserialize;
    decltype(&retro_get_memory_data) memory_data;
    decltype(&retro_get_memory_size) memory_size;
};

// What the front end side sees and feeds; one core, one test at a time.
struct FrontEnd {
    std::string save_dir, system_dir;
    std::string log;
    std::string messages;  // the on-screen messages, one a line
    int video_calls = 0;
    int pictures = 0;
    std::vector<uint16_t> picture = std::vector<uint16_t>(320 * 240);
    uint32_t held = 0;  // RetroPad buttons, bit = RETRO_DEVICE_ID_JOYPAD_*

    // Core options: the interface version offered, what the core declared
    // (key -> default and values), the values set and whether they changed.
    unsigned options_version = 2;
    std::string options_interface;  // "v2", "v1" or "variables"
    std::map<std::string, std::pair<std::string, std::vector<std::string>>> declared;
    std::map<std::string, std::string> values;
    bool values_changed = false;
    retro_keyboard_event_t keyboard = nullptr;
    std::map<unsigned, std::string> buttons;  // RetroPad id -> description
    std::vector<retro_memory_descriptor> memory;
};
FrontEnd fe;
// What the core answered when asked whether it starts without content; -1
// before it was asked (once, as the core is set up).
int no_game_declared = -1;

template <typename Definition>
void take_definitions(const Definition* d, const char* interface) {
    fe.options_interface = interface;
    fe.declared.clear();
    for (; d->key; d++) {
        std::vector<std::string> values;
        for (const auto* v = d->values; v->value; v++) values.emplace_back(v->value);
        fe.declared[d->key] = {d->default_value ? d->default_value : "", values};
    }
}

void front_end_log(retro_log_level, const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    fe.log += text;
}

bool environment(unsigned cmd, void* data) {
    switch (cmd) {
        case RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME:
            no_game_declared = *static_cast<const bool*>(data);
            return true;
        case RETRO_ENVIRONMENT_GET_LOG_INTERFACE:
            static_cast<retro_log_callback*>(data)->log = front_end_log;
            return true;
        case RETRO_ENVIRONMENT_SET_PIXEL_FORMAT:
            return *static_cast<retro_pixel_format*>(data) == RETRO_PIXEL_FORMAT_RGB565;
        case RETRO_ENVIRONMENT_GET_SAVE_DIRECTORY:
            *static_cast<const char**>(data) = fe.save_dir.c_str();
            return true;
        case RETRO_ENVIRONMENT_GET_SYSTEM_DIRECTORY:
            *static_cast<const char**>(data) = fe.system_dir.c_str();
            return true;
        case RETRO_ENVIRONMENT_GET_CORE_OPTIONS_VERSION:
            *static_cast<unsigned*>(data) = fe.options_version;
            return true;
        case RETRO_ENVIRONMENT_SET_CORE_OPTIONS_V2:
            if (fe.options_version < 2) return false;
            take_definitions(static_cast<const retro_core_options_v2*>(data)->definitions, "v2");
            return false;  // no categories here; the options are taken all the same
        case RETRO_ENVIRONMENT_SET_CORE_OPTIONS:
            if (fe.options_version < 1) return false;
            take_definitions(static_cast<const retro_core_option_definition*>(data), "v1");
            return true;
        case RETRO_ENVIRONMENT_SET_VARIABLES: {
            // "Description; default|other|..."
            fe.options_interface = "variables";
            fe.declared.clear();
            for (const auto* v = static_cast<const retro_variable*>(data); v->key; v++) {
                std::string text = v->value;
                text = text.substr(text.find("; ") + 2);
                std::vector<std::string> values;
                for (size_t at = 0; at <= text.size();) {
                    const size_t bar = std::min(text.find('|', at), text.size());
                    values.push_back(text.substr(at, bar - at));
                    at = bar + 1;
                }
                fe.declared[v->key] = {values.front(), values};
            }
            return true;
        }
        case RETRO_ENVIRONMENT_GET_VARIABLE: {
            auto* var = static_cast<retro_variable*>(data);
            const auto it = fe.values.find(var->key);
            var->value = it == fe.values.end() ? nullptr : it->second.c_str();
            return it != fe.values.end();
        }
        case RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE:
            *static_cast<bool*>(data) = fe.values_changed;
            fe.values_changed = false;
            return true;
        case RETRO_ENVIRONMENT_SET_KEYBOARD_CALLBACK:
            fe.keyboard = static_cast<const retro_keyboard_callback*>(data)->callback;
            return true;
        case RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS:
            fe.buttons.clear();
            for (const auto* d = static_cast<const retro_input_descriptor*>(data); d->description; d++)
                if (d->device == RETRO_DEVICE_JOYPAD) fe.buttons[d->id] = d->description;
            return true;
        case RETRO_ENVIRONMENT_SET_MEMORY_MAPS: {
            const auto* map = static_cast<const retro_memory_map*>(data);
            fe.memory.assign(map->descriptors, map->descriptors + map->num_descriptors);
            return true;
        }
        case RETRO_ENVIRONMENT_SET_MESSAGE:
            fe.messages += static_cast<const retro_message*>(data)->msg;
            fe.messages += '\n';
            return true;
        default:
            return false;
    }
}

void video(const void* data, unsigned w, unsigned h, size_t pitch) {
    fe.video_calls++;
    if (!data) return;  // the previous picture again
    ASSERT_EQ(w, 320u);
    ASSERT_EQ(h, 240u);
    fe.pictures++;
    for (unsigned y = 0; y < h; y++)
        std::memcpy(&fe.picture[y * 320], static_cast<const uint8_t*>(data) + y * pitch, w * 2);
}
void input_poll() {}
int16_t input_state(unsigned port, unsigned device, unsigned, unsigned id) {
    return port == 0 && device == RETRO_DEVICE_JOYPAD && id < 32 && (fe.held >> id & 1);
}
size_t audio(const int16_t*, size_t frames) { return frames; }

class LibretroCore : public testing::Test {
protected:
    static CoreApi api;

    static void SetUpTestSuite() {
        // The core stays loaded for the whole program, as in a front end
        // that loads content again and again.
        api.handle = dlopen(GRAPHITE_LIBRETRO_CORE, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(api.handle, nullptr) << dlerror();
        auto sym = [](const char* name) { return dlsym(api.handle, name); };
#define GRAPHITE_CORE_SYM(field, name) api.field = reinterpret_cast<decltype(api.field)>(sym(#name))
        GRAPHITE_CORE_SYM(set_environment, retro_set_environment);
        GRAPHITE_CORE_SYM(set_video_refresh, retro_set_video_refresh);
        GRAPHITE_CORE_SYM(set_input_poll, retro_set_input_poll);
        GRAPHITE_CORE_SYM(set_input_state, retro_set_input_state);
        GRAPHITE_CORE_SYM(set_audio_sample_batch, retro_set_audio_sample_batch);
        GRAPHITE_CORE_SYM(init, retro_init);
        GRAPHITE_CORE_SYM(load_game, retro_load_game);
        GRAPHITE_CORE_SYM(unload_game, retro_unload_game);
        GRAPHITE_CORE_SYM(run, retro_run);
        GRAPHITE_CORE_SYM(serialize_size, retro_serialize_size);
        GRAPHITE_CORE_SYM(serialize, retro_serialize);
        GRAPHITE_CORE_SYM(unserialize, retro_unserialize);
        GRAPHITE_CORE_SYM(memory_data, retro_get_memory_data);
        GRAPHITE_CORE_SYM(memory_size, retro_get_memory_size);
#undef GRAPHITE_CORE_SYM
        api.set_environment(environment);
        api.set_video_refresh(video);
        api.set_input_poll(input_poll);
        api.set_input_state(input_state);
        api.set_audio_sample_batch(audio);
        api.init();
    }

    void SetUp() override {
        if (!fs::exists(rom_path())) GTEST_SKIP() << "the demo ROM was not built";
        enter_test_dir();  // the ROMs and the program's folder of a test
        fe = FrontEnd{};
        // The program's paths hold 127 characters: the front end's folders
        // are short ones of the test's own.
        char folder[] = "/tmp/graphite-core-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        fe.save_dir = std::string(folder) + "/saves";
        fe.system_dir = std::string(folder) + "/system";  // empty: the shipped pictures are used
        fs::create_directories(fe.save_dir);
    }
    void TearDown() override {
        if (api.unload_game) api.unload_game();
        if (!fe.save_dir.empty()) fs::remove_all(fs::path(fe.save_dir).parent_path());
    }

    static std::string rom_path() { return (fs::path(GRAPHITE_RUN_DIR) / "ti92.rom").string(); }
    static fs::path base() { return fs::path(fe.save_dir) / "graphite"; }

    static bool load(const std::string& rom) {
        retro_game_info game{};
        game.path = rom.c_str();
        return api.load_game(&game);
    }
    // The front end's "start the core": no content at all.
    static bool start_core() { return api.load_game(nullptr); }

    // Runs n frames holding `buttons`; every retro_run must hand over exactly
    // one picture or repeat.
    static void run(int n, uint32_t buttons = 0) {
        fe.held = buttons;
        for (int i = 0; i < n; i++) {
            const int before = fe.video_calls;
            api.run();
            ASSERT_EQ(fe.video_calls, before + 1) << "retro_run " << i;
        }
    }
    // The main menu at start-up, left with A.
    static void leave_main_menu() {
        run(80);
        run(4, 1u << RETRO_DEVICE_ID_JOYPAD_A);
        run(4);
    }
    static std::vector<uint8_t> core_ram() {
        const auto* p = static_cast<const uint8_t*>(api.memory_data(RETRO_MEMORY_SYSTEM_RAM));
        return std::vector<uint8_t>(p, p + api.memory_size(RETRO_MEMORY_SYSTEM_RAM));
    }
};
CoreApi LibretroCore::api;

TEST_F(LibretroCore, EachRunIsOneFrameThroughSplashMenuAndCalculator) {
    ASSERT_TRUE(load(rom_path())) << fe.log;
    leave_main_menu();
    const std::vector<uint8_t> ram_before = core_ram();
    const int pictures_before = fe.pictures;
    run(192);  // three emulated seconds
    // A display frame is three samples of 16 ticks: a new picture every
    // third frame, the previous one repeated in between.
    EXPECT_EQ(fe.pictures - pictures_before, 64);
    EXPECT_NE(core_ram(), ram_before) << "the calculator did not run";
}

// The SDL program's screen, from this test program's own copy of the code,
// for the same inputs: the splash right after start-up, the main menu once
// the first frame has opened it.
TEST_F(LibretroCore, PicturesEqualTheProgramsScreen) {
    ASSERT_TRUE(load(rom_path())) << fe.log;
    run(1);
    const std::vector<uint16_t> core_splash = fe.picture;
    run(100);
    const std::vector<uint16_t> core_menu = fe.picture;
    api.unload_game();

    // The program, started as main starts it, in a copy of its run folder.
    const fs::path here = fs::current_path() / "program";
    fs::copy(GRAPHITE_RUN_DIR, here, fs::copy_options::recursive);
    for (const char* f : {"ti92.mem", "ti92.mem.rom", "ti92.cfg", "default.kbd"}) fs::remove(here / f);
    ASSERT_EQ(chdir(here.c_str()), 0);
    script_start({});
    settings_init();
    ASSERT_EQ(video_init(), 1);
    auto screen = [] {
        const auto* p = static_cast<const uint16_t*>(screen_surface->pixels);
        std::vector<uint16_t> out(320 * 240);
        for (int y = 0; y < 240; y++)
            std::memcpy(&out[y * 320], p + y * screen_surface->pitch / 2, 640);
        return out;
    };
    const std::vector<uint16_t> program_splash = screen();
    emulator_boot();
    static std::vector<uint16_t> program_menu;
    static decltype(screen)* grab = &screen;
    program_menu.clear();
    // The menu is up and waiting at its polls a second after it opened.
    script_add({{ScriptAction::PRESS, 2000, JOY_A}, {ScriptAction::RELEASE, 2100, JOY_A}});
    script_watch([](uint32_t now) {
        if (now >= 1000 && program_menu.empty()) program_menu = (*grab)();
    });
    input_tick();
    script_stop();

    struct Case {
        const char* what;
        const std::vector<uint16_t>& core;
        const std::vector<uint16_t>& program;
    } cases[] = {{"splash", core_splash, program_splash}, {"main menu", core_menu, program_menu}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.program.size(), c.core.size());
        int differing = 0;
        for (size_t i = 0; i < c.core.size(); i++) differing += c.core[i] != c.program[i];
        EXPECT_EQ(differing, 0);
    }
    EXPECT_NE(core_splash, core_menu);
}

// The core carries its pictures inside itself (the test above shows them
// equal to the run folder's); a file of the same name in the system folder's
// graphite/ replaces one of them, and only that one.
TEST_F(LibretroCore, SystemFolderOverridesThePackedPicturesFileByFile) {
    auto splash_and_menu = [] {
        EXPECT_TRUE(load(rom_path())) << fe.log;
        run(1);
        const std::vector<uint16_t> splash = fe.picture;
        run(100);
        const std::vector<uint16_t> menu = fe.picture;
        api.unload_game();
        return std::pair{splash, menu};
    };
    const auto packed = splash_and_menu();
    const fs::path own = fs::path(fe.system_dir) / "graphite";
    fs::create_directories(own);
    fs::copy_file(fs::path(GRAPHITE_RUN_DIR) / "help.png", own / "menu.png");
    const auto overridden = splash_and_menu();
    EXPECT_EQ(overridden.first, packed.first) << "the splash is still the packed one";
    EXPECT_NE(overridden.second, packed.second) << "the menu shows the system folder's picture";
}

TEST_F(LibretroCore, SaveStatesContinueExactly) {
    const size_t size = api.serialize_size();
    EXPECT_EQ(size, save_state_size_for(MACHINE_RAM_BYTES));
    ASSERT_TRUE(load(rom_path())) << fe.log;
    EXPECT_EQ(api.serialize_size(), size);
    std::vector<uint8_t> state(size);
    leave_main_menu();
    EXPECT_EQ(api.serialize_size(), size);
    // Every frame end of a stretch: whatever the tick raised there must
    // survive the state.
    for (int k = 0; k < 24; k++) {
        run(1);
        ASSERT_TRUE(api.serialize(state.data(), state.size()));
        EXPECT_EQ(check_save_state(state.data(), state.size(), MACHINE_RAM_BYTES, nullptr), 0);
        run(40);
        const std::vector<uint8_t> straight = core_ram();
        ASSERT_TRUE(api.unserialize(state.data(), state.size()));
        run(40);
        ASSERT_EQ(core_ram(), straight) << "state of frame " << k;
    }
    EXPECT_FALSE(api.unserialize(state.data(), size - 1));
    EXPECT_FALSE(api.serialize(state.data(), size - 1));
}

// A state the core refuses (say, a file of zeros the front end hands over,
// or one damaged on disk) is said in the front end's log and changes
// nothing: the machine runs on as it was, and the memory file the unload
// writes is that machine's.
TEST_F(LibretroCore, RefusedStatesLeaveTheRunningMachineAndItsMemoryFile) {
    ASSERT_TRUE(load(rom_path())) << fe.log;
    leave_main_menu();
    run(20);
    const size_t size = api.serialize_size();
    std::vector<uint8_t> good(size);
    ASSERT_TRUE(api.serialize(good.data(), good.size()));
    std::vector<uint8_t> damaged = good;
    damaged[size / 2] ^= 0x10;
    // An earlier build's state: the bare snapshot stream.
    const std::vector<uint8_t> headerless(good.begin() + SAVE_STATE_HEADER_BYTES, good.end());
    struct Case {
        const char* what;
        std::vector<uint8_t> state;
    } cases[] = {
        {"all zeros", std::vector<uint8_t>(size, 0)},
        {"a byte damaged", damaged},
        {"an earlier build's state", headerless},
        {"one byte long", [&] {
             std::vector<uint8_t> b = good;
             b.push_back(0);
             return b;
         }()},
    };
    run(30);  // the machine has moved on from the state
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fe.log.clear();
        fe.messages.clear();
        const std::vector<uint8_t> before = core_ram();
        EXPECT_FALSE(api.unserialize(c.state.data(), c.state.size()));
        EXPECT_NE(fe.log.find("the save state was refused: "), std::string::npos) << fe.log;
        EXPECT_NE(fe.messages.find("the save state was refused: "), std::string::npos) << "on screen: " << fe.messages;
        EXPECT_EQ(core_ram(), before);
        run(5);
    }
    std::vector<uint8_t> last(size);
    ASSERT_TRUE(api.serialize(last.data(), last.size()));
    const std::vector<uint8_t> running = core_ram();
    ASSERT_NE(running, std::vector<uint8_t>(running.size(), 0));
    api.unload_game();
    const std::vector<uint8_t> mem = gunzip((fs::path(fe.save_dir) / "graphite" / "ti92.mem").string());
    EXPECT_TRUE(std::equal(mem.begin(), mem.end(), last.begin() + SAVE_STATE_HEADER_BYTES, last.end()))
        << "the memory file is not the running machine's";
}

// A front end's automatic load at start comes before the first retro_run,
// while the splash is still up: the state waits for the machine and the run
// goes on from it as if never interrupted, no main menu in between, the
// memory file the last unload wrote notwithstanding.
TEST_F(LibretroCore, StateLoadedBeforeTheMachineStartsContinuesExactly) {
    ASSERT_TRUE(load(rom_path())) << fe.log;
    leave_main_menu();
    run(20);
    std::vector<uint8_t> state(api.serialize_size());
    ASSERT_TRUE(api.serialize(state.data(), state.size()));
    const std::vector<uint8_t> at_state = core_ram();
    run(60);
    const std::vector<uint8_t> straight = core_ram();
    ASSERT_NE(straight, at_state) << "the calculator did not run: nothing to compare";
    run(30);  // the memory file the unload saves is of a later frame
    api.unload_game();

    std::vector<uint8_t> wrong = state;
    wrong[wrong.size() / 2] ^= 1;  // damaged
    EXPECT_FALSE(api.unserialize(state.data(), state.size())) << "no content loaded";
    ASSERT_TRUE(load(rom_path())) << fe.log;
    ASSERT_EQ(api.memory_size(RETRO_MEMORY_SYSTEM_RAM), 0u) << "the machine is up already: nothing waits";
    // Checked as it is handed over, not only when the machine is up.
    fe.log.clear();
    EXPECT_FALSE(api.unserialize(wrong.data(), wrong.size()));
    EXPECT_NE(fe.log.find("the save state was refused: "), std::string::npos) << fe.log;
    const std::vector<uint8_t> zeros(state.size(), 0);
    EXPECT_FALSE(api.unserialize(zeros.data(), zeros.size()));
    std::vector<uint8_t> none(state.size());
    EXPECT_FALSE(api.serialize(none.data(), none.size())) << "a refused state is none waiting";
    ASSERT_TRUE(api.unserialize(state.data(), state.size()));
    std::vector<uint8_t> waiting(state.size());
    ASSERT_TRUE(api.serialize(waiting.data(), waiting.size()));
    EXPECT_EQ(waiting, state) << "a state saved before the machine is up is the one waiting";

    // The frame in which the machine starts is the first after the state.
    int splash = 0;
    while (api.memory_size(RETRO_MEMORY_SYSTEM_RAM) == 0 && splash < 200) {
        run(1);
        splash++;
    }
    ASSERT_GT(api.memory_size(RETRO_MEMORY_SYSTEM_RAM), 0u) << "the machine never started";
    run(59);
    EXPECT_EQ(core_ram(), straight);
    EXPECT_NE(fe.log.find("taken up at frame"), std::string::npos) << fe.log;
}

TEST_F(LibretroCore, UnloadSavesTheMemoryAndAReloadStartsAfresh) {
    ASSERT_TRUE(load(rom_path())) << fe.log;
    run(1);
    const std::vector<uint16_t> first = fe.picture;
    leave_main_menu();
    run(64);
    api.unload_game();
    const fs::path base = fs::path(fe.save_dir) / "graphite";
    EXPECT_TRUE(fs::exists(base / "ti92.mem"));
    for (const char* sub : {"save", "scr", "kbd", "92"}) EXPECT_TRUE(fs::is_directory(base / sub)) << sub;

    fe.pictures = 0;
    ASSERT_TRUE(load(rom_path())) << fe.log;
    run(1);
    EXPECT_EQ(fe.pictures, 1);
    EXPECT_EQ(fe.picture, first) << "a second start shows the splash again";
}

TEST_F(LibretroCore, RefusesRomsTheProgramRefuses) {
    struct Case {
        const char* name;
        long size;  // -1: no file
        const char* message;
    } cases[] = {
        {"missing.rom", -1, "Cant find"},
        {"short.rom", 1048575, "Illegal romsize. Must be 1Mb or 2Mb."},
        {"long.rom", 1048577, "Illegal romsize. Must be 1Mb or 2Mb."},
        {"empty.rom", 0, "Illegal romsize. Must be 1Mb or 2Mb."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = fs::current_path() / c.name;
        if (c.size >= 0) {
            std::ofstream out(path, std::ios::binary);
            out << std::string(static_cast<size_t>(c.size), '\0');
        }
        fe.log.clear();
        fe.messages.clear();
        testing::internal::CaptureStdout();
        EXPECT_FALSE(load(path));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "the front end's standard output";
        EXPECT_NE(fe.log.find(c.message), std::string::npos) << fe.log;
        EXPECT_NE(fe.messages.find(c.message), std::string::npos) << "on screen: " << fe.messages;
    }
    // The core is still usable afterwards.
    EXPECT_TRUE(load(rom_path())) << fe.log;
}

// A ROM of the right size whose reset vectors point nowhere useful is
// loaded, and the user is told on screen that it does not look like one.
TEST_F(LibretroCore, NamesARomThatDoesNotLookLikeOne) {
    const std::string path = fs::current_path() / "blank.rom";
    {
        std::ofstream out(path, std::ios::binary);
        out << std::string(1048576, '\xFF');
    }
    fe.log.clear();
    fe.messages.clear();
    ASSERT_TRUE(load(path)) << fe.log;
    EXPECT_NE(fe.messages.find("does not look like a calculator ROM"), std::string::npos) << "on screen: " << fe.messages;
    api.unload_game();
    fe.messages.clear();
    ASSERT_TRUE(load(rom_path())) << fe.log;
    EXPECT_EQ(fe.messages.find("does not look like"), std::string::npos) << "on screen: " << fe.messages;
}

// A front end may call retro_run with no content running: before the first
// load, after a load that failed, after the content was closed. Each such
// call returns at once and shows nothing new.
TEST_F(LibretroCore, RunWithoutContentReturnsAtOnce) {
    const std::string bad = (fs::current_path() / "empty.rom").string();
    { std::ofstream(bad, std::ios::binary); }
    struct Case {
        const char* when;
        void (*before)(const std::string& bad);
    } cases[] = {
        {"before any load", [](const std::string&) {}},
        {"after a failed load", [](const std::string& bad) { EXPECT_FALSE(load(bad)); }},
        {"after an unload", [](const std::string&) {
             ASSERT_TRUE(load(rom_path())) << fe.log;
             run(3);
             api.unload_game();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        c.before(bad);
        fe.pictures = 0;
        // A call that never returns would hold the test forever: it is
        // waited for on a thread of its own, and a hang ends the program.
        auto ran = std::async(std::launch::async, [] { run(3); });
        if (ran.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << "retro_run did not return " << c.when;
            std::fflush(stdout);
            std::_Exit(1);
        }
        EXPECT_EQ(fe.pictures, 0) << "a picture with no content running";
    }
    // The core still loads and runs afterwards.
    ASSERT_TRUE(load(rom_path())) << fe.log;
    run(2);
    EXPECT_GT(fe.pictures, 0);
}

// A memory file that cannot be written when the content closes (here a
// folder has taken its name) is the user's to know: in the front end's log
// and on its screen, never on the front end's standard output.
TEST_F(LibretroCore, FailedSaveIsReportedToTheFrontEnd) {
    ASSERT_TRUE(load(rom_path())) << fe.log;
    leave_main_menu();
    const fs::path mem = fs::path(fe.save_dir) / "graphite" / "ti92.mem";
    fs::remove(mem);
    fs::create_directories(mem / "inside");
    fe.log.clear();
    fe.messages.clear();
    testing::internal::CaptureStdout();
    api.unload_game();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "the front end's standard output";
    EXPECT_NE(fe.log.find("Could not save"), std::string::npos) << fe.log;
    EXPECT_NE(fe.messages.find("Could not save"), std::string::npos) << "on screen: " << fe.messages;
    EXPECT_TRUE(fs::is_directory(mem / "inside"));
}

// The demo's text in the core's picture, in video mode "normal": the LCD at
// one to one, in the middle of the screen.
std::string picture_text(int line, int col, int len) {
    static std::vector<uint8_t> font;
    if (font.empty()) {
        std::ifstream rom((fs::path(GRAPHITE_RUN_DIR) / "ti92.rom").string(), std::ios::binary);
        rom.seekg(DEMO_FONT_OFFSET);
        font.resize(64 * 8);
        rom.read(reinterpret_cast<char*>(font.data()), static_cast<std::streamsize>(font.size()));
    }
    constexpr int LEFT = (320 - 240) / 2, TOP = (240 - 128) / 2;
    std::vector<uint8_t> plane(240 * 128);
    for (int y = 0; y < 128; y++)
        for (int x = 0; x < 240; x++) {
            const uint16_t p = fe.picture[(TOP + y) * 320 + LEFT + x];
            const int light = (p >> 11) * 2 + ((p >> 5) & 63) + (p & 31) * 2;  // 0..250
            plane[y * 240 + x] = light < 125;
        }
    return demo_text(plane.data(), font, line, col, len);
}

TEST_F(LibretroCore, OptionsAreDeclaredInTheNewestInterfaceTheFrontEndHas) {
    for (unsigned version : {2u, 1u, 0u}) {
        SCOPED_TRACE(version);
        fe.options_version = version;
        api.set_environment(environment);
        EXPECT_EQ(fe.options_interface, version == 2 ? "v2" : version == 1 ? "v1" : "variables");
        struct Case {
            const char* key;
            const char* default_value;
            std::vector<std::string> some_values;
        } cases[] = {
            {"graphite_video_mode", "max", {"normal", "width", "x125", "max"}},
            {"graphite_skip_frames", "0", {"0", "1", "25"}},
            {"graphite_fps", "off", {"off", "on"}},
            {"graphite_swap_analog", "no", {"no", "yes"}},
            {"graphite_skin", "default", {"default", "sunlight"}},
            {"graphite_keyboard", "on", {"on", "off"}},
        };
        EXPECT_EQ(fe.declared.size(), std::size(cases));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.key);
            ASSERT_EQ(fe.declared.count(c.key), 1u);
            const auto& [default_value, values] = fe.declared[c.key];
            EXPECT_EQ(default_value, c.default_value);
            for (const std::string& v : c.some_values)
                EXPECT_NE(std::find(values.begin(), values.end(), v), values.end()) << v;
        }
    }
    fe.options_version = 2;
    api.set_environment(environment);
}

// An option set in the front end's menu acts at the next frame: the video
// mode moves the LCD, the skin changes the open on-screen keyboard, the
// frames-per-second figure shows; the RetroPad and the RAM are described.
TEST_F(LibretroCore, OptionsActAtOnceAndTheContentIsDescribed) {
    ASSERT_TRUE(load(rom_path())) << fe.log;
    EXPECT_EQ(fe.buttons[RETRO_DEVICE_ID_JOYPAD_A].rfind("BACKSPACE", 0), 0u) << fe.buttons[RETRO_DEVICE_ID_JOYPAD_A];
    EXPECT_EQ(fe.buttons[RETRO_DEVICE_ID_JOYPAD_X].rfind("ENTER", 0), 0u) << fe.buttons[RETRO_DEVICE_ID_JOYPAD_X];
    EXPECT_EQ(fe.buttons[RETRO_DEVICE_ID_JOYPAD_SELECT], "Main menu");
    EXPECT_EQ(fe.buttons[RETRO_DEVICE_ID_JOYPAD_START], "On-screen keyboard");
    EXPECT_EQ(fe.buttons[RETRO_DEVICE_ID_JOYPAD_L], "L layer (hold)");
    ASSERT_EQ(fe.memory.size(), 1u);
    EXPECT_EQ(fe.memory[0].start, 0u);
    EXPECT_EQ(fe.memory[0].len, 256u * 1024);
    EXPECT_EQ(fe.memory[0].flags, uint64_t{RETRO_MEMDESC_SYSTEM_RAM | RETRO_MEMDESC_BIGENDIAN});
    leave_main_menu();
    EXPECT_EQ(fe.memory[0].ptr, api.memory_data(RETRO_MEMORY_SYSTEM_RAM));

    run(8);
    EXPECT_EQ(picture_text(LINE_TITLE, 0, 30).find("GRAPHITE DEMO"), std::string::npos) << "max: not one to one";
    fe.values["graphite_video_mode"] = "normal";
    fe.values_changed = true;
    run(8);
    EXPECT_NE(picture_text(LINE_TITLE, 0, 30).find("GRAPHITE DEMO"), std::string::npos) << "normal: one to one";

    auto corner_differs = [](const std::vector<uint16_t>& a, const std::vector<uint16_t>& b) {
        int n = 0;
        for (int y = 0; y < 20; y++)
            for (int x = 0; x < 60; x++) n += a[y * 320 + x] != b[y * 320 + x];
        return n;
    };
    const std::vector<uint16_t> without_fps = fe.picture;
    fe.values["graphite_fps"] = "on";
    fe.values_changed = true;
    run(70);
    EXPECT_GT(corner_differs(without_fps, fe.picture), 0) << "no frames-per-second figure";

    // The keyboard open over the LCD, then another skin.
    run(4, 1u << RETRO_DEVICE_ID_JOYPAD_START);
    run(8);
    const std::vector<uint16_t> default_skin = fe.picture;
    fe.values["graphite_skin"] = "sunlight";
    fe.values_changed = true;
    run(8);
    int differing = 0;
    for (size_t i = 0; i < fe.picture.size(); i++) differing += fe.picture[i] != default_skin[i];
    EXPECT_GT(differing, 2000) << "the keyboard keeps its skin";
}

// Keys typed on the front end's keyboard press the calculator's: the demo
// shows the key held, and the last one pressed once it is let go, even when
// both came between two frames.
TEST_F(LibretroCore, KeyboardTypesCalculatorKeys) {
    fe.values["graphite_video_mode"] = "normal";
    ASSERT_TRUE(load(rom_path())) << fe.log;
    ASSERT_NE(fe.keyboard, nullptr);
    leave_main_menu();
    struct Case {
        unsigned keycode;
        uint32_t character;
        const char* shown;
    } cases[] = {
        {RETROK_2, '2', "2"},           {RETROK_EQUALS, '+', "+"},        {RETROK_9, '(', "("},
        {RETROK_0, ')', ")"},           {RETROK_z, 'z', "Z"},             {RETROK_RETURN, '\r', "ENTER1"},
        {RETROK_BACKSPACE, 8, "BACKSPACE"}, {RETROK_LEFT, 0, "LEFT"},     {RETROK_ESCAPE, 27, "ESCAPE"},
        {RETROK_KP_MULTIPLY, '*', "*"}, {RETROK_UNKNOWN, '/', "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        fe.keyboard(true, c.keycode, c.character, 0);
        if (c.keycode != RETROK_UNKNOWN) {
            run(4);
            EXPECT_EQ(picture_text(LINE_KEY, COL_VALUE, 16).substr(4), c.shown);
            fe.keyboard(false, c.keycode, 0, 0);
        }
        run(8);
        EXPECT_EQ(picture_text(LINE_KEY, COL_VALUE, 16), "NONE") << "let go";
        EXPECT_EQ(picture_text(LINE_LAST, COL_VALUE, 16).substr(4), c.shown);
    }
    // A tap between two frames still reaches the calculator.
    fe.keyboard(true, RETROK_3, '3', 0);
    fe.keyboard(false, RETROK_3, 0, 0);
    run(8);
    EXPECT_EQ(picture_text(LINE_LAST, COL_VALUE, 16).substr(4), "3");
    EXPECT_EQ(picture_text(LINE_KEY, COL_VALUE, 16), "NONE");
    // Switched off, the keyboard types nothing.
    fe.values["graphite_keyboard"] = "off";
    fe.values_changed = true;
    run(8);
    fe.keyboard(true, RETROK_5, '5', 0);
    run(6);
    EXPECT_EQ(picture_text(LINE_KEY, COL_VALUE, 16), "NONE");
    fe.keyboard(false, RETROK_5, 0, 0);
}


// --- Without content: the system ROM the core carries ---------------------------

// The system's screen in the core's picture (video mode "normal": the LCD one
// to one in the middle), read by the system's own fonts.
LcdText system_screen() {
    constexpr int LEFT = (320 - SCREEN_W) / 2, TOP = (240 - SCREEN_H) / 2;
    std::vector<uint8_t> dark(SCREEN_W * SCREEN_H);
    for (int y = 0; y < SCREEN_H; y++)
        for (int x = 0; x < SCREEN_W; x++) {
            const uint16_t p = fe.picture[(TOP + y) * 320 + LEFT + x];
            dark[y * SCREEN_W + x] = (p >> 11) * 2 + ((p >> 5) & 63) + (p & 31) * 2 < 125;
        }
    return lcd_text_read(dark.data(), false);
}

// A history row of the system's home screen: the entry left, the result
// right.
std::string history_row(const std::string& entry, const std::string& result) {
    return entry + std::string(TEXT_COLS - entry.size() - result.size(), ' ') + result;
}

struct Typed {
    unsigned keycode;
    uint32_t character;
};
const std::vector<Typed> TWO_PLUS_THREE = {{RETROK_2, '2'}, {RETROK_EQUALS, '+'}, {RETROK_3, '3'}, {RETROK_RETURN, '\r'}};
const std::vector<Typed> FOUR_TIMES_FIVE = {
    {RETROK_4, '4'}, {RETROK_KP_MULTIPLY, '*'}, {RETROK_5, '5'}, {RETROK_RETURN, '\r'}};

class LibretroCoreSystemRom : public LibretroCore {
protected:
    void SetUp() override {
        LibretroCore::SetUp();
        if (IsSkipped()) return;
        if (!GRAPHITE_CORE_CARRIES_SYSTEM_ROM) GTEST_SKIP() << "the core was built without the system ROM";
        fe.values["graphite_video_mode"] = "normal";
    }
    // Each key down for a few frames, then up; the last given time to act.
    static void type(const std::vector<Typed>& keys) {
        for (const Typed& k : keys) {
            fe.keyboard(true, k.keycode, k.character, 0);
            run(4);
            fe.keyboard(false, k.keycode, 0, 0);
            run(4);
        }
        run(24);
    }
    // 7 pressed for four frames and let go for eight: on the demo ROM, the
    // last key its memory file keeps.
    static void press_seven() {
        fe.keyboard(true, RETROK_7, '7', 0);
        run(4);
        fe.keyboard(false, RETROK_7, 0, 0);
        run(8);
    }
    static std::string last_history_row() { return system_screen().lines[HISTORY_LAST]; }
    // The demo's LAST line: the last key it saw pressed.
    static std::string demo_last_key() { return picture_text(LINE_LAST, COL_VALUE, 16).substr(4); }
    static std::string copy_of(const std::string& rom, const char* name) {
        const std::string path = fs::current_path() / name;
        fs::copy_file(rom, path, fs::copy_options::overwrite_existing);
        return path;
    }
    static std::string file_text(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

// The core says it starts without content exactly when it carries the
// system ROM, and so does the info file beside it, which a front end reads
// before it loads the core; a build without it refuses "start the core" in
// words.
TEST_F(LibretroCore, DeclaresTheStartWithoutContentWhenItCarriesTheSystemRom) {
    const bool carried = GRAPHITE_CORE_CARRIES_SYSTEM_ROM;
    EXPECT_EQ(no_game_declared, carried ? 1 : 0);
    std::ifstream info(fs::path(GRAPHITE_LIBRETRO_CORE).parent_path() / "graphite_libretro.info");
    ASSERT_TRUE(info) << "no info file beside the core";
    std::string line, declared;
    while (std::getline(info, line))
        if (line.rfind("supports_no_game = ", 0) == 0) declared = line;
    EXPECT_EQ(declared, carried ? "supports_no_game = \"true\"" : "supports_no_game = \"false\"");
    if (carried) return;
    EXPECT_FALSE(start_core());
    EXPECT_NE(fe.messages.find("carries no system ROM"), std::string::npos) << "on screen: " << fe.messages;
}

// "Start the core" boots the system to its home screen, which computes what
// is typed; its memory goes to a file of its own. A front end may hand over
// no game information at all or one without a path; one that names no save
// folder has the core's folder in its system folder (there is no content to
// keep it beside).
TEST_F(LibretroCoreSystemRom, StartWithoutContentBootsTheSystem) {
    retro_game_info no_path{};
    struct Case {
        const char* what;
        const retro_game_info* game;
        bool save_folder;
    } cases[] = {
        {"no game information", nullptr, true},
        {"game information without a path", &no_path, true},
        {"no save folder named", nullptr, false},
    };
    const std::string save_dir = fe.save_dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fe.save_dir = c.save_folder ? save_dir : "";
        const fs::path base = fs::path(c.save_folder ? save_dir : fe.system_dir) / "graphite";
        fs::remove_all(base);
        fs::create_directories(fe.system_dir);
        fe.log.clear();
        ASSERT_TRUE(api.load_game(c.game)) << fe.log;
        EXPECT_NE(fe.log.find("no content: Graphite's system ROM"), std::string::npos) << fe.log;
        leave_main_menu();
        run(16);
        const LcdText home = system_screen();
        EXPECT_TRUE(home.framed) << "not the system's home screen";
        EXPECT_TRUE(home.faults.empty());
        EXPECT_NE(home.lines[STATUS_ROW].find("EXACT"), std::string::npos) << home.lines[STATUS_ROW];
        type(TWO_PLUS_THREE);
        EXPECT_EQ(last_history_row(), history_row("2+3", "5"));
        api.unload_game();
        EXPECT_TRUE(fs::exists(base / "system.mem"));
        EXPECT_TRUE(fs::exists(base / "system.mem.rom"));
        EXPECT_FALSE(fs::exists(base / "ti92.mem"));
    }
    fe.save_dir = save_dir;
}

// The system and a ROM dump in turn, each with what was typed into it kept
// in its own memory file across the other's sessions: nothing is moved
// aside, each file's record names its own ROM.
TEST_F(LibretroCoreSystemRom, EachRomKeepsItsOwnMemoryFile) {
    // Named as a user might: the last extension gives way to .mem.
    const std::string dump = copy_of(rom_path(), "my dump.v2.rom");
    ASSERT_TRUE(load(dump)) << fe.log;
    leave_main_menu();
    press_seven();
    ASSERT_EQ(demo_last_key(), "7");
    api.unload_game();

    ASSERT_TRUE(start_core()) << fe.log;
    leave_main_menu();
    type(TWO_PLUS_THREE);
    ASSERT_EQ(last_history_row(), history_row("2+3", "5"));
    api.unload_game();

    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round);
        fe.log.clear();
        ASSERT_TRUE(load(dump)) << fe.log;
        leave_main_menu();
        run(8);
        EXPECT_EQ(demo_last_key(), "7") << "the dump's memory";
        api.unload_game();
        ASSERT_TRUE(start_core()) << fe.log;
        leave_main_menu();
        run(8);
        EXPECT_EQ(last_history_row(), history_row("2+3", "5")) << "the system's memory";
        api.unload_game();
        EXPECT_EQ(fe.log.find("another ROM"), std::string::npos) << fe.log;
    }
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(base()))
        if (e.is_regular_file() && e.path().filename().string().find(".mem") != std::string::npos)
            files.push_back(e.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"my dump.v2.mem", "my dump.v2.mem.rom", "system.mem", "system.mem.rom"}));
    const std::string dump_record = file_text(base() / "my dump.v2.mem.rom");
    const std::string system_record = file_text(base() / "system.mem.rom");
    EXPECT_NE(dump_record.substr(0, 18), system_record.substr(0, 18)) << dump_record << system_record;
}

// Earlier cores kept one memory file, ti92.mem, for whatever ROM was loaded.
// The ROM it was saved with takes it over as its own file (so does any dump
// when the file records no ROM, as files of older programs do); another
// ROM's, or the system ROM the core carries, leaves it where it is.
TEST_F(LibretroCoreSystemRom, TheOneMemoryFileOfEarlierCoresStaysWithItsRom) {
    struct Case {
        const char* what;
        bool saved_by_system;  // ti92.mem holds the system's memory, not the dump's
        bool record;           // its record of the ROM is kept
        bool start_core;       // then the core is started without content, not with the dump
        bool taken;
    } cases[] = {
        {"saved with the dump", false, true, false, true},
        {"saved with no record of its ROM", false, false, false, true},
        {"saved with another ROM", true, true, false, false},
        {"the system ROM, the file saved with no record", false, false, true, false},
    };
    const std::string dump = copy_of(rom_path(), "mydump.rom");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(base());
        // The layout of earlier cores: content of any name, memory in ti92.mem.
        if (c.saved_by_system) {
            ASSERT_TRUE(start_core()) << fe.log;
            leave_main_menu();
            api.unload_game();
            fs::rename(base() / "system.mem", base() / "ti92.mem");
            fs::rename(base() / "system.mem.rom", base() / "ti92.mem.rom");
        } else {
            ASSERT_TRUE(load(rom_path())) << fe.log;  // named ti92.rom: its file is ti92.mem
            leave_main_menu();
            press_seven();
            ASSERT_EQ(demo_last_key(), "7");
            api.unload_game();
        }
        if (!c.record) fs::remove(base() / "ti92.mem.rom");
        const std::string earlier = file_text(base() / "ti92.mem");
        ASSERT_FALSE(earlier.empty());

        fe.log.clear();
        ASSERT_TRUE(c.start_core ? start_core() : load(dump)) << fe.log;
        leave_main_menu();
        run(8);
        const fs::path own = base() / (c.start_core ? "system.mem" : "mydump.mem");
        if (c.taken) {
            EXPECT_EQ(demo_last_key(), "7") << "the memory of ti92.mem";
            EXPECT_NE(fe.log.find("moved from"), std::string::npos) << fe.log;
            EXPECT_FALSE(fs::exists(base() / "ti92.mem"));
            EXPECT_FALSE(fs::exists(base() / "ti92.mem.rom"));
            EXPECT_EQ(file_text(own), earlier) << "moved, not yet saved again";
            EXPECT_EQ(fs::exists(own.string() + ".rom"), c.record);
        } else {
            EXPECT_EQ(fe.log.find("moved from"), std::string::npos) << fe.log;
            EXPECT_FALSE(fs::exists(own)) << "started afresh: nothing saved yet";
        }
        api.unload_game();
        EXPECT_TRUE(fs::exists(own));
        EXPECT_EQ(fs::exists(base() / "ti92.mem"), !c.taken);
        if (!c.taken) {
            EXPECT_EQ(file_text(base() / "ti92.mem"), earlier) << "left untouched";
        }
    }
}

// Save states of the system the core carries: taken back, the machine goes
// on exactly as it did from there, what was typed since forgotten.
TEST_F(LibretroCoreSystemRom, SaveStatesContinueTheSystemExactly) {
    ASSERT_TRUE(start_core()) << fe.log;
    leave_main_menu();
    type(TWO_PLUS_THREE);
    std::vector<uint8_t> state(api.serialize_size());
    ASSERT_TRUE(api.serialize(state.data(), state.size()));
    EXPECT_EQ(check_save_state(state.data(), state.size(), MACHINE_RAM_BYTES, nullptr), 0);
    run(40);
    const std::vector<uint8_t> straight = core_ram();
    type(FOUR_TIMES_FIVE);
    ASSERT_EQ(last_history_row(), history_row("4*5", "20"));
    ASSERT_TRUE(api.unserialize(state.data(), state.size()));
    run(40);
    EXPECT_EQ(core_ram(), straight);
    EXPECT_EQ(last_history_row(), history_row("2+3", "5"));
}

}  // namespace

#endif
