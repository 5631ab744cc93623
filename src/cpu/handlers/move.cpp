// MOVE, MOVEA, MOVEQ, MOVEM, MOVEP, LEA, PEA, EXG, SWAP, EXT, CLR and Scc.
#include "cpu/handlers/ops.h"

namespace m68k {
namespace {

// MOVE: source first (extension words and read), then the destination's
// extension words and a write; the destination is never read. MOVEQ is the
// MOVE.L row with the data byte inside the opcode.
HANDLER(op_move) {
    if constexpr (SM == ImmQ) {
        const uint32_t v = static_cast<uint32_t>(opcode_byte(op));
        cpu.d[reg_at<DP>(op)] = v;
        flags_nz<L>(cpu, v);
    } else {
        const Ea<S, SM, SP> src(cpu, op);
        const uint32_t v = src.read();
        flags_nz<S>(cpu, v);
        const Ea<S, DM, DP> dst(cpu, op);
        dst.write(v);
    }
}

HANDLER(op_movea) {
    const Ea<S, SM, SP> src(cpu, op);
    cpu.a[reg_at<DP>(op)] = static_cast<uint32_t>(sext<S>(src.read()));
}

// LEA and PEA compute the address without a memory access; (An)+ and -(An)
// move An by 4.
HANDLER(op_lea) {
    const Ea<L, SM, SP> src(cpu, op);
    cpu.a[reg_at<DP>(op)] = src.addr;
}

HANDLER(op_pea) {
    const Ea<L, SM, SP> src(cpu, op);
    push32(cpu, src.addr);
}

HANDLER(op_exg) {
    uint32_t& x = SM == Dreg ? cpu.d[reg_at<SP>(op)] : cpu.a[reg_at<SP>(op)];
    uint32_t& y = DM == Dreg ? cpu.d[reg_at<DP>(op)] : cpu.a[reg_at<DP>(op)];
    const uint32_t t = x;
    x = y;
    y = t;
}

HANDLER(op_swap) {
    uint32_t& d = cpu.d[reg_at<SP>(op)];
    d = d << 16 | d >> 16;
    flags_nz<L>(cpu, d);
}

// EXT.W: byte to word; EXT.L: word to long.
HANDLER(op_ext) {
    uint32_t& d = cpu.d[reg_at<SP>(op)];
    if constexpr (S == W) {
        d = (d & 0xFFFF0000) | (static_cast<uint32_t>(sext<B>(d)) & 0xFFFF);
        flags_nz<W>(cpu, d);
    } else {
        d = static_cast<uint32_t>(sext<W>(d));
        flags_nz<L>(cpu, d);
    }
}

HANDLER(op_clr) {
    const Ea<S, SM, SP> e(cpu, op);
    set_flags(cpu, 0, false, false);  // the flags of a zero result: Z alone set
    e.write(0);
}

HANDLER(op_scc) {
    const Ea<B, SM, SP> e(cpu, op);
    e.write(condition<CC>(cpu) ? 0xFF : 0x00);
}

// MOVEP: bytes at every other address, most significant first.
HANDLER(op_mvpmr) {
    const Ea<S, SM, SP> src(cpu, op);
    uint32_t& d = cpu.d[reg_at<DP>(op)];
    const uint32_t a = src.addr;
    if constexpr (S == W) {
        d = (d & 0xFFFF0000) | uint32_t{cpu_read8(cpu.fast, a)} << 8 | cpu_read8(cpu.fast, a + 2);
    } else {
        d = uint32_t{cpu_read8(cpu.fast, a)} << 24 | uint32_t{cpu_read8(cpu.fast, a + 2)} << 16 |
            uint32_t{cpu_read8(cpu.fast, a + 4)} << 8 | cpu_read8(cpu.fast, a + 6);
    }
}

HANDLER(op_mvprm) {
    const uint32_t d = cpu.d[reg_at<SP>(op)];
    const Ea<S, DM, DP> dst(cpu, op);
    const uint32_t a = dst.addr;
    if constexpr (S == L) {
        cpu_write8(cpu.fast, a, static_cast<uint8_t>(d >> 24));
        cpu_write8(cpu.fast, a + 2, static_cast<uint8_t>(d >> 16));
        cpu_write8(cpu.fast, a + 4, static_cast<uint8_t>(d >> 8));
        cpu_write8(cpu.fast, a + 6, static_cast<uint8_t>(d));
    } else {
        cpu_write8(cpu.fast, a, static_cast<uint8_t>(d >> 8));
        cpu_write8(cpu.fast, a + 2, static_cast<uint8_t>(d));
    }
}

// Register i of the mask order D0..D7, A0..A7.
inline uint32_t& movem_reg(CpuBlock& cpu, int i) { return i < 8 ? cpu.d[i & 7] : cpu.a[i & 7]; }

// MOVEM registers to memory. The mask word comes before the operand's
// extension words; all register values are captured before any store.
HANDLER(op_mvmle) {
    constexpr uint32_t step = S == L ? 4 : 2;
    const uint16_t mask = fetch16(cpu);
    uint32_t regs[16];
    for (int i = 0; i < 16; ++i) regs[i] = movem_reg(cpu, i);
    if constexpr (SM == Apdi) {
        // Bits 15..0 select D0..A7; stored upwards from the lowered An.
        uint32_t& an = cpu.a[reg_at<SP>(op)];
        an -= static_cast<uint32_t>(__builtin_popcount(mask)) * step;
        uint32_t a = an;
        for (int i = 0; i < 16; ++i) {
            if (!(mask >> (15 - i) & 1)) continue;
            write_mem<S>(cpu, a, regs[i]);
            a += step;
        }
    } else {
        // Control modes and (An)+: the stores start at the address; An is
        // not changed.
        uint32_t a;
        if constexpr (SM == Aipi) a = cpu.a[reg_at<SP>(op)];
        else a = Ea<S, SM, SP>(cpu, op).addr;
        for (int i = 0; i < 16; ++i) {
            if (!(mask >> i & 1)) continue;
            write_mem<S>(cpu, a, regs[i]);
            a += step;
        }
    }
}

// MOVEM memory to registers: words are sign-extended for every register.
HANDLER(op_mvmel) {
    constexpr uint32_t step = S == L ? 4 : 2;
    const uint16_t mask = fetch16(cpu);
    uint32_t a;
    if constexpr (SM == Aipi || SM == Apdi) a = cpu.a[reg_at<SP>(op)];
    else a = Ea<S, SM, SP>(cpu, op).addr;
    for (int i = 0; i < 16; ++i) {
        if (!(mask >> i & 1)) continue;
        movem_reg(cpu, i) = static_cast<uint32_t>(sext<S>(read_mem<S>(cpu, a)));
        a += step;
    }
    if constexpr (SM == Aipi) cpu.a[reg_at<SP>(op)] = a;
}

}  // namespace
}  // namespace m68k

