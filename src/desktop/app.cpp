#include "desktop/app.h"
#include "debugger/gdb_stub.h"

#include <SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cpu/cpu.h"
#include "base/settings.h"
#include "base/paths.h"
#include "editor/editor.h"
#include "hw/machine.h"
#include "hw/memory.h"
#include "hw/snapshot.h"
#include "hw/tick.h"
#include "input/keys.h"
#include "input/osk.h"
#include "input/pad.h"
#include "link/link.h"
#include "base/files.h"
#include "base/platform.h"
#include "gfx/draw.h"
#include "ui/menu.h"
#include "ui/settings.h"
#include "ui/splash.h"
#include "video/lcd.h"
#include "gfx/scale.h"

static constexpr long ROM_1MB = 1048576;
static constexpr long ROM_2MB = 2097152;

// SDL's text-mode drivers paint the terminal: with no display that is
// where SDL ends up, and nobody asked for it.
static bool text_mode_driver() {
    char name[32] = "";
    if (!SDL_VideoDriverName(name, sizeof name)) return false;
    return std::strcmp(name, "caca") == 0 || std::strcmp(name, "aalib") == 0;
}

// SDL is shut down before anything is printed: a text-mode driver has the
// terminal until then, and whatever it showed would vanish with it.
static int video_failed() {
    const std::string reason = SDL_GetError();
    SDL_Quit();
    screen_surface = nullptr;
    window_surface = nullptr;
    std::fprintf(stderr, "SDL: %s\n", reason.c_str());
    return 0;
}

// Opens the 320x240 screen surface everything draws into. Scaled, the window
// is N times as large and the screen surface an off-screen one of the same
// pixel format, copied into the window at each flip.
static bool open_screen() {
    const SDL_VideoInfo* info = SDL_GetVideoInfo();
    // SDL reports the desktop's size before the first video mode is set;
    // 0 x 0 where it cannot tell.
    const int desktop_w = info ? info->current_w : 0, desktop_h = info ? info->current_h : 0;
    if (display_scale == 0) {
        display_scale = info ? fitting_scale(desktop_w, desktop_h) : 1;
    } else if (desktop_w > 0 && desktop_h > 0 &&
               (display_scale * SCREEN_WIDTH > desktop_w || display_scale * SCREEN_HEIGHT > desktop_h)) {
        const int fits = scale_within(desktop_w, desktop_h);
        std::printf("--scale %d: a %dx%d window is larger than the %dx%d desktop; using --scale %d\n", display_scale,
                    display_scale * SCREEN_WIDTH, display_scale * SCREEN_HEIGHT, desktop_w, desktop_h, fits);
        std::fflush(stdout);
        display_scale = fits;
    }
    const int n = display_scale;
    SDL_Surface* video = SDL_SetVideoMode(SCREEN_WIDTH * n, SCREEN_HEIGHT * n, 16, 0);
    if (!video) return false;
    if (n == 1) {
        screen_surface = video;
        window_surface = nullptr;
        return true;
    }
    const SDL_PixelFormat* f = video->format;
    screen_surface = SDL_CreateRGBSurface(SDL_SWSURFACE, SCREEN_WIDTH, SCREEN_HEIGHT, f->BitsPerPixel, f->Rmask,
                                          f->Gmask, f->Bmask, 0);
    window_surface = video;
    return screen_surface != nullptr;
}

int video_init() {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) < 0) return video_failed();
    if (text_mode_driver() && !std::getenv("SDL_VIDEODRIVER")) {
        SDL_SetError("no graphical display (only the text-mode driver started); set SDL_VIDEODRIVER to use it");
        return video_failed();
    }
    SDL_JoystickEventState(SDL_ENABLE);
    SDL_JoystickOpen(0);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) < 0) return video_failed();
    pad_init_events();
    return screen_init();
}

