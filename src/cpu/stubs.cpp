// Placeholders until the processor core lands; each goes as it is built.
#include "cpu/cpu.h"

CpuState cpu;
ConditionFlags cond_flags;
uint32_t cpu_events;
int32_t pending_irq_level = -1;
ConditionFlags flag_table[256];
int32_t tick_counter;
int32_t tick_period = 640;
bool (*cpu_wait_hook)();

void make_sr() {}
void apply_sr() {}
uint32_t get_pc() { return 0; }
void set_pc(uint32_t) {}
void cpu_init() {}
void cpu_reset() {}
void cpu_exception(int) {}
// Taking the level leaves -1 behind, so each request is delivered once: with 4 pending, the first
// call returns 4 and the next -1.
int32_t take_irq_level() {
    int32_t l = pending_irq_level;
    pending_irq_level = -1;
    return l;
}
void op_illegal(uint16_t) {}
// Runs no instructions and only polls the wait hook, whose true result is the one way out of the
// loop.
void cpu_run() {
    for (;;) {
        if (cpu_wait_hook && cpu_wait_hook()) return;
    }
}
void cpu_step() {}
