#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "desktop/app.h"
#include "gfx/draw.h"
#include "gfx/scale.h"
#include "input/osk.h"
#include "input/pad.h"
#include "ui/splash.h"
#include "video/lcd.h"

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
