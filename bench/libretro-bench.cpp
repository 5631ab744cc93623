// libretro-bench CORE ROM [FRAMES]: the libretro core loaded as a front end
// loads it, on a fresh save folder of its own; the main menu that the first
// frame opens is left with A, then FRAMES retro_run calls (default 640, ten
// emulated seconds) are timed. Under callgrind, run with --instr-atstart=no:
// only those frames are counted, on every thread (the program's own included).
//   valgrind --tool=callgrind --instr-atstart=no build/bench/libretro-bench
//       build/libretro/graphite_libretro.so build/run/ti92.rom
// The toggles come from valgrind's header, read when the bench is compiled:
// built without it (valgrind not installed), the bench still times the
// frames but callgrind counts nothing, and the output says so.
#include <dlfcn.h>
#include <libretro.h>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
constexpr bool callgrind_toggles = true;
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
constexpr bool callgrind_toggles = false;
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::string save_dir, system_dir;
unsigned held;
unsigned pictures, frames;

bool environment(unsigned cmd, void* data) {
    switch (cmd) {
        case RETRO_ENVIRONMENT_SET_PIXEL_FORMAT: return true;
        case RETRO_ENVIRONMENT_GET_SAVE_DIRECTORY: *static_cast<const char**>(data) = save_dir.c_str(); return true;
        case RETRO_ENVIRONMENT_GET_SYSTEM_DIRECTORY: *static_cast<const char**>(data) = system_dir.c_str(); return true;
        default: return false;
    }
}
void video(const void* data, unsigned, unsigned, size_t) {
    frames++;
    if (data) pictures++;
}
void input_poll() {}
int16_t input_state(unsigned, unsigned device, unsigned, unsigned id) {
    return device == RETRO_DEVICE_JOYPAD && (held >> id & 1);
}
size_t audio(const int16_t*, size_t n) { return n; }

template <typename F>
F entry(void* core, const char* name) {
    F f = reinterpret_cast<F>(dlsym(core, name));
    if (!f) {
        std::fprintf(stderr, "the core has no %s\n", name);
        std::exit(1);
    }
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: libretro-bench CORE ROM [FRAMES]\n");
        return 2;
    }
    const int measured = argc > 3 ? std::atoi(argv[3]) : 640;
    void* core = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!core) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    char folder[] = "/tmp/graphite-bench-XXXXXX";
    if (!mkdtemp(folder)) return 1;
    save_dir = std::string(folder) + "/saves";
    system_dir = std::string(folder) + "/system";
    std::filesystem::create_directories(save_dir);

    entry<decltype(&retro_set_environment)>(core, "retro_set_environment")(environment);
    entry<decltype(&retro_set_video_refresh)>(core, "retro_set_video_refresh")(video);
    entry<decltype(&retro_set_input_poll)>(core, "retro_set_input_poll")(input_poll);
    entry<decltype(&retro_set_input_state)>(core, "retro_set_input_state")(input_state);
    entry<decltype(&retro_set_audio_sample_batch)>(core, "retro_set_audio_sample_batch")(audio);
    entry<decltype(&retro_init)>(core, "retro_init")();
    retro_game_info game{};
    game.path = argv[2];
    if (!entry<decltype(&retro_load_game)>(core, "retro_load_game")(&game)) {
        std::fprintf(stderr, "the core refused %s\n", argv[2]);
        return 1;
    }
    auto run = entry<decltype(&retro_run)>(core, "retro_run");
    // Past the splash into the main menu, which A leaves.
    for (int i = 0; i < 120; i++) {
        held = i >= 100 && i < 104 ? 1u << RETRO_DEVICE_ID_JOYPAD_A : 0;
        run();
    }
    held = 0;
    frames = pictures = 0;
    const auto start = std::chrono::steady_clock::now();
    CALLGRIND_START_INSTRUMENTATION;
    for (int i = 0; i < measured; i++) run();
    CALLGRIND_STOP_INSTRUMENTATION;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("frames %u pictures %u seconds %.3f (%.0f frames a second)\n", frames, pictures, seconds,
                seconds > 0 ? frames / seconds : 0.0);
    if (!callgrind_toggles)
        std::printf("built without valgrind/callgrind.h: no callgrind toggles (install valgrind and rebuild)\n");
    entry<decltype(&retro_unload_game)>(core, "retro_unload_game")();
    std::filesystem::remove_all(folder);
    return 0;
}
