// The thin seam between the emulator and its host: clock, sleep, pointer and
// process replacement. Tests substitute the hooks to drive time and pointer.
#pragma once
#include <cstdint>

struct PlatformHooks {
    uint32_t (*ticks_ms)();                  // SDL_GetTicks
    void (*sleep_us)(uint32_t us);           // real-time pacing and menu pauses
    uint8_t (*mouse_state)(int* x, int* y);  // SDL_GetMouseState
};
extern PlatformHooks platform;

uint32_t platform_ticks_ms();
void platform_sleep_us(uint32_t us);
uint8_t platform_mouse_state(int* x, int* y);
// Restores the hooks that talk to SDL and the C library.
void platform_reset_hooks();
