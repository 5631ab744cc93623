// Status-register instructions (ORI/ANDI/EORI to CCR and SR, MOVE to and
// from SR, MOVE to CCR, MOVE USP), TRAP, TRAPV, LINK, UNLK, RESET, NOP,
// STOP, RTE and the one-word 0x4E74.
#include <type_traits>

#include "cpu/handlers/ops.h"

namespace m68k {
namespace {

struct And { static uint32_t apply(uint32_t sr, uint32_t v) { return sr & v; } };
struct Or { static uint32_t apply(uint32_t sr, uint32_t v) { return sr | v; } };
struct Eor { static uint32_t apply(uint32_t sr, uint32_t v) { return sr ^ v; } };

// Byte size: the CCR form, which combines the extension word's low byte
// with bits 0-7 (AND keeps the upper byte). Word size: the privileged SR
// form on the whole register.
template <class Op, int S> inline void sr_immediate(CpuBlock& cpu) {
    if constexpr (S == W) {
        if (privilege_violation(cpu)) return;
        const uint16_t v = fetch16(cpu);
        make_sr();
        cpu.sr = static_cast<uint16_t>(Op::apply(cpu.sr, v));
    } else {
        uint32_t v = fetch16(cpu) & 0xFF;
        if constexpr (std::is_same_v<Op, And>) v |= 0xFF00;
        make_sr();
        cpu.sr = static_cast<uint16_t>(Op::apply(cpu.sr, v));
    }
    apply_sr();
}

HANDLER(op_orsr) { sr_immediate<Or, S>(cpu); }
HANDLER(op_andsr) { sr_immediate<And, S>(cpu); }
HANDLER(op_eorsr) { sr_immediate<Eor, S>(cpu); }

// MOVE from SR: allowed in user mode; the destination is not read.
HANDLER(op_mvsr2) {
    const Ea<W, SM, SP> dst(cpu, op);
    make_sr();
    dst.write(cpu.sr);
}

// MOVE to CCR (byte) and to SR (word) both read a word operand.
HANDLER(op_mv2sr) {
    if constexpr (S == W) {
        if (privilege_violation(cpu)) return;
        const Ea<W, SM, SP> src(cpu, op);
        cpu.sr = static_cast<uint16_t>(src.read());
    } else {
        const Ea<W, SM, SP> src(cpu, op);
        const uint32_t v = src.read();
        make_sr();
        cpu.sr = static_cast<uint16_t>((cpu.sr & 0xFF00) | (v & 0xFF));
    }
    apply_sr();
}

HANDLER(op_mvr2usp) {
    if (privilege_violation(cpu)) return;
    cpu.other_sp = cpu.a[reg_at<SP>(op)];
}

HANDLER(op_mvusp2r) {
    if (privilege_violation(cpu)) return;
    cpu.a[reg_at<SP>(op)] = cpu.other_sp;
}

HANDLER(op_trap) { cpu_exception(32 + static_cast<int>(opcode_trap(op))); }

HANDLER(op_trapv) {
    if (cpu.flags.v) cpu_exception(7);
}

HANDLER(op_link) {
    const int32_t disp = static_cast<int16_t>(fetch16(cpu));
    const uint32_t r = reg_at<SP>(op);
    cpu.a[7] -= 4;
    cpu_write32(cpu.fast, cpu.a[7], cpu.a[r]);
    cpu.a[r] = cpu.a[7];
    cpu.a[7] += static_cast<uint32_t>(disp);
}

// UNLK A7: the loaded value wins over the increment.
HANDLER(op_unlk) {
    const uint32_t r = reg_at<SP>(op);
    const uint32_t frame = cpu.a[r];
    const uint32_t v = cpu_read32(cpu.fast, frame);
    cpu.a[7] = frame + 4;
    cpu.a[r] = v;
}

// RESET resets no peripheral here; it only checks the privilege.
HANDLER(op_reset) { privilege_violation(cpu); }

HANDLER(op_nop) {}

// STOP: the run loop executes nothing until an interrupt above the new
// mask is accepted.
HANDLER(op_stop) {
    if (privilege_violation(cpu)) return;
    cpu.sr = fetch16(cpu);
    apply_sr();
    cpu.stopped = 1;
    cpu_signal(cpu, EV_STOPPED);
}

HANDLER(op_rte) {
    if (privilege_violation(cpu)) return;
    const uint16_t sr = pop16(cpu);
    const uint32_t pc = pop32(cpu);
    jump_to(cpu, pc);
    cpu.sr = sr;
    apply_sr();
}

// 0x4E74 decodes as RTD, which the MC68000 lacks; it consumes only its
// opcode word, so the word after it runs as the next instruction.
HANDLER(op_rtd) {}

}  // namespace
}  // namespace m68k

using namespace m68k;

#define H_ORSR(op, ...) HANDLER_ENTRY(op_orsr, op, __VA_ARGS__)
#define H_ANDSR(op, ...) HANDLER_ENTRY(op_andsr, op, __VA_ARGS__)
#define H_EORSR(op, ...) HANDLER_ENTRY(op_eorsr, op, __VA_ARGS__)
#define H_MVSR2(op, ...) HANDLER_ENTRY(op_mvsr2, op, __VA_ARGS__)
#define H_MV2SR(op, ...) HANDLER_ENTRY(op_mv2sr, op, __VA_ARGS__)
#define H_MVR2USP(op, ...) HANDLER_ENTRY(op_mvr2usp, op, __VA_ARGS__)
#define H_MVUSP2R(op, ...) HANDLER_ENTRY(op_mvusp2r, op, __VA_ARGS__)
#define H_TRAP(op, ...) HANDLER_ENTRY(op_trap, op, __VA_ARGS__)
#define H_TRAPV(op, ...) HANDLER_ENTRY(op_trapv, op, __VA_ARGS__)
#define H_LINK(op, ...) HANDLER_ENTRY(op_link, op, __VA_ARGS__)
#define H_UNLK(op, ...) HANDLER_ENTRY(op_unlk, op, __VA_ARGS__)
#define H_RESET(op, ...) HANDLER_ENTRY(op_reset, op, __VA_ARGS__)
#define H_NOP(op, ...) HANDLER_ENTRY(op_nop, op, __VA_ARGS__)
#define H_STOP(op, ...) HANDLER_ENTRY(op_stop, op, __VA_ARGS__)
#define H_RTE(op, ...) HANDLER_ENTRY(op_rte, op, __VA_ARGS__)
#define H_RTD(op, ...) HANDLER_ENTRY(op_rtd, op, __VA_ARGS__)

extern const HandlerEntry system_handlers[] = {
#include "cpu/handlers_system.inc"
    {nullptr, 0}};
