// libFuzzer target: the processor core on the calculator's memory map, from
// a register state and memory contents taken from the input, for a bounded
// number of run-loop passes. Faults show up through the sanitizers; a hang
// beyond the bound would show up as a libFuzzer timeout.
//
// Input layout (big-endian):
//   0..67   D0-D7, A0-A7, the inactive stack pointer
//   68..69  status register
//   70..72  program counter (24 bits)
//   73      tick period (0..255 instructions between hardware ticks)
//   74      pending interrupt level: value % 9 - 1 (-1 none)
//   75..    payload, repeated over all of RAM and all of ROM
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "cpu/cpu.h"
#include "hw/io.h"
#include "hw/machine.h"
#include "hw/memory.h"
#include "hw/tick.h"

namespace {

constexpr size_t HEADER = 75;
constexpr int RAM_KB = 256;
constexpr uint32_t ROM_BYTES = 1u << 20;
// Run-loop passes per input, STOP-wait passes included.
constexpr int MAX_PASSES = 4000;

int passes_left;

uint32_t be32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// The STOP wait asks on every pass whether to stop waiting; the bound counts
// those passes like instructions.
bool wait_budget_spent() { return --passes_left <= 0; }

// The per-frame work of the tick (pad polling, LCD drawing, pacing) needs
// the front end; the fuzzer runs the tick's timer and interrupts alone.
int no_input() { return 0; }
void no_lcd() {}
bool no_fast_forward() { return true; }

void tile(uint8_t* dst, size_t size, const uint8_t* src, size_t n) {
    if (n == 0) {
        std::memset(dst, 0, size);
        return;
    }
    for (size_t off = 0; off < size; off += n) std::memcpy(dst + off, src, off + n <= size ? n : size - off);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!mem_init(RAM_KB, ROM_BYTES)) __builtin_trap();
    cpu_init();
    hw_frame_hooks = {no_input, no_lcd, no_fast_forward};
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < HEADER) return -1;
    const uint8_t* payload = data + HEADER;
    size_t payload_size = size - HEADER;
    // Every input starts on the machine as at start-up.
    machine_reset();
    hw_set_pacing(false);
    cpu_wait_hook = wait_budget_spent;
    tile(ram, ram_size, payload, payload_size);
    tile(rom, rom_size, payload, payload_size);

    for (int i = 0; i < 8; i++) cpu.d[i] = be32(data + 4 * i);
    for (int i = 0; i < 8; i++) cpu.a[i] = be32(data + 32 + 4 * i);
    cpu.other_sp = be32(data + 64);
    cpu.sr = static_cast<uint16_t>(data[68] << 8 | data[69]);
    cpu.s = cpu.sr >> 13 & 1;
    apply_sr();
    set_pc(static_cast<uint32_t>(data[70]) << 16 | static_cast<uint32_t>(data[71]) << 8 | data[72]);
    tick_period = data[73];
    pending_irq_level = data[74] % 9 - 1;
    if (pending_irq_level >= 0) cpu_events |= EV_IRQ_NEXT;

    passes_left = MAX_PASSES;
    while (passes_left-- > 0) cpu_step();
    return 0;
}
