// The thin seam between the emulator and its host: clock, sleep, pointer and
// the messages the program has for its user.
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
// Restores the C library's hooks and standard output for the messages, as
// at program start.
void platform_reset_hooks();

// Called at every poll of the pad (input/pad.h), which every screen waiting
// for input makes at least once a pause: what must go on while a screen
// holds the program (the debugger's socket) is served from here. Null:
// nothing.
extern void (*pad_poll_hook)();

// A message for the program's user (a failed save, a file kept aside, a
// refused ROM): a line on standard output unless a front end that does not
// own standard output (the libretro core) takes it. `line` has no newline.
enum class ReportKind { NOTE, ERROR };
extern void (*report_hook)(ReportKind kind, const char* line);
[[gnu::format(printf, 2, 3)]] void report(ReportKind kind, const char* format, ...);