using namespace m68k;

#define H_MOVE(op, ...) REGS_ENTRY(op_move, op, __VA_ARGS__)
#define H_MOVEA(op, ...) REGS_ENTRY(op_movea, op, __VA_ARGS__)
#define H_LEA(op, ...) HANDLER_ENTRY(op_lea, op, __VA_ARGS__)
#define H_PEA(op, ...) HANDLER_ENTRY(op_pea, op, __VA_ARGS__)
#define H_EXG(op, ...) REGS_ENTRY(op_exg, op, __VA_ARGS__)
#define H_SWAP(op, ...) REGS_ENTRY(op_swap, op, __VA_ARGS__)
#define H_EXT(op, ...) REGS_ENTRY(op_ext, op, __VA_ARGS__)
#define H_CLR(op, ...) REGS_ENTRY(op_clr, op, __VA_ARGS__)
#define H_Scc(op, ...) REGS_ENTRY(op_scc, op, __VA_ARGS__)
#define H_MVPMR(op, ...) HANDLER_ENTRY(op_mvpmr, op, __VA_ARGS__)
#define H_MVPRM(op, ...) HANDLER_ENTRY(op_mvprm, op, __VA_ARGS__)
#define H_MVMLE(op, ...) HANDLER_ENTRY(op_mvmle, op, __VA_ARGS__)
#define H_MVMEL(op, ...) HANDLER_ENTRY(op_mvmel, op, __VA_ARGS__)

