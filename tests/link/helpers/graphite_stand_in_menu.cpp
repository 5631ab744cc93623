// The emulator as the user runs it, except for its main menu: the first
// opening (at start-up) is the file browser on 92/, as "Load Program"
// opens it (with the argument "calculator": nothing, straight back to the
// calculator), and the next one (SELECT) saves the calculator's memory and
// exits, as the exit dialog's "save and exit" does. Driven from outside
// in a real window by the end-to-end link tests.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hw/snapshot.h"
#include "input/keys.h"
#include "shell/app.h"
#include "ui/browser.h"
#include "ui/settings.h"

namespace {

int openings;
bool browse_first = true;

int stand_in_menu() {
    if (openings++ == 0) {
        if (!browse_first) return 1;
        int r = browse_and_load(1);
        std::printf("browse_and_load: %d\n", r);
        std::fflush(stdout);
        return 1;
    }
    memory_file_save();
    app_exit(0);
}

}  // namespace

int main(int argc, char** argv) {
    browse_first = !(argc > 1 && std::strcmp(argv[1], "calculator") == 0);
    settings_init();
    if (!video_init()) {
        std::printf("**Error: Could not initialize video.\n");
        app_exit(10);
    }
    open_main_menu = stand_in_menu;
    emulator_init();
}
