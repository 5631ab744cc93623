#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "desktop/app.h"
#include "input/pad.h"
#include "debugger/gdb_stub.h"
#include "headless/headless.h"
#include "ui/settings.h"
#include "gfx/scale.h"
#include "base/paths.h"
#include "shell/install_place.h"

// Every option of both ways to start the program, for --help and for a
// command line that is not understood.
static const char usage_text[] =
    "usage: graphite [--scale N] [--gdb [ADDRESS:]PORT]\n"
    "       graphite --headless [--rom F] [--fresh] [--send FILE]... [--press KEYS] [--ticks N]\n"
    "                           [--lcd-shot F.png] [--save] [--gdb [ADDRESS:]PORT]\n"
    "       graphite --help | --version\n"
    "\n"
    "  --scale N        the window is N times 320x240 (N = 1 to 6)\n"
    "  --gdb [A:]PORT   serve the GDB remote protocol on ADDRESS (127.0.0.1) and PORT\n"
    "  --headless       run the calculator without a window, driven by the options below\n"
    "  --rom F          the ROM image (default ti92.rom)\n"
    "  --fresh          boot from the ROM instead of restoring ti92.mem\n"
    "  --send FILE      send a calculator file over the link (may be repeated)\n"
    "  --press KEYS     press calculator keys named by blanks, e.g. \"2 + 3 ENTER1\"\n"
    "  --ticks N        hardware ticks to run afterwards (default 2048)\n"
    "  --lcd-shot F.png write the last display frame as a PNG\n"
    "  --save           write ti92.mem at the end\n"
    "  --help           this text\n"
    "  --version        the program's version\n"
    "\n"
    "In the window, F11 switches the PC keyboard between the handheld's buttons and\n"
    "typing calculator keys.\n";

// --help or --version anywhere on the command line: printed on standard
// output and the program ends with code 0, whatever else is given.
static bool print_information(int argc, char** argv) {
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(usage_text, stdout);
            return true;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("graphite %s\n", GRAPHITE_VERSION);
            return true;
        }
    }
    return false;
}

// The window's options: its size as a multiple of 320x240, and a debugger
// server (debugger/gdb_stub.h). The handheld starts the program without
// arguments. --headless (headless/headless.h) is the other way to start it.
static bool parse_arguments(int argc, char** argv, const char*& gdb) {
    for (int i = 1; i < argc; i++) {
        if (i + 1 >= argc) return false;
        if (std::strcmp(argv[i], "--gdb") == 0) {
            gdb = argv[++i];
            continue;
        }
        if (std::strcmp(argv[i], "--scale") != 0) return false;
        const char* value = argv[++i];
        if (value[0] < '1' || value[0] > '0' + MAX_DISPLAY_SCALE || value[1] != '\0') return false;
        display_scale = value[0] - '0';
    }
    return true;
}

// While the debugger holds the calculator, the window still reads its
// events: closing it, or a SIGTERM, saves and exits from inside this poll.
static void keep_window_alive() {
    PadState pad;
    poll_pad(&pad);
}

// The program's end, with a debugger attached: it is told the exit code
// before its connection closes, then the program's own way out runs.
static void (*program_exit)(int code);
static void exit_telling_debugger(int code) {
    gdb_exit_reply(code);
    if (program_exit) program_exit(code);
}

int main(int argc, char** argv) {
    // A file-size limit would otherwise kill the program in the middle of a
    // save; ignored, the write fails with its reason like any other, the
    // temporary file goes and the old file stays.
    std::signal(SIGXFSZ, SIG_IGN);
    if (print_information(argc, argv)) return 0;
    // The runner without a window comes first: it installs hooks of its
    // own, starts no video and hands over to no launcher.
    if (headless_requested(argc, argv)) return headless_main(argc, argv);
    const char* gdb = nullptr;
    GdbEndpoint endpoint;
    std::string error;
    if (!parse_arguments(argc, argv, gdb)) {
        std::fputs(usage_text, stderr);
        return 2;
    }
    if (gdb && !gdb_parse_endpoint(gdb, endpoint, error)) {
        std::fprintf(stderr, "graphite: %s\n", error.c_str());
        return 2;
    }
    // Listening comes before the window opens, so that a port in use is
    // reported on the output and nothing else happens.
    if (gdb && !gdb_listen(endpoint, error)) {
        std::fprintf(stderr, "graphite: %s\n", error.c_str());
        return 2;
    }
    install_front_end();
    if (gdb) {
        program_exit = app_exit_hook;
        app_exit_hook = exit_telling_debugger;
    }
    // Installed on a PC, the program works in the user's own folder and
    // reads its pictures from the shared one; there is no launcher to hand
    // back to. Started the handheld's way, everything stays as it was.
    const InstallPlace place = running_install_place();
    if (place.installed) {
        if (!enter_user_folder(user_data_folder(), place.share, error)) {
            std::fprintf(stderr, "graphite: %s\n", error.c_str());
            return 1;
        }
        set_asset_folders(place.share.c_str(), nullptr);
    } else {
        std::atexit(launcher_hook);
    }
    settings_init();
    if (!video_init()) {
        // Nothing after this can work without a screen.
        startup_error("**Error: Could not initialize video.\n", 10);
    }
    if (!gdb) emulator_init();
    emulator_boot();
    for (;;) gdb_run(nullptr, keep_window_alive);
}
