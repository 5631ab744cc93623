// The run loop, exception entry, interrupt acceptance, illegal opcodes and
// the processor reset.
#include "cpu/cpu.h"
#include "hw/memory.h"
#include "hw/tick.h"

int32_t pending_irq_level = -1;
void (*cpu_fault_hook)(int vector);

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
    if (cpu_fault_hook) [[unlikely]] cpu_fault_hook(vector);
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

static void illegal_opcode(uint16_t opcode) {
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

void op_illegal(const uint8_t* next, int32_t budget, CpuHandle handle) {
    CpuBlock& block = block_of(handle);
    block.pc_ptr = next;
    block.budget = budget;
    illegal_opcode(opcode_word(cpu_load_raw_opcode(next - 2)));
    cpu_run_next(block);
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
    // A front end's request to end the run is not the processor's to drop.
    cpu_events &= EV_RUN_END;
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

// A run-end request, taken: the run loop returns.
inline bool take_run_end() {
    cpu_events &= ~EV_RUN_END;
    return true;
}

// Steps 9 and 10: the interrupt check, and a request raised during this
// pass moved on to the next one.
[[gnu::always_inline]] inline void irq_steps() {
    if (cpu_events & EV_IRQ_NOW) {
        int32_t level = take_irq_level();
        cpu_events &= ~(EV_IRQ_NEXT | EV_IRQ_NOW);
        // A level at or below the mask is dropped; the hardware raises it again.
        if (level != -1 && level > cpu.mask) accept_irq(level);
    }
    if (cpu_events & EV_IRQ_NEXT) cpu_events = (cpu_events & ~EV_IRQ_NEXT) | EV_IRQ_NOW;
}

// Every event but the interrupt requests: most passes that service events
// have only a request from the hardware on its way, and test nothing else.
constexpr uint32_t EV_NOT_IRQ = EV_ADDRESS_ERROR | EV_TRACE | EV_STOPPED | EV_TRACE_NEXT | EV_RUN_END;

// Steps 5-10 in full, and the run-end request after them.
[[gnu::noinline]] bool service_all_events() {
    if (cpu_events & EV_ADDRESS_ERROR) {
        cpu_exception(3);
        // Also drops an address error raised while writing that frame.
        cpu_events &= ~EV_ADDRESS_ERROR;
    }
    if (cpu_events & EV_TRACE) cpu_exception(9);
    while (cpu_events & EV_STOPPED) {
        if (cpu_events & EV_RUN_END) return take_run_end();
        if (cpu_wait_hook && cpu_wait_hook()) return true;
        // With no request pending, nothing but the tick can raise one, so
        // the passes before the tick's own would each only count: they are
        // counted at once and this pass becomes the tick's.
        if (!(cpu_events & (EV_IRQ_NEXT | EV_IRQ_NOW)) && !cpu_plain_path && tick_counter < tick_period) {
            cpu_wait_passes += static_cast<uint32_t>(tick_period - tick_counter);
            tick_counter = tick_period;
        }
        tick();
        ++cpu_wait_passes;
        if (!(cpu_events & (EV_IRQ_NEXT | EV_IRQ_NOW))) continue;
        int32_t level = take_irq_level();
        cpu_events &= ~(EV_IRQ_NEXT | EV_IRQ_NOW);
        if (level == -1 || level <= cpu.mask) continue;
        accept_irq(level);
        cpu_events &= ~EV_STOPPED;
    }
    if (cpu_events & EV_TRACE_NEXT) cpu_events = (cpu_events & ~EV_TRACE_NEXT) | EV_TRACE;
    irq_steps();
    if (cpu_events & EV_RUN_END) return take_run_end();
    return false;
}

// Steps 5-10 of a pass, behind the cpu_events test, and the run-end
// request after them. Returns true when the run is to end: at the end of
// the pass, or at the start of a STOP-wait pass (the processor stays
// stopped), where the wait hook may end it too.
inline bool service_events() {
    if (cpu_events & EV_NOT_IRQ) [[unlikely]] return service_all_events();
    irq_steps();
    return false;
}

// Maps the program counter again once pc_ptr has passed the last position
// from which a whole instruction can be read in its buffer, or a branch has
// taken it out of the buffer.
inline void check_fetch() {
    const uintptr_t at = reinterpret_cast<uintptr_t>(cpu.pc_ptr) - reinterpret_cast<uintptr_t>(cpu_fetch_first);
    if (at > static_cast<uintptr_t>(cpu_fetch_end - cpu_fetch_first)) [[unlikely]]
        set_pc(get_pc() & 0xFFFFFF);
}

// After a branch out of its window: the target address through set_pc,
// reduced to 24 bits as every jump is.
inline void finish_branch_out() {
    if (cpu_branch_out) [[unlikely]] {
        cpu_branch_out = false;
        set_pc(get_pc() & 0xFFFFFF);
    }
}

// One instruction: fetch the opcode through pc_ptr, dispatch.
[[gnu::always_inline]] inline void fetch_and_dispatch() {
    const uint8_t* p = cpu.pc_ptr;
    const uint32_t raw = cpu_load_raw_opcode(p);
    cpu_dispatch(cpu_block, raw, p + 2, cpu_budget);
}

// Grants the budget for the passes up to the next stop: at most `left`
// (the passes before the next tick), none while events are pending, and
// near the end of the fetch buffer only as many as fit before it.
void grant_budget(int32_t left) {
    check_fetch();
    int32_t b = left < MAX_BUDGET ? left : MAX_BUDGET;
    if (!in_branch_window(cpu.pc_ptr)) {
        const int32_t fit = static_cast<int32_t>((cpu_fetch_end - cpu.pc_ptr) / MAX_INSTRUCTION_BYTES);
        if (fit < b) b = fit;
    }
    if (cpu_events) b = 0;
    cpu_budget = b;
    cpu_budget_banked = left - b;
}

// The loop's way out of its fast path, when the budget has run out.
// Returns true when the run is to end (service_events).
[[gnu::noinline]] bool budget_spent() {
    // The passes before the tick, counted as tick_period - tick_counter and
    // taken after this pass's decrement: -1 means the tick is due now.
    int32_t left = cpu_budget + cpu_budget_banked;
    cpu_budget = cpu_budget_banked = 0;
    finish_branch_out();
    if (left < 0) {
        tick_counter = tick_period;
        hw_tick();
        tick_counter = 0;
        left = tick_period;
    }
    if (cpu_events) {
        tick_counter = tick_period - left;
        const bool ended = service_events();
        left = tick_period - tick_counter;
        if (ended) return true;
    }
    grant_budget(left);
    return false;
}

}  // namespace

void cpu_step() {
    // A STOP wait that a run end or the hook ended resumes where it was,
    // without executing an instruction.
    if (cpu_events & EV_STOPPED) {
        service_events();
        return;
    }
    check_fetch();
    // A budget of one pass: the handler does not go on to the next one.
    cpu_budget = cpu_budget_banked = 0;
    fetch_and_dispatch();
    cpu_budget = cpu_budget_banked = 0;
    finish_branch_out();
    tick();
    if (cpu_events) service_events();
}

/* The run loop.
 *
 * Per instruction the machine does the least it can: count down one value,
 * the budget, load the next opcode's two bytes through pc_ptr and jump to
 * its handler through raw_dispatch_table (dispatch_table indexed by the
 * bytes as loaded, so no byte swap comes first). The handlers do this
 * themselves at their end (cpu_run_next), so instructions run from handler
 * to handler and both pc_ptr and the budget reach each one in a register
 * (cpu_budget holds the budget only where a handler may end it, and where
 * the chain ends); the loop below only
 * starts such a chain and takes over when its budget is spent. Everything
 * else waits for that:
 *
 *   - the hardware tick: the budget never exceeds the passes left before
 *     the next tick, and the passes it did not cover are banked;
 *   - events: whatever raises a bit in cpu_events during a handler (status
 *     register writes, STOP, address errors, interrupt requests from the
 *     register file) goes through cpu_signal, which banks the rest of the
 *     budget and sets it to 0, so the chain stops after that instruction as
 *     if it had tested cpu_events itself; while events stay pending the
 *     budget is 0 and every pass stops;
 *   - the fetch bound: instructions are read straight from the host buffer
 *     without a limit test. A budget is at most MAX_BUDGET passes, and
 *     branches and set_pc make sure that either at least that many
 *     instructions' bytes follow pc_ptr inside its buffer or the budget is
 *     cut so the loop looks at pc_ptr again in time (see cpu.h).
 *
 * When the budget runs out, budget_spent finishes a branch out of its
 * window, ticks if the tick is due, services events in the order of
 * cpu_step, and grants the next budget. The observable order is that of
 * cpu_step: fetch and dispatch, the tick after every tick_period + 1
 * passes, then events.
 *
 * A run-end request is one more event: raised through cpu_signal, it ends
 * the budget like any other, and is taken after the pass's other events or
 * at the start of a STOP-wait pass. Then the loop returns with nothing
 * half done: the tick counter holds the passes since the last tick, a STOP
 * wait stays in cpu_events, and the next call grants its budget from there
 * as budget_spent would have.
 *
 * Kept out of line even under link-time optimisation, so that profiles can
 * measure the run loop on its own. */
[[gnu::noinline]] void cpu_run() {
    if (cpu_events & (EV_STOPPED | EV_RUN_END)) [[unlikely]] {
        // A request made before the run ends it before its first pass.
        if (cpu_events & EV_RUN_END) {
            take_run_end();
            return;
        }
        if (service_events()) return;
    }
    cpu_budget = cpu_budget_banked = 0;
    grant_budget(tick_period - tick_counter);
    for (;;) {
        // Runs instructions, handler to handler, until the budget is spent.
        fetch_and_dispatch();
        if (budget_spent()) {
            cpu_budget = cpu_budget_banked = 0;
            return;
        }
    }
}
