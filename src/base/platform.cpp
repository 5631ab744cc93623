/*
 * Routes clock, sleep and mouse calls through one replaceable table of functions, filled at start
 * with the SDL and nanosleep versions.
 */
#include "base/platform.h"

#include <SDL.h>
#include <time.h>

static uint32_t sdl_ticks_ms() { return SDL_GetTicks(); }

static void host_sleep_us(uint32_t us) {
    timespec ts{static_cast<time_t>(us / 1000000), static_cast<long>(us % 1000000) * 1000};
    // nanosleep writes the unslept time back into ts, so a sleep interrupted by a signal continues
    // with the remainder.
    while (nanosleep(&ts, &ts) != 0) {
    }
}

static uint8_t sdl_mouse_state(int* x, int* y) { return SDL_GetMouseState(x, y); }

PlatformHooks platform = {sdl_ticks_ms, host_sleep_us, sdl_mouse_state};

uint32_t platform_ticks_ms() { return platform.ticks_ms(); }
void platform_sleep_us(uint32_t us) { platform.sleep_us(us); }
uint8_t platform_mouse_state(int* x, int* y) { return platform.mouse_state(x, y); }

void platform_reset_hooks() { platform = {sdl_ticks_ms, host_sleep_us, sdl_mouse_state}; }
