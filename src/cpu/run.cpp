// The run loop, exception entry, interrupt acceptance, illegal opcodes and
// the processor reset.
#include "cpu/cpu.h"
#include "hw/memory.h"
#include "hw/tick.h"

int32_t pending_irq_level = -1;

int32_t take_irq_level() {
    int32_t level = pending_irq_level;
    pending_irq_level = -1;
    return level;
}

void cpu_exception(int vector) {
    make_sr();
    if (!cpu.s) {
        uint32_t sp = cpu.a[7];
        cpu.a[7] = cpu.other_sp;
        cpu.other_sp = sp;
        cpu.s = 1;
    }
    // The 68000 short frame: status register at SP, program counter at SP+2.
    cpu.a[7] -= 4;
    mem_write32(cpu.a[7], get_pc());
    cpu.a[7] -= 2;
    mem_write16(cpu.a[7], cpu.sr);
    set_pc(mem_read32(cpu.vbr + 4 * static_cast<uint32_t>(vector)) & 0xFFFFFF);
    cpu.t = 0;
    cpu_events &= ~(EV_TRACE_NEXT | EV_TRACE);
}

/* Opcode word of an unimplemented instruction:
 *   15..12  line (0xA: line A, 0xF: line F)
 *   11..9   coprocessor id (001 raises the line F exception)
 *   8..0    for the other line F words: 0x017 takes one further word
 */
namespace {
constexpr uint32_t op_line(uint16_t op) { return op >> 12; }
constexpr uint32_t op_coprocessor(uint16_t op) { return op >> 9 & 7; }
constexpr uint32_t op_low9(uint16_t op) { return op & 0x1FF; }
}  // namespace

void op_illegal(uint16_t opcode) {
    cpu.pc_ptr -= 2;
    if (op_line(opcode) == 0xA) {
        cpu_exception(10);
    } else if (op_line(opcode) != 0xF) {
        cpu_exception(4);
    } else if (op_coprocessor(opcode) == 1) {
        cpu_exception(11);
    } else {
        // Other line F words run as no-operations; the 0x017 forms carry one
        // operand word. The opcode was fetched below the fetch limit, so the
        // skipped word lies in the same host buffer.
        cpu.pc_ptr += 2;
        if (op_low9(opcode) == 0x017) cpu.pc_ptr += 2;
    }
}

void cpu_reset() {
    cpu.a[7] = mem_read32(0);
    uint32_t pc = 0;
    bool found = false;
    if (rom_size > 0x100000) {
        // The 2 MB images start through a marker long instead of the vector.
        for (uint32_t a = 0x12000; a < rom_size; a += 4) {
            if (mem_read32(a) == 0xCCCCCCCC) {
                pc = mem_read32(a + 8);
                found = true;
                break;
            }
        }
    }
    if (!found) pc = mem_read32(4);
    set_pc(pc & 0xFFFFFF);
    cpu.s = 1;
    cpu.vbr = 0;
    cpu_events = 0;
    cpu.mask = 7;
    cpu.stopped = 0;
    cpu.t = 0;
    cpu.dfc = cpu.sfc = 0;
}

namespace {

inline void tick() {
    if (tick_counter >= tick_period) {
        hw_tick();
        tick_counter = 0;
    } else {
        ++tick_counter;
    }
}

void accept_irq(int32_t level) {
    cpu_exception(24 + level);
    cpu_events |= EV_IRQ_NEXT;
    cpu.mask = level;
    cpu.stopped = 0;
}

// Steps 5-10 of a pass, behind the cpu_events test. Returns true when the
// wait hook ended a STOP wait (the processor stays stopped).
bool service_events() {
    if (cpu_events & EV_ADDRESS_ERROR) {
        cpu_exception(3);
        // Also drops an address error raised while writing that frame.
        cpu_events &= ~EV_ADDRESS_ERROR;
    }
    if (cpu_events & EV_TRACE) cpu_exception(9);
    while (cpu_events & EV_STOPPED) {
        if (cpu_wait_hook && cpu_wait_hook()) return true;
        tick();
        if (!(cpu_events & (EV_IRQ_NEXT | EV_IRQ_NOW))) continue;
        int32_t level = take_irq_level();
        cpu_events &= ~(EV_IRQ_NEXT | EV_IRQ_NOW);
        if (level == -1 || level <= cpu.mask) continue;
        accept_irq(level);
        cpu_events &= ~EV_STOPPED;
    }
    if (cpu_events & EV_TRACE_NEXT) cpu_events = (cpu_events & ~EV_TRACE_NEXT) | EV_TRACE;
    if (cpu_events & EV_IRQ_NOW) {
        int32_t level = take_irq_level();
        cpu_events &= ~(EV_IRQ_NEXT | EV_IRQ_NOW);
        // A level at or below the mask is dropped; the hardware raises it again.
        if (level != -1 && level > cpu.mask) accept_irq(level);
    }
    if (cpu_events & EV_IRQ_NEXT) cpu_events = (cpu_events & ~EV_IRQ_NEXT) | EV_IRQ_NOW;
    return false;
}

// One instruction: re-map when pc_ptr has passed the fetch limit, fetch
// the opcode through pc_ptr, dispatch.
[[gnu::always_inline]] inline void fetch_and_dispatch() {
    if (cpu.pc_ptr > cpu_fetch_limit) [[unlikely]]
        set_pc(get_pc() & 0xFFFFFF);
    const uint8_t* p = cpu.pc_ptr;
    const uint16_t opcode = static_cast<uint16_t>(p[0] << 8 | p[1]);
    cpu.pc_ptr = p + 2;
    dispatch_table[opcode](opcode);
}

inline void execute_one() {
    fetch_and_dispatch();
    tick();
}

}  // namespace

void cpu_step() {
    // A STOP wait that the hook ended resumes where it was, without
    // executing an instruction.
    if (cpu_events & EV_STOPPED) {
        service_events();
        return;
    }
    execute_one();
    if (cpu_events) service_events();
}

// Kept out of line even under link-time optimisation, so that profiles can
// measure the run loop on its own.
//
// The loop keeps the tick count and period in locals: no handler reads or
// changes them, so they live in registers instead of being loaded and stored
// around every handler call. The count is held as the passes left before
// the next tick (period - tick_counter), so the per-pass compare is the
// decrement itself. tick_counter is brought up to date before anything that
// may look at it (the hardware tick and the event path, whose STOP wait
// ticks on its own) and taken back afterwards.
[[gnu::noinline]] void cpu_run() {
    if ((cpu_events & EV_STOPPED) && service_events()) return;
    int32_t period = tick_period;
    int32_t remaining = period - tick_counter;
    for (;;) {
        fetch_and_dispatch();
        // tick_counter >= tick_period before this pass's increment.
        if (--remaining < 0) [[unlikely]] {
            tick_counter = period;
            hw_tick();
            tick_counter = 0;
            period = remaining = tick_period;
        }
        if (cpu_events) [[unlikely]] {
            tick_counter = period - remaining;
            const bool ended = service_events();
            period = tick_period;
            remaining = period - tick_counter;
            if (ended) return;
        }
    }
}
