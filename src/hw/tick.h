// Instruction-counted time: the hardware tick and its interrupt sources.
#pragma once
#include <cstdint>

constexpr int HW_TICKS_PER_FRAME = 16;  // every 16th tick polls input and samples the LCD

extern int tick_count;          // 0..15 within one 16-tick period
extern uint64_t hw_tick_total;  // ticks since program start; only tick_reset lowers it

void hw_tick();
// Makes the tick that brings hw_tick_total to `at` ask the run loop to
// return (cpu_request_run_end); 0: no tick does. machine_run sets it.
void hw_set_tick_limit(uint64_t at);
uint64_t hw_tick_limit();
// The tick's counters back to zero, no tick limit, and pacing on and
// unanchored, as at program start. The frame hooks stay as installed.
void tick_reset();
void raise_irq(int level);      // "set": replaces whatever is pending
void raise_irq_to(int level);   // "raise to": only over a lower pending level
// The link re-check of a status-register write (called by apply_sr).
void hw_link_recheck();

// Real-time pacing: on (the default), every 16th tick sleeps off any lead of
// emulated time (1,024 ticks a second) over the host clock. Tests and
// benchmarks switch it off to run as fast as the host allows.
void hw_set_pacing(bool on);

// What every 16th tick calls out to: the shell installs input_tick, lcd_frame
// and, for pacing, pad_fast_forward (true lifts the limit); until then they
// do nothing. Tests and other front ends substitute their own.
struct HwFrameHooks {
    int (*input)();
    void (*lcd)();
    bool (*fast_forward)();
};
extern HwFrameHooks hw_frame_hooks;
