// ADD, SUB, CMP and their address, extended, immediate and quick forms; NEG,
// NEGX, TST, CHK, MULU, MULS, DIVU and DIVS.
#include "cpu/handlers/ops.h"

namespace m68k {
namespace {

HANDLER(op_add) {
    const Ea<S, SM, SP> src(cpu, op);
    const uint32_t s = src.read();
    const Ea<S, DM, DP> dst(cpu, op);
    dst.write(flags_add<S>(cpu, dst.read(), s));
}

HANDLER(op_sub) {
    const Ea<S, SM, SP> src(cpu, op);
    const uint32_t s = src.read();
    const Ea<S, DM, DP> dst(cpu, op);
    dst.write(flags_sub<S>(cpu, dst.read(), s));
}

HANDLER(op_cmp) {
    const Ea<S, SM, SP> src(cpu, op);
    const uint32_t s = src.read();
    const Ea<S, DM, DP> dst(cpu, op);
    flags_cmp<S>(cpu, dst.read(), s);
}

// ADDA, SUBA, CMPA and ADDQ/SUBQ to An: 32 bits after sign-extending the
// source; ADDA and SUBA leave the flags alone.
HANDLER(op_adda) {
    const Ea<S, SM, SP> src(cpu, op);
    cpu.a[reg_at<DP>(op)] += static_cast<uint32_t>(sext<S>(src.read()));
}

HANDLER(op_suba) {
    const Ea<S, SM, SP> src(cpu, op);
    cpu.a[reg_at<DP>(op)] -= static_cast<uint32_t>(sext<S>(src.read()));
}

HANDLER(op_cmpa) {
    const Ea<S, SM, SP> src(cpu, op);
    flags_cmp<L>(cpu, cpu.a[reg_at<DP>(op)], static_cast<uint32_t>(sext<S>(src.read())));
}

// CMPM (Ay)+,(Ax)+: the source is read first.
HANDLER(op_cmpm) {
    const Ea<S, SM, SP> src(cpu, op);
    const uint32_t s = src.read();
    const Ea<S, DM, DP> dst(cpu, op);
    flags_cmp<S>(cpu, dst.read(), s);
}

HANDLER(op_addx) {
    const Ea<S, SM, SP> src(cpu, op);
    const uint32_t s = src.read();
    const Ea<S, DM, DP> dst(cpu, op);
    dst.write(flags_addx<S>(cpu, dst.read(), s));
}

HANDLER(op_subx) {
    const Ea<S, SM, SP> src(cpu, op);
    const uint32_t s = src.read();
    const Ea<S, DM, DP> dst(cpu, op);
    dst.write(flags_subx<S>(cpu, dst.read(), s));
}

HANDLER(op_neg) {
    const Ea<S, SM, SP> e(cpu, op);
    e.write(flags_sub<S>(cpu, 0, e.read()));
}

HANDLER(op_negx) {
    const Ea<S, SM, SP> e(cpu, op);
    e.write(flags_subx<S>(cpu, 0, e.read()));
}

HANDLER(op_tst) {
    const Ea<S, SM, SP> e(cpu, op);
    flags_nz<S>(cpu, e.read());
}

// CHK.W: Dn < 0 or Dn > bound traps through vector 6; only N changes.
HANDLER(op_chk) {
    const Ea<W, SM, SP> src(cpu, op);
    const int16_t bound = static_cast<int16_t>(src.read());
    const int16_t v = static_cast<int16_t>(cpu.d[reg_at<DP>(op)]);
    if (v < 0) {
        cc_set_nz(cpu.flags, true, cc_z(cpu.flags));
        cpu_exception(6);
    } else if (v > bound) {
        cc_set_nz(cpu.flags, false, cc_z(cpu.flags));
        cpu_exception(6);
    }
}

HANDLER(op_mulu) {
    const Ea<W, SM, SP> src(cpu, op);
    uint32_t& d = cpu.d[reg_at<DP>(op)];
    d = (d & 0xFFFF) * src.read();
    flags_nz<L>(cpu, d);
}

HANDLER(op_muls) {
    const Ea<W, SM, SP> src(cpu, op);
    uint32_t& d = cpu.d[reg_at<DP>(op)];
    d = static_cast<uint32_t>(int32_t{static_cast<int16_t>(d)} *
                              int32_t{static_cast<int16_t>(src.read())});
    flags_nz<L>(cpu, d);
}

// Division overflow sets V and N and leaves Dn, C and Z alone.
inline void divide_overflow(CpuBlock& cpu) {
    cpu.flags.v = 1;
    cc_set_nz(cpu.flags, true, cc_z(cpu.flags));
}

inline void divide_result(CpuBlock& cpu, uint32_t& d, uint32_t quotient, uint32_t remainder) {
    d = (remainder & 0xFFFF) << 16 | (quotient & 0xFFFF);
    flags_nz<W>(cpu, quotient);
}

// A zero divisor ends DIVU and DIVS at once, with no exception.
HANDLER(op_divu) {
    const Ea<W, SM, SP> src(cpu, op);
    const uint32_t divisor = src.read();
    uint32_t& d = cpu.d[reg_at<DP>(op)];
    if (divisor == 0) return cpu_note_zero_divide();
    const uint32_t q = d / divisor;
    if (q > 0xFFFF) return divide_overflow(cpu);
    divide_result(cpu, d, q, d % divisor);
}

HANDLER(op_divs) {
    const Ea<W, SM, SP> src(cpu, op);
    const int64_t divisor = static_cast<int16_t>(src.read());
    uint32_t& d = cpu.d[reg_at<DP>(op)];
    if (divisor == 0) return cpu_note_zero_divide();
    const int64_t dividend = static_cast<int32_t>(d);
    const int64_t q = dividend / divisor;
    if (q < -32768 || q > 32767) return divide_overflow(cpu);
    divide_result(cpu, d, static_cast<uint32_t>(q), static_cast<uint32_t>(dividend % divisor));
}

}  // namespace
}  // namespace m68k

