// Processor state, the packed and split status register, and the program
// counter held as a host pointer.
#include <bit>
#include <cstring>

#include "cpu/cpu.h"
#include "hw/memory.h"
#include "hw/tick.h"

static_assert(std::endian::native == std::endian::little,
              "ConditionFlags is packed as one little-endian word");

CpuBlock cpu_block;
uint32_t cpu_events;
// The hardware tick comes after every 641st instruction.
static constexpr int32_t START_TICK_PERIOD = 640;
int32_t tick_counter;
int32_t tick_period = START_TICK_PERIOD;
bool (*cpu_wait_hook)();
uint64_t cpu_wait_passes;
bool cpu_plain_path;

const uint8_t* cpu_fetch_limit;
const uint8_t* cpu_fetch_first;
const uint8_t* cpu_fetch_end;
// The host buffer the fetch window was taken from: a jump to another
// address in the same buffer that lands inside the branch window needs no
// new window.
const uint8_t* cpu_window_start;
const uint8_t* cpu_window_end;

// The next instruction's bytes when it would run past the end of its host
// buffer; each byte is mapped on its own, exactly as data reads map them.
alignas(4) static uint8_t fetch_scratch[MAX_INSTRUCTION_BYTES];

void cpu_state_reset() {
    cpu = CpuState{};
    cc = FlagState{};
    cpu_events = 0;
    pending_irq_level = -1;
    tick_counter = 0;
    tick_period = START_TICK_PERIOD;
    cpu_wait_hook = nullptr;
    cpu_wait_passes = 0;
    cpu_plain_path = false;
    cpu_fault_hook = nullptr;
    cpu_fetch_start = cpu_fetch_limit = nullptr;
    cpu_fetch_first = cpu_fetch_end = nullptr;
    cpu_fetch_span = 0;
    cpu_window_start = cpu_window_end = nullptr;
    cpu_budget = cpu_budget_banked = 0;
    cpu_branch_out = false;
    std::memset(fetch_scratch, 0, sizeof fetch_scratch);
}

/* Status register:
 *   15  14  13  12  11  10 9 8   7 6 5   4   3   2   1   0
 *   T   -   S   -   -   mask     - - -   X   N   Z   V   C
 */
namespace {
constexpr uint32_t sr_t(uint32_t sr) { return sr >> 15 & 1; }
constexpr uint32_t sr_s(uint32_t sr) { return sr >> 13 & 1; }
constexpr uint32_t sr_mask(uint32_t sr) { return sr >> 8 & 7; }
constexpr uint32_t sr_x(uint32_t sr) { return sr >> 4 & 1; }
constexpr uint32_t sr_n(uint32_t sr) { return sr >> 3 & 1; }
constexpr uint32_t sr_z(uint32_t sr) { return sr >> 2 & 1; }
constexpr uint32_t sr_v(uint32_t sr) { return sr >> 1 & 1; }
constexpr uint32_t sr_c(uint32_t sr) { return sr & 1; }
}  // namespace

void make_sr() {
    const ConditionFlags f = read_cond_flags();
    cpu.sr = static_cast<uint16_t>(f.c | f.v << 1 | f.z << 2 | f.n << 3 | cpu.x << 4 | cpu.mask << 8 |
                                   cpu.s << 13 | cpu.t << 15);
}

void apply_sr() {
    const uint32_t sr = cpu.sr;
    const uint8_t s = static_cast<uint8_t>(sr_s(sr));
    if (s != cpu.s) {
        uint32_t sp = cpu.a[7];
        cpu.a[7] = cpu.other_sp;
        cpu.other_sp = sp;
    }
    cpu.t = static_cast<uint8_t>(sr_t(sr));
    cpu.s = s;
    cpu.mask = static_cast<int32_t>(sr_mask(sr));
    cpu.x = static_cast<uint8_t>(sr_x(sr));
    ConditionFlags f{};
    f.n = static_cast<uint8_t>(sr_n(sr));
    f.z = static_cast<uint8_t>(sr_z(sr));
    f.v = static_cast<uint8_t>(sr_v(sr));
    f.c = static_cast<uint8_t>(sr_c(sr));
    write_cond_flags(f);
    // A link interrupt dropped while the mask was higher is raised again
    // once the mask lets level 4 through.
    if (cpu.mask <= 3) hw_link_recheck();
    cpu_signal(EV_IRQ_NEXT);
    if (cpu.t)
        cpu_events |= EV_TRACE_NEXT;
    else
        cpu_events &= ~(EV_TRACE_NEXT | EV_TRACE);
}

uint32_t get_pc() { return get_pc(cpu); }

void set_pc(uint32_t address) {
    const HostWindow w = mem_host_window(address);
    cpu.pc_base = address;
    if (w.start == cpu_window_start && w.end == cpu_window_end && in_branch_window(w.ptr)) [[likely]] {
        cpu.pc_ptr = cpu.pc_base_ptr = w.ptr;
        return;
    }
    cpu_window_start = w.start;
    cpu_window_end = w.end;
    const bool odd = cpu_even_code && (reinterpret_cast<uintptr_t>(w.ptr) & 1);
    if (w.end - w.ptr >= MAX_INSTRUCTION_BYTES && !odd) {
        cpu.pc_ptr = cpu.pc_base_ptr = w.ptr;
        cpu_fetch_first = w.start;
        cpu_fetch_end = w.end - MAX_INSTRUCTION_BYTES;
        if (w.end - w.start > FETCH_GUARD_BYTES) {
            // Where code is kept even the window starts at an even byte.
            cpu_fetch_start = w.start + (cpu_even_code ? reinterpret_cast<uintptr_t>(w.start) & 1 : 0);
            cpu_fetch_limit = w.end - FETCH_GUARD_BYTES;
        } else {
            // A buffer shorter than the guard (the register file) gets an
            // empty branch window: every branch there goes through set_pc.
            cpu_fetch_start = cpu_fetch_limit = nullptr;
        }
        cpu_fetch_span = static_cast<uintptr_t>(cpu_fetch_limit - cpu_fetch_start) >> (cpu_even_code ? 1 : 0);
        // Close to the end the run loop must look again before the budget
        // it granted elsewhere could carry straight-line code past it.
        if (!in_branch_window(w.ptr)) cpu_end_budget();
        return;
    }
    for (int i = 0; i < MAX_INSTRUCTION_BYTES; ++i)
        fetch_scratch[i] = *mem_host_ptr(address + static_cast<uint32_t>(i));
    // One instruction runs from the copy; the next fetch is past the limit
    // and maps the program counter again.
    cpu.pc_ptr = cpu.pc_base_ptr = fetch_scratch;
    cpu_fetch_first = cpu_fetch_end = fetch_scratch;
    cpu_fetch_start = cpu_fetch_limit = nullptr;  // an empty branch window
    cpu_fetch_span = 0;
    cpu_end_budget();
}
