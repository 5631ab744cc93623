// BTST, BCHG, BCLR and BSET with a static (extension word) or dynamic (data
// register) bit number.
#include "cpu/handlers/ops.h"

namespace m68k {
namespace {

enum BitKind { TST, CHG, CLR, SET };

// Bit numbers are taken modulo 32 on a data register (long) and modulo 8 on
// memory (byte); Z reports the bit before the change.
template <int K, int S, int SM, int SP, int DM, int DP> inline void bit_op(uint16_t op, CpuBlock& cpu) {
    const Ea<W, SM, SP> number(cpu, op);
    const uint32_t bit = 1u << (number.read() & (S == L ? 31 : 7));
    const Ea<S, DM, DP> dst(cpu, op);
    const uint32_t v = dst.read();
    cc_set_nz(cpu.flags, cc_n(cpu.flags), (v & bit) == 0);  // Z = the bit was 0
    if constexpr (K == CHG) dst.write(v ^ bit);
    else if constexpr (K == CLR) dst.write(v & ~bit);
    else if constexpr (K == SET) dst.write(v | bit);
}

HANDLER(op_btst) { bit_op<TST, S, SM, SP, DM, DP>(op, cpu); }
HANDLER(op_bchg) { bit_op<CHG, S, SM, SP, DM, DP>(op, cpu); }
HANDLER(op_bclr) { bit_op<CLR, S, SM, SP, DM, DP>(op, cpu); }
HANDLER(op_bset) { bit_op<SET, S, SM, SP, DM, DP>(op, cpu); }

}  // namespace
}  // namespace m68k

using namespace m68k;

#define H_BTST(op, ...) REGS_ENTRY(op_btst, op, __VA_ARGS__)
#define H_BCHG(op, ...) REGS_ENTRY(op_bchg, op, __VA_ARGS__)
#define H_BCLR(op, ...) REGS_ENTRY(op_bclr, op, __VA_ARGS__)
#define H_BSET(op, ...) REGS_ENTRY(op_bset, op, __VA_ARGS__)

extern const HandlerEntry bit_handlers[] = {
#include "cpu/handlers_bit.inc"
    {nullptr, 0}};
