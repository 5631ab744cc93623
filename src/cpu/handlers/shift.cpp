// ASL, ASR, LSL, LSR, ROL, ROR, ROXL and ROXR: register forms with an
// immediate or register count, and the one-bit memory forms.
#include "cpu/handlers/ops.h"

namespace m68k {
namespace {

enum ShiftKind { ASL, ASR, LSL, LSR, ROL, ROR, ROXL, ROXR };

// The arithmetic and logical shifts in closed form, for counts 0-63, in
// 64-bit arithmetic so that counts beyond the operation size need no
// special case: C is the last bit shifted out (0 for a count of 0), X
// takes C unless the count is 0, and ASL's V reports whether the sign bit
// changed at any step, which is whether the count + 1 top bits (all bits,
// and the zeros shifted in, once the count reaches the size) were not all
// equal.
template <int K, int S> inline uint32_t shift_direct(CpuBlock& cpu, uint32_t v, uint32_t count) {
    constexpr int n = bits<S>;
    constexpr uint32_t mask = size_mask<S>;
    v &= mask;
    uint32_t r, c = 0, overflow = 0;
    if constexpr (K == LSL || K == ASL) {
        const uint64_t wide = uint64_t{v} << count;
        r = static_cast<uint32_t>(wide) & mask;
        c = static_cast<uint32_t>(wide >> n) & 1;
        if constexpr (K == ASL) {
            if (count >= n) {
                overflow = v != 0;
            } else {
                const uint32_t top = ((2u << count) - 1) << (n - 1 - count);
                overflow = (v & top) != 0 && (v & top) != top;
            }
        }
    } else if constexpr (K == LSR) {
        r = static_cast<uint32_t>(uint64_t{v} >> count);
        if (count) c = static_cast<uint32_t>(uint64_t{v} >> (count - 1)) & 1;
    } else {
        const int64_t sv = sext<S>(v);
        r = static_cast<uint32_t>(sv >> count) & mask;
        if (count) c = static_cast<uint32_t>(sv >> (count - 1)) & 1;
    }
    if (count) cpu.x = static_cast<uint8_t>(c);
    set_flags(cpu, r << top_shift<S>, overflow != 0, c);
    return r;
}

// Rotates v (at size S) by count, one bit per step, and sets the flags.
template <int K, int S> inline uint32_t rotate(CpuBlock& cpu, uint32_t v, uint32_t count) {
    constexpr uint32_t top = sign_bit<S>, mask = size_mask<S>;
    v &= mask;
    const uint32_t start = v;
    uint32_t c = 0, overflow = 0, x = cpu.x;
    for (uint32_t i = 0; i < count; ++i) {
        if constexpr (K == ASL || K == LSL || K == ROL || K == ROXL) {
            c = (v & top) != 0;
            v = (v << 1) & mask;
            if constexpr (K == ROL) v |= c;
            if constexpr (K == ROXL) v |= x, x = c;
            if constexpr (K == ASL) overflow |= (v ^ start) & top;
        } else {
            c = v & 1;
            if constexpr (K == ASR) v = v >> 1 | (v & top);
            else v >>= 1;
            if constexpr (K == ROR) v |= c ? top : 0;
            if constexpr (K == ROXR) v |= x ? top : 0, x = c;
        }
    }
    if constexpr (K == ROXL || K == ROXR) {
        cpu.x = static_cast<uint8_t>(x);
        c = x;  // with a count of 0 too: C = X
    } else if constexpr (K != ROL && K != ROR) {
        if (count) cpu.x = static_cast<uint8_t>(c);
    }
    set_flags(cpu, v << top_shift<S>, overflow != 0, c);
    return v;
}

template <int K, int S> inline uint32_t shift(CpuBlock& cpu, uint32_t v, uint32_t count) {
    if constexpr (K == ASL || K == ASR || K == LSL || K == LSR) return shift_direct<K, S>(cpu, v, count);
    else return rotate<K, S>(cpu, v, count);
}

// Register forms: the destination is a data register at bits 0-2; the count
// is the quick value or the low six bits of the count register.
template <int K, int S, int SM, int SP, int DM, int DP> inline void shift_reg(uint16_t op, CpuBlock& cpu) {
    uint32_t count;
    if constexpr (SM == ImmQ) count = opcode_quick(op);
    else count = cpu.d[reg_at<SP>(op)] & 63;
    const Ea<S, DM, DP> dst(cpu, op);
    dst.write(shift<K, S>(cpu, dst.read(), count));
}

// Memory forms: one word shifted by one bit.
template <int K, int SM, int SP> inline void shift_mem(uint16_t op, CpuBlock& cpu) {
    const Ea<W, SM, SP> e(cpu, op);
    e.write(shift<K, W>(cpu, e.read(), 1));
}

HANDLER(op_asl) { shift_reg<ASL, S, SM, SP, DM, DP>(op, cpu); }
HANDLER(op_asr) { shift_reg<ASR, S, SM, SP, DM, DP>(op, cpu); }
HANDLER(op_lsl) { shift_reg<LSL, S, SM, SP, DM, DP>(op, cpu); }
HANDLER(op_lsr) { shift_reg<LSR, S, SM, SP, DM, DP>(op, cpu); }
HANDLER(op_rol) { shift_reg<ROL, S, SM, SP, DM, DP>(op, cpu); }
HANDLER(op_ror) { shift_reg<ROR, S, SM, SP, DM, DP>(op, cpu); }
HANDLER(op_roxl) { shift_reg<ROXL, S, SM, SP, DM, DP>(op, cpu); }
HANDLER(op_roxr) { shift_reg<ROXR, S, SM, SP, DM, DP>(op, cpu); }
HANDLER(op_aslw) { shift_mem<ASL, SM, SP>(op, cpu); }
HANDLER(op_asrw) { shift_mem<ASR, SM, SP>(op, cpu); }
HANDLER(op_lslw) { shift_mem<LSL, SM, SP>(op, cpu); }
HANDLER(op_lsrw) { shift_mem<LSR, SM, SP>(op, cpu); }
HANDLER(op_rolw) { shift_mem<ROL, SM, SP>(op, cpu); }
HANDLER(op_rorw) { shift_mem<ROR, SM, SP>(op, cpu); }
HANDLER(op_roxlw) { shift_mem<ROXL, SM, SP>(op, cpu); }
HANDLER(op_roxrw) { shift_mem<ROXR, SM, SP>(op, cpu); }

}  // namespace
}  // namespace m68k

