// Bcc (BRA included), BSR, DBcc, JMP, JSR, RTS and RTR.
#include "cpu/handlers/ops.h"

namespace m68k {
namespace {

// Bcc.B: displacement byte in the opcode, counted from past the opcode word;
// read as the opcode's second byte on its own, a signed byte load where the
// whole word would have to be loaded and put in order first.
// Bcc.W: displacement word, counted from the displacement word itself.
BRANCH_HANDLER(op_bcc) {
    if constexpr (SM == ImmQ) {
        if (condition<CC>(cpu)) {
            const uint8_t* target = branch_target(cpu, next, static_cast<int8_t>(next[-1]), budget);
            go_on<1>(cpu, target, budget);
        } else {
            go_on<0>(cpu, next, budget);
        }
    } else {
        if (condition<CC>(cpu)) {
            const uint8_t* target = branch_target(cpu, next, mem_detail::load16_signed(next), budget);
            go_on<1>(cpu, target, budget);
        } else {
            go_on<0>(cpu, next + 2, budget);
        }
    }
}

HANDLER(op_bsr) {
    if constexpr (SM == ImmQ) {
        push32(cpu, get_pc(cpu));
        branch_from(cpu, cpu.pc_ptr, opcode_byte(op));
    } else {
        const uint8_t* base = cpu.pc_ptr;
        const int32_t disp = static_cast<int16_t>(fetch16(cpu));
        push32(cpu, get_pc(cpu));
        branch_from(cpu, base, disp);
    }
}

// DBcc: unless the condition holds, decrement the low word of Dn and branch
// while it was not 0 before the decrement.
BRANCH_HANDLER(op_dbcc) {
    if (!condition<CC>(cpu)) {
        uint32_t& d = cpu.d[reg_at<SP>(op)];
        const uint32_t count = d & 0xFFFF;
        write_low<W>(d, count - 1);
        if (count != 0) {
            const uint8_t* target = branch_target(cpu, next, mem_detail::load16_signed(next), budget);
            go_on<1>(cpu, target, budget);
            return;
        }
    }
    go_on<0>(cpu, next + 2, budget);
}

// JMP and JSR also take (An)+ and -(An), which move An by 4.
HANDLER(op_jmp) {
    const Ea<L, SM, SP> target(cpu, op);
    jump_to(cpu, target.addr);
}

// JSR computes the target with the registers as they were, then pushes the
// address after all extension words.
HANDLER(op_jsr) {
    const Ea<L, SM, SP> target(cpu, op);
    push32(cpu, get_pc(cpu));
    jump_to(cpu, target.addr);
}

HANDLER(op_rts) { jump_to(cpu, pop32(cpu)); }

// RTR: the popped word replaces only the condition codes.
HANDLER(op_rtr) {
    make_sr();
    const uint16_t ccr = pop16(cpu);
    cpu.sr = static_cast<uint16_t>((cpu.sr & 0xFF00) | (ccr & 0xFF));
    jump_to(cpu, pop32(cpu));
    apply_sr();
}

}  // namespace
}  // namespace m68k

using namespace m68k;

#define H_Bcc(op, ...) HANDLER_ENTRY(op_bcc, op, __VA_ARGS__)
#define H_BSR(op, ...) HANDLER_ENTRY(op_bsr, op, __VA_ARGS__)
#define H_DBcc(op, ...) HANDLER_ENTRY(op_dbcc, op, __VA_ARGS__)
#define H_JMP(op, ...) HANDLER_ENTRY(op_jmp, op, __VA_ARGS__)
#define H_JSR(op, ...) HANDLER_ENTRY(op_jsr, op, __VA_ARGS__)
#define H_RTS(op, ...) HANDLER_ENTRY(op_rts, op, __VA_ARGS__)
#define H_RTR(op, ...) HANDLER_ENTRY(op_rtr, op, __VA_ARGS__)

// DBRA, the loop counter of compiled code, and JSR (An), its calls through
// pointers.
extern const FastPath branch_fast_paths[] = {
    FAST_PATH(op_dbcc, true, false, 2, Dreg, 0, Imm1, -1, 1)
    FAST_PATH(op_jsr, true, false, 3, Aind, 0, NoMode, -1, 0)
    {}};

extern const HandlerEntry branch_handlers[] = {
#include "cpu/handlers_branch.inc"
    {nullptr, 0}};