int screen_init() {
    select_text_font();
    SDL_WM_SetCaption("Graphite", "Graphite");
    if (!open_screen()) return video_failed();
    const SDL_PixelFormat* f = screen_surface->format;
    lcd_surface = SDL_CreateRGBSurface(0, 240, 128, f->BitsPerPixel, f->Rmask, f->Gmask, f->Bmask, 0);
    if (!lcd_surface) return video_failed();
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

// How long a start-up error stays on the screen, in sleeps of the platform
// seam, unless a button is pressed first.
static constexpr uint32_t ERROR_SLEEP_US = 50000;
static constexpr int ERROR_SLEEPS = 60;  // 3 s

void show_startup_error(const char* message) {
    std::string text = message;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    for (int i = 0; i < 2; i++) {
        fill_screen(map_rgb(24, 24, 40));
        draw_text(12, 100, text.c_str(), map_rgb(255, 255, 255));
        draw_text(12, 200, "Graphite will close.", map_rgb(160, 160, 160));
        flip_screen();
    }
    if (pad_quit_signalled()) return;
    PadState pad;
    poll_pad(&pad);
    uint32_t held = pad.buttons;
    for (int i = 0; i < ERROR_SLEEPS; i++) {
        // Closing the window ends it too, with the error's code rather than
        // through the pad's save-and-exit.
        SDL_Event quit;
        SDL_PumpEvents();
        if (SDL_PeepEvents(&quit, 1, SDL_GETEVENT, SDL_QUITMASK) > 0 || pad_quit_signalled()) break;
        poll_pad(&pad);
        if (pad.buttons & ~held) break;  // a button pressed since the message appeared
        held = pad.buttons;
        platform_sleep_us(ERROR_SLEEP_US);
    }
}

// A program started from a launcher or a desktop icon has no terminal: the
// message goes to the screen as well, when one is open that someone sees
// (SDL's dummy driver shows nothing to anyone).
void startup_error(const char* message, int code) {
    std::fputs(message, stdout);
    std::fflush(stdout);
    char driver[16] = "";
    const bool dummy = SDL_VideoDriverName(driver, sizeof driver) && std::strcmp(driver, "dummy") == 0;
    if (screen_surface && !dummy) show_startup_error(message);
    app_exit(code);
}

int check_rom_image(const char* path, long& size, std::string& message) {
    // The ROM must be a regular file: a FIFO there would block the start,
    // a device would have no size.
    int fd = open_regular_file(path);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) {
        if (fd >= 0) close(fd);
        char text[200];
        std::snprintf(text, sizeof text, "**Error: Cant find \"%s\"!\n", path);
        message = text;
        return 10;
    }
    close(fd);
    size = static_cast<long>(st.st_size);
    if (size != ROM_1MB && size != ROM_2MB) {
        message = "**Error: Illegal romsize. Must be 1Mb or 2Mb.\n";
        return 10;
    }
    return 0;
}

void load_rom_image() {
    long size = 0;
    std::string message;
    if (const int code = check_rom_image(rom_path, size, message)) startup_error(message.c_str(), code);
    if (!mem_init(MACHINE_RAM_KB, static_cast<uint32_t>(size))) startup_error("**Error: Could not initialize memory.\n", 10);
    cpu_init();
    FILE* f = fopen_regular(rom_path);
    if (!f) app_exit(100);
    // A short read would leave the machine running half a ROM: treat it as
    // an unreadable file.
    size_t got = std::fread(rom, 1, static_cast<size_t>(size), f);
    std::fclose(f);
    if (got != static_cast<size_t>(size)) app_exit(100);
}

void emulator_boot(const char* rom) {
    build_machine_paths();
    if (rom) std::snprintf(rom_path, sizeof rom_path, "%s", rom);
    tick_period = 640;
    load_rom_image();

    lcd_init();
    lcd_set_base(ram);
    link_open(link_path);
    memory_file_load();
    startup_pending = 0;
    lcd_clear_screen();
}

void emulator_init() {
    emulator_boot();
    for (;;) cpu_run();
}

// Closing the desktop window is the same as the exit dialog's "save and
// exit": the settings and the calculator's memory are written before the
// program ends, so closing the window never loses them. When it happens
// inside the comment editor, the comment is saved first, as leaving the
// editor saves it.
// A save that fails says which file and why, and the program ends with
// code 1; the old files stay as they were.
[[noreturn]] static void quit_saving() {
    forget_save_failures();
    editor_save_if_open();
    settings_save();
    app_exit(save_memory_reporting() ? 0 : 1);
}

bool save_memory_reporting() {
    const bool memory_failed = memory_file_save() != 0;
    const int failures = report_save_failures(stdout);
    if (memory_failed && failures == 0) std::printf("**Error: Could not save \"%s\"\n", mem_path);
    std::fflush(stdout);
    return !memory_failed && failures == 0;
}

static void sdl_shutdown(int) { SDL_Quit(); }

void install_front_end() {
    hw_frame_hooks = {input_tick, lcd_frame, pad_fast_forward};
    open_main_menu = main_menu;
    pad_quit = quit_saving;
    app_exit_hook = sdl_shutdown;
    screen_shown_hook = nullptr;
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

void front_end_reset() {
    gdb_reset();
    gfx_reset();
    video_reset();
    input_reset();
    ui_reset();
    editor_reset();
}

void program_state_reset() {
    machine_reset();
    settings_reset();
    paths_reset();
    front_end_reset();
    platform_reset_hooks();
    install_front_end();
}