using namespace m68k;

#define H_ASL(op, ...) REGS_ENTRY(op_asl, op, __VA_ARGS__)
#define H_ASR(op, ...) REGS_ENTRY(op_asr, op, __VA_ARGS__)
#define H_LSL(op, ...) REGS_ENTRY(op_lsl, op, __VA_ARGS__)
#define H_LSR(op, ...) REGS_ENTRY(op_lsr, op, __VA_ARGS__)
#define H_ROL(op, ...) REGS_ENTRY(op_rol, op, __VA_ARGS__)
#define H_ROR(op, ...) REGS_ENTRY(op_ror, op, __VA_ARGS__)
#define H_ROXL(op, ...) REGS_ENTRY(op_roxl, op, __VA_ARGS__)
#define H_ROXR(op, ...) REGS_ENTRY(op_roxr, op, __VA_ARGS__)
#define H_ASLW(op, ...) HANDLER_ENTRY(op_aslw, op, __VA_ARGS__)
#define H_ASRW(op, ...) HANDLER_ENTRY(op_asrw, op, __VA_ARGS__)
#define H_LSLW(op, ...) HANDLER_ENTRY(op_lslw, op, __VA_ARGS__)
#define H_LSRW(op, ...) HANDLER_ENTRY(op_lsrw, op, __VA_ARGS__)
#define H_ROLW(op, ...) HANDLER_ENTRY(op_rolw, op, __VA_ARGS__)
#define H_RORW(op, ...) HANDLER_ENTRY(op_rorw, op, __VA_ARGS__)
#define H_ROXLW(op, ...) HANDLER_ENTRY(op_roxlw, op, __VA_ARGS__)
#define H_ROXRW(op, ...) HANDLER_ENTRY(op_roxrw, op, __VA_ARGS__)

extern const FastPath shift_fast_paths[] = {
    FAST_PATH_REGS(op_lsr, false, true, 3, ImmQ, 9, Dreg, 0, 0)
    {}};

extern const HandlerEntry shift_handlers[] = {
#include "cpu/handlers_shift.inc"
    {nullptr, 0}};
