// The thin seam between the emulator and its host: clock, sleep and pointer.
// Front ends install their own (the SDL program SDL's clock and pointer, the
// libretro core its frame clock); tests substitute them to drive time and
// pointer.
#pragma once
#include <cstdint>

struct PlatformHooks {
    uint32_t (*ticks_ms)();                  // milliseconds since some start, wrapping
    void (*sleep_us)(uint32_t us);           // real-time pacing and menu pauses
    uint8_t (*mouse_state)(int* x, int* y);  // pointer buttons (SDL's mask) and position
};
extern PlatformHooks platform;

uint32_t platform_ticks_ms();
void platform_sleep_us(uint32_t us);
uint8_t platform_mouse_state(int* x, int* y);
// The C library's own: the monotonic clock, nanosleep and no pointer.
PlatformHooks platform_host_hooks();
// Restores the C library's hooks, as at program start.
void platform_reset_hooks();
