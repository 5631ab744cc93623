/*
 * Sends clock, sleep, pointer and user messages through replaceable function pointers. The
 * platform_ wrappers call the hooks installed at that moment without a null check, so a
 * replacement must fill in all three. Messages are formatted here first, then go to report_hook
 * or, without one, to standard output.
 */
#include "base/platform.h"

#include <time.h>

#include <cstdarg>
#include <cstdio>

// Counted from the first reading, as a program's own clock would be; only
// differences of it are ever used, and they survive its wrap.
static uint32_t host_ticks_ms() {
    static const timespec start = [] {
        timespec t{};
        clock_gettime(CLOCK_MONOTONIC, &t);
        return t;
    }();
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The nanosecond part may be negative: from 1.9 s to 2.1 s gives 1000 - 800 = 200 ms.
    const int64_t ms = (static_cast<int64_t>(now.tv_sec) - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
    return static_cast<uint32_t>(ms);
}

static void host_sleep_us(uint32_t us) {
    timespec ts{static_cast<time_t>(us / 1000000), static_cast<long>(us % 1000000) * 1000};
    // An interrupted nanosleep stores the time left in ts, so the next round sleeps only the
    // remainder.
    while (nanosleep(&ts, &ts) != 0) {
    }
}

static uint8_t no_pointer(int* x, int* y) {
    *x = *y = 0;
    return 0;
}

PlatformHooks platform_host_hooks() { return {host_ticks_ms, host_sleep_us, no_pointer}; }

PlatformHooks platform = platform_host_hooks();

uint32_t platform_ticks_ms() { return platform.ticks_ms(); }
void platform_sleep_us(uint32_t us) { platform.sleep_us(us); }
uint8_t platform_mouse_state(int* x, int* y) { return platform.mouse_state(x, y); }

void (*pad_poll_hook)();
void (*report_hook)(ReportKind, const char*);

void report(ReportKind kind, const char* format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    // Text beyond 1023 characters is cut.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (report_hook) {
        report_hook(kind, line);
        return;
    }
    std::printf("%s\n", line);
    std::fflush(stdout);
}

void platform_reset_hooks() {
    platform = platform_host_hooks();
    report_hook = nullptr;
    pad_poll_hook = nullptr;
}
