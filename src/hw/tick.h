// Instruction-counted time: the hardware tick and its interrupt sources.
#pragma once
#include <cstdint>

extern int tick_count;          // 0..15 within one 16-tick period
extern uint64_t hw_tick_total;  // ticks since program start

void hw_tick();
void raise_irq(int level);      // "set": replaces whatever is pending
void raise_irq_to(int level);   // "raise to": only over a lower pending level
// The link re-check of a status-register write (called by apply_sr).
void hw_link_recheck();
