#include "shell/app.h"

#include <SDL.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cpu/cpu.h"
#include "hw/memory.h"
#include "hw/snapshot.h"
#include "input/osk.h"
#include "link/link.h"
#include "ui/draw.h"
#include "ui/settings.h"
#include "video/lcd.h"

int startup_pending = 1;
char rom_path[128];
char mem_path[128];
char link_path[128];

static constexpr int RAM_KB = 256;
static constexpr long ROM_1MB = 1048576;
static constexpr long ROM_2MB = 2097152;

// base_dir + suffix into a 128-byte buffer. A path that would not fit is left
// empty rather than cut short, so nothing ever opens a truncated name.
static void build_path(char (&out)[128], const char* suffix) {
    int n = std::snprintf(out, sizeof out, "%s%s", settings.base_dir, suffix);
    if (n < 0 || n >= static_cast<int>(sizeof out)) out[0] = '\0';
}

int video_init() {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) < 0) return 0;
    SDL_JoystickEventState(SDL_ENABLE);
    SDL_JoystickOpen(0);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) < 0) return 0;
    select_text_font();
    screen_surface = SDL_SetVideoMode(320, 240, 16, 0);
    if (!screen_surface) return 0;
    const SDL_PixelFormat* f = screen_surface->format;
    lcd_surface = SDL_CreateRGBSurface(0, 240, 128, f->BitsPerPixel, f->Rmask, f->Gmask, f->Bmask, 0);
    if (!lcd_surface) return 0;
    load_pictures();
    for (int i = 0; i < 2; i++) {
        fill_screen(0);
        flip_screen();
    }
    SDL_ShowCursor(0);
    show_splash();
    load_skin();
    attach_keyboard(screen_surface);
    return 1;
}

void emulator_boot() {
    build_path(rom_path, "/ti92.rom");
    build_path(mem_path, "/ti92.mem");
    build_path(link_path, "/dev/ti");
    tick_period = 640;

    FILE* f = std::fopen(rom_path, "rb");
    if (!f) {
        std::printf("**Error: Cant find \"%s\"!\n", rom_path);
        app_exit(10);
    }
    std::fseek(f, 0, SEEK_END);
    long size = std::ftell(f);
    std::fclose(f);
    if (size != ROM_1MB && size != ROM_2MB) {
        std::printf("**Error: Illegal romsize. Must be 1Mb or 2Mb.\n");
        app_exit(10);
    }
    if (!mem_init(RAM_KB, static_cast<uint32_t>(size))) {
        std::printf("**Error: Could not initialize memory.\n");
        app_exit(10);
    }
    cpu_init();
    f = std::fopen(rom_path, "rb");
    if (!f) app_exit(100);
    // A short read would leave the machine running half a ROM: treat it as
    // an unreadable file.
    size_t got = std::fread(rom, 1, static_cast<size_t>(size), f);
    std::fclose(f);
    if (got != static_cast<size_t>(size)) app_exit(100);

    lcd_init();
    lcd_set_base(ram);
    link_open(link_path);
    if (state_load(mem_path) != 0) hard_reset();
    startup_pending = 0;
    lcd_clear_screen();
}

void emulator_init() {
    emulator_boot();
    for (;;) cpu_run();
}

void app_exit(int code) {
    SDL_Quit();
    std::exit(code);
}

void launcher_hook() {
    std::fclose(stdout);
    std::fclose(stderr);
    if (chdir(launcher_dir) != 0) {
        // execl below then fails as well, and the exit code stands.
    }
    execl(launcher_program, launcher_program, static_cast<char*>(nullptr));
    // Not executable: the process ends with the code given to exit.
}
