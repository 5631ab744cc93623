#include <cstdio>
#include <cstdlib>

#include "shell/app.h"
#include "ui/settings.h"

int main() {
    std::atexit(launcher_hook);
    settings_init();
    if (!video_init()) {
        // Nothing after this can work without a screen.
        std::printf("**Error: Could not initialize video.\n");
        app_exit(10);
    }
    emulator_init();
}
