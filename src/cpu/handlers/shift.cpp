// ASL, ASR, LSL, LSR, ROL, ROR, ROXL and ROXR: register forms with an
// immediate or register count, and the one-bit memory forms.
#include "cpu/handlers/ops.h"

namespace m68k {
namespace {

enum ShiftKind { ASL, ASR, LSL, LSR, ROL, ROR, ROXL, ROXR };

// Shifts v (at size S) by count (0..63) and sets the flags: C is the last
// bit shifted out (0 for a count of 0), X follows C unless the count is 0,
// and ASL sets V when the sign bit changes at any step.
template <int K, int S> inline uint32_t shift(uint32_t v, uint32_t count) {
    constexpr uint32_t w = bits<S>, mask = size_mask<S>;
    v &= mask;
    uint32_t r, c = 0, overflow = 0;
    if constexpr (K == ASL || K == LSL) {
        // The last bit out sits at bit w of the 64-bit shift.
        const uint64_t wide = uint64_t{v} << count;
        r = static_cast<uint32_t>(wide) & mask;
        c = static_cast<uint32_t>(wide >> w) & 1;
        if constexpr (K == ASL) {
            // The sign changes unless the top count + 1 bits are all equal;
            // past the width every nonzero value loses its bits.
            if (count >= w) {
                overflow = v != 0;
            } else {
                const uint32_t top = static_cast<uint32_t>(((uint64_t{2} << count) - 1) << (w - 1 - count));
                overflow = (v & top) != 0 && (v & top) != top;
            }
        }
    } else if constexpr (K == LSR || K == ASR) {
        const int64_t wide = K == ASR ? int64_t{sext<S>(v)} : int64_t{v};
        r = static_cast<uint32_t>(wide >> count) & mask;
        if (count) c = static_cast<uint32_t>(wide >> (count - 1)) & 1;
    } else if constexpr (K == ROL || K == ROR) {
        const uint32_t k = count % w;
        r = k == 0 ? v
            : K == ROL ? ((v << k) | (v >> (w - k))) & mask
                       : ((v >> k) | (v << (w - k))) & mask;
        // The last bit rotated out is the one rotated in at the far end.
        if (count) c = K == ROL ? r & 1 : msb<S>(r);
    } else {
        // ROXL and ROXR rotate through X, one bit per step.
        constexpr uint32_t top = sign_bit<S>;
        uint32_t x = cpu.x;
        r = v;
        for (uint32_t i = 0; i < count; ++i) {
            if constexpr (K == ROXL) {
                c = (r & top) != 0;
                r = ((r << 1) & mask) | x;
            } else {
                c = r & 1;
                r = r >> 1 | (x ? top : 0);
            }
            x = c;
        }
        cpu.x = static_cast<uint8_t>(x);
        c = x;  // with a count of 0 too: C = X
    }
    if constexpr (K == ASL || K == LSL || K == ASR || K == LSR) {
        if (count) cpu.x = static_cast<uint8_t>(c);
    }
    set_flags(msb<S>(r), r == 0, overflow != 0, c);
    return r;
}

// Register forms: the destination is a data register at bits 0-2; the count
// is the quick value or the low six bits of the count register.
template <int K, int S, int SM, int SP, int DM, int DP> inline void shift_reg(uint16_t op) {
    uint32_t count;
    if constexpr (SM == ImmQ) count = opcode_quick(op);
    else count = cpu.d[reg_at<SP>(op)] & 63;
    const Ea<S, DM, DP> dst(op);
    dst.write(shift<K, S>(dst.read(), count));
}

// Memory forms: one word shifted by one bit.
template <int K, int SM, int SP> inline void shift_mem(uint16_t op) {
    const Ea<W, SM, SP> e(op);
    e.write(shift<K, W>(e.read(), 1));
}

HANDLER(op_asl) { shift_reg<ASL, S, SM, SP, DM, DP>(op); }
HANDLER(op_asr) { shift_reg<ASR, S, SM, SP, DM, DP>(op); }
HANDLER(op_lsl) { shift_reg<LSL, S, SM, SP, DM, DP>(op); }
HANDLER(op_lsr) { shift_reg<LSR, S, SM, SP, DM, DP>(op); }
HANDLER(op_rol) { shift_reg<ROL, S, SM, SP, DM, DP>(op); }
HANDLER(op_ror) { shift_reg<ROR, S, SM, SP, DM, DP>(op); }
HANDLER(op_roxl) { shift_reg<ROXL, S, SM, SP, DM, DP>(op); }
HANDLER(op_roxr) { shift_reg<ROXR, S, SM, SP, DM, DP>(op); }
HANDLER(op_aslw) { shift_mem<ASL, SM, SP>(op); }
HANDLER(op_asrw) { shift_mem<ASR, SM, SP>(op); }
HANDLER(op_lslw) { shift_mem<LSL, SM, SP>(op); }
HANDLER(op_lsrw) { shift_mem<LSR, SM, SP>(op); }
HANDLER(op_rolw) { shift_mem<ROL, SM, SP>(op); }
HANDLER(op_rorw) { shift_mem<ROR, SM, SP>(op); }
HANDLER(op_roxlw) { shift_mem<ROXL, SM, SP>(op); }
HANDLER(op_roxrw) { shift_mem<ROXR, SM, SP>(op); }

}  // namespace
}  // namespace m68k

using namespace m68k;

#define H_ASL(op, ...) HANDLER_ENTRY(op_asl, op, __VA_ARGS__)
#define H_ASR(op, ...) HANDLER_ENTRY(op_asr, op, __VA_ARGS__)
#define H_LSL(op, ...) HANDLER_ENTRY(op_lsl, op, __VA_ARGS__)
#define H_LSR(op, ...) HANDLER_ENTRY(op_lsr, op, __VA_ARGS__)
#define H_ROL(op, ...) HANDLER_ENTRY(op_rol, op, __VA_ARGS__)
#define H_ROR(op, ...) HANDLER_ENTRY(op_ror, op, __VA_ARGS__)
#define H_ROXL(op, ...) HANDLER_ENTRY(op_roxl, op, __VA_ARGS__)
#define H_ROXR(op, ...) HANDLER_ENTRY(op_roxr, op, __VA_ARGS__)
#define H_ASLW(op, ...) HANDLER_ENTRY(op_aslw, op, __VA_ARGS__)
#define H_ASRW(op, ...) HANDLER_ENTRY(op_asrw, op, __VA_ARGS__)
#define H_LSLW(op, ...) HANDLER_ENTRY(op_lslw, op, __VA_ARGS__)
#define H_LSRW(op, ...) HANDLER_ENTRY(op_lsrw, op, __VA_ARGS__)
#define H_ROLW(op, ...) HANDLER_ENTRY(op_rolw, op, __VA_ARGS__)
#define H_RORW(op, ...) HANDLER_ENTRY(op_rorw, op, __VA_ARGS__)
#define H_ROXLW(op, ...) HANDLER_ENTRY(op_roxlw, op, __VA_ARGS__)
#define H_ROXRW(op, ...) HANDLER_ENTRY(op_roxrw, op, __VA_ARGS__)

extern const HandlerEntry shift_handlers[] = {
#include "cpu/handlers_shift.inc"
    {nullptr, 0}};