using namespace m68k;

#define H_ADD(op, ...) REGS_ENTRY(op_add, op, __VA_ARGS__)
#define H_ADDA(op, ...) REGS_ENTRY(op_adda, op, __VA_ARGS__)
#define H_ADDX(op, ...) REGS_ENTRY(op_addx, op, __VA_ARGS__)
#define H_SUB(op, ...) REGS_ENTRY(op_sub, op, __VA_ARGS__)
#define H_SUBA(op, ...) REGS_ENTRY(op_suba, op, __VA_ARGS__)
#define H_SUBX(op, ...) REGS_ENTRY(op_subx, op, __VA_ARGS__)
#define H_CMP(op, ...) REGS_ENTRY(op_cmp, op, __VA_ARGS__)
#define H_CMPA(op, ...) REGS_ENTRY(op_cmpa, op, __VA_ARGS__)
#define H_CMPM(op, ...) HANDLER_ENTRY(op_cmpm, op, __VA_ARGS__)
#define H_NEG(op, ...) REGS_ENTRY(op_neg, op, __VA_ARGS__)
#define H_NEGX(op, ...) REGS_ENTRY(op_negx, op, __VA_ARGS__)
#define H_TST(op, ...) REGS_ENTRY(op_tst, op, __VA_ARGS__)
#define H_CHK(op, ...) HANDLER_ENTRY(op_chk, op, __VA_ARGS__)
#define H_MULU(op, ...) REGS_ENTRY(op_mulu, op, __VA_ARGS__)
#define H_MULS(op, ...) REGS_ENTRY(op_muls, op, __VA_ARGS__)
#define H_DIVU(op, ...) HOOKED_ENTRY(op_divu, op, __VA_ARGS__)
#define H_DIVS(op, ...) HOOKED_ENTRY(op_divs, op, __VA_ARGS__)

// ADD, SUB, CMP and ADDX .L between data registers, CMPA.L #imm,An and
// CMPA.L An,An, ADDQ.L and SUBQ.L on data and address registers, CMPI.B,
// CMPI.L and ADDI.L on a data register, ADDA.L #imm,An, MULU.W (d16,An),Dn,
// MULS.W (An)+,Dn and DIVU.W Dn,Dn: the register arithmetic, pointer steps
// and compares of compiled code.
extern const FastPath arith_fast_paths[] = {
    FAST_PATH_REGS(op_add, true, true, 3, Dreg, 0, Dreg, 9, 0)
    FAST_PATH_REGS(op_sub, true, true, 3, Dreg, 0, Dreg, 9, 0)
    FAST_PATH_REGS(op_cmp, true, true, 3, Dreg, 0, Dreg, 9, 0)
    FAST_PATH_REGS(op_addx, true, true, 3, Dreg, 0, Dreg, 9, 0)
    FAST_PATH_REGS(op_cmpa, false, true, 3, Immd, -1, Areg, 9, 0)
    FAST_PATH_REGS(op_cmpa, true, true, 3, Areg, 0, Areg, 9, 0)
    FAST_PATH_REGS(op_add, false, true, 3, ImmQ, 9, Dreg, 0, 0)
    FAST_PATH_REGS(op_sub, false, true, 3, ImmQ, 9, Dreg, 0, 0)
    FAST_PATH_REGS(op_adda, false, true, 3, ImmQ, 9, Areg, 0, 0)
    FAST_PATH_REGS(op_suba, false, true, 3, ImmQ, 9, Areg, 0, 0)
    FAST_PATH_REGS(op_cmp, false, true, 1, Immd, -1, Dreg, 0, 0)
    FAST_PATH_REGS(op_cmp, false, true, 3, Immd, -1, Dreg, 0, 0)
    FAST_PATH_REGS(op_add, false, true, 3, Immd, -1, Dreg, 0, 0)
    FAST_PATH_REGS(op_mulu, true, true, 2, Ad16, 0, Dreg, 9, 0)
    FAST_PATH_REGS(op_muls, true, true, 2, Aipi, 0, Dreg, 9, 0)
    FAST_PATH_HOOKED(op_divu, true, true, 2, Dreg, 0, Dreg, 9, 0)
    FAST_PATH_REGS(op_adda, false, true, 3, Immd, -1, Areg, 9, 0)
    {}};

extern const HandlerEntry arith_handlers[] = {
#include "cpu/handlers_arith.inc"
    {nullptr, 0}};
