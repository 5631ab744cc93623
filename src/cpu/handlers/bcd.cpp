// ABCD, SBCD and NBCD on bytes with 16-bit intermediate values.
#include "cpu/handlers/ops.h"

namespace m68k {
namespace {

inline uint32_t bcd_flags(CpuBlock& cpu, uint32_t r, uint32_t carry) {
    cpu.x = static_cast<uint8_t>(carry);
    cpu.flags.c = static_cast<uint8_t>(carry);
    if (r & 0xFF) cc_set_nz(cpu.flags, cc_n(cpu.flags), false);  // Z cleared; a zero result leaves it
    return r & 0xFF;
}

// V = 1 when bit 7 of the destination differs from bit 7 of the source and
// from bit 7 of the result.
inline void bcd_overflow(CpuBlock& cpu, uint32_t dst, uint32_t src, uint32_t r) {
    cpu.flags.v = static_cast<uint8_t>(((dst ^ src) & (dst ^ r)) >> 7 & 1);
    cc_set_nz(cpu.flags, (r & 0x80) != 0, cc_z(cpu.flags));
}

inline uint32_t abcd(CpuBlock& cpu, uint32_t dst, uint32_t src) {
    uint16_t lo = static_cast<uint16_t>((dst & 0x0F) + (src & 0x0F) + cpu.x);
    if (lo > 9) lo = static_cast<uint16_t>(lo + 6);
    uint16_t r = static_cast<uint16_t>((dst & 0xF0) + (src & 0xF0) + lo);
    const uint32_t carry = (r & 0x1F0) > 0x90;
    if (carry) r = static_cast<uint16_t>(r + 0x60);
    bcd_overflow(cpu, dst, src, r);
    return bcd_flags(cpu, r, carry);
}

// The subtraction steps shared by SBCD and NBCD; sets *borrow.
inline uint16_t bcd_sub(CpuBlock& cpu, uint32_t dst, uint32_t src, uint32_t& borrow) {
    uint16_t lo = static_cast<uint16_t>((dst & 0x0F) - (src & 0x0F) - cpu.x);
    uint16_t hi = static_cast<uint16_t>((dst & 0xF0) - (src & 0xF0));
    if (lo > 9) {
        hi = static_cast<uint16_t>(hi - 0x10);
        lo = static_cast<uint16_t>(lo - 6);
    }
    uint16_t r = static_cast<uint16_t>(hi + (lo & 0x0F));
    borrow = (hi & 0x1F0) > 0x90;
    if (borrow) r = static_cast<uint16_t>(r - 0x60);
    return r;
}

inline uint32_t sbcd(CpuBlock& cpu, uint32_t dst, uint32_t src) {
    uint32_t borrow;
    const uint16_t r = bcd_sub(cpu, dst, src, borrow);
    bcd_overflow(cpu, dst, src, r);
    return bcd_flags(cpu, r, borrow);
}

HANDLER(op_abcd) {
    const Ea<B, SM, SP> src(cpu, op);
    const uint32_t s = src.read();
    const Ea<B, DM, DP> dst(cpu, op);
    dst.write(abcd(cpu, dst.read(), s));
}

HANDLER(op_sbcd) {
    const Ea<B, SM, SP> src(cpu, op);
    const uint32_t s = src.read();
    const Ea<B, DM, DP> dst(cpu, op);
    dst.write(sbcd(cpu, dst.read(), s));
}

// NBCD leaves N and V alone.
HANDLER(op_nbcd) {
    const Ea<B, SM, SP> e(cpu, op);
    uint32_t borrow;
    const uint16_t r = bcd_sub(cpu, 0, e.read(), borrow);
    e.write(bcd_flags(cpu, r, borrow));
}

}  // namespace
}  // namespace m68k

using namespace m68k;

#define H_ABCD(op, ...) REGS_ENTRY(op_abcd, op, __VA_ARGS__)
#define H_SBCD(op, ...) REGS_ENTRY(op_sbcd, op, __VA_ARGS__)
#define H_NBCD(op, ...) REGS_ENTRY(op_nbcd, op, __VA_ARGS__)

extern const HandlerEntry bcd_handlers[] = {
#include "cpu/handlers_bcd.inc"
    {nullptr, 0}};