// The most frequent moves: byte copies and loads through (An)+, loads of
// longs through (d16,An), (d8,An,Xn) and (An)+, MOVEQ, pushes and register
// copies; loads of bytes, words and longs through (An), of words through
// (d16,An) and (d8,An,Xn), stores of longs through (An), MOVEA.L from
// either register file, LEA (d16,An),An and abs.L,An, CLR.W Dn and SWAP;
// pushes of address registers and immediates, and copies of longs from one
// (d16,An) to another.
extern const FastPath move_fast_paths[] = {
    FAST_PATH_REGS(op_move, true, true, 1, Aipi, 0, Aipi, 9, 0)
    FAST_PATH_REGS(op_move, true, true, 1, Aipi, 0, Dreg, 9, 0)
    FAST_PATH_REGS(op_move, true, true, 3, Ad16, 0, Dreg, 9, 0)
    FAST_PATH_REGS(op_move, true, true, 3, Ad8r, 0, Dreg, 9, 0)
    FAST_PATH_REGS(op_move, true, true, 3, Aipi, 0, Dreg, 9, 0)
    FAST_PATH_REGS(op_move, false, true, 3, ImmQ, 0, Dreg, 9, 0)
    FAST_PATH_REGS(op_move, true, true, 3, Dreg, 0, Apdi, 9, 0)
    FAST_PATH_REGS(op_move, true, true, 3, Dreg, 0, Dreg, 9, 0)
    FAST_PATH_REGS(op_move, true, true, 1, Aind, 0, Dreg, 9, 0)
    FAST_PATH_REGS(op_move, true, true, 2, Aind, 0, Dreg, 9, 0)
    FAST_PATH_REGS(op_move, true, true, 3, Aind, 0, Dreg, 9, 0)
    FAST_PATH_REGS(op_move, true, true, 2, Ad16, 0, Dreg, 9, 0)
    FAST_PATH_REGS(op_move, true, true, 2, Ad8r, 0, Dreg, 9, 0)
    FAST_PATH_REGS(op_move, true, true, 3, Dreg, 0, Aind, 9, 0)
    FAST_PATH_REGS(op_move, true, true, 2, Dreg, 0, Dreg, 9, 0)
    FAST_PATH_REGS(op_move, true, true, 3, Areg, 0, Dreg, 9, 0)
    FAST_PATH_REGS(op_movea, true, true, 3, Dreg, 0, Areg, 9, 0)
    FAST_PATH_REGS(op_movea, true, true, 3, Areg, 0, Areg, 9, 0)
    FAST_PATH(op_lea, true, true, 3, Ad16, 0, Areg, 9, 0)
    FAST_PATH_REGS(op_clr, true, false, 2, Dreg, 0, NoMode, -1, 0)
    FAST_PATH_REGS(op_swap, true, false, 3, Dreg, 0, NoMode, -1, 0)
    FAST_PATH_REGS(op_move, true, true, 3, Areg, 0, Apdi, 9, 0)
    FAST_PATH_REGS(op_move, true, true, 3, Ad16, 0, Ad16, 9, 0)
    FAST_PATH_REGS(op_move, false, true, 3, Immd, -1, Apdi, 9, 0)
    FAST_PATH(op_lea, false, true, 3, absl, -1, Areg, 9, 0)
    {}};

extern const HandlerEntry move_handlers[] = {
#include "cpu/handlers_move.inc"
    {nullptr, 0}};
