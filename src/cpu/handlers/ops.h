// Building blocks of the opcode handlers: operation sizes, extension-word
// fetch, effective addresses, condition codes and conditions. Every handler
// is a template over
//   S   operation size (B, W, L; 0 unsized)
//   SM  source AddrMode,      SP its register field position (-1 none)
//   DM  destination AddrMode, DP its register field position (-1 none)
//   CC  condition number (Bcc, DBcc, Scc)
// instantiated once per representative opcode from the generated lists.
#pragma once
#include <cstdint>
#include <cstring>
#include <utility>

#include "cpu/cpu.h"
#include "cpu/patterns.h"
#include "hw/memory.h"

// Every handler and helper takes the processor's block as `cpu` (see
// CpuBlock), which hides the global of that name.
#define HANDLER(name)                                        \
    template <int S, int SM, int SP, int DM, int DP, int CC> \
    void name([[maybe_unused]] uint16_t op, [[maybe_unused]] CpuBlock& cpu)
// The fast path of one group: FAST_PATH(fn, fix source, fix destination,
// S, SM, SP, DM, DP, CC) with the group's template arguments; a register
// field that is not fixed (an immediate inside the opcode) stays decoded
// from the opcode word.
#define FAST_PATH(fn, FS, FD, S, SM, SP, DM, DP, CC)                                           \
    m68k::make_fast_path<(FS) ? SP : -1, (FD) ? DP : -1>(                                     \
        &m68k::chained<&fn<S, SM, SP, DM, DP, CC>>, []<int RS, int RD>() -> OpcodeHandler {  \
            return &m68k::chained<&fn<S, SM, (FS) ? RS : SP, DM, (FD) ? RD : DP, CC>>;       \
        }),
// FAST_PATH for a group of a family listed by REGS_ENTRY, which gets the
// same kind of chaining as its entry (FAST_PATH_HOOKED for HOOKED_ENTRY).
#define FAST_PATH_REGS(fn, FS, FD, S, SM, SP, DM, DP, CC) FAST_PATH_CHAIN(true, fn, FS, FD, S, SM, SP, DM, DP, CC)
#define FAST_PATH_HOOKED(fn, FS, FD, S, SM, SP, DM, DP, CC) \
    FAST_PATH_CHAIN(false, fn, FS, FD, S, SM, SP, DM, DP, CC)
#define FAST_PATH_CHAIN(QUIET, fn, FS, FD, S, SM, SP, DM, DP, CC)                                          \
    m68k::make_fast_path<(FS) ? SP : -1, (FD) ? DP : -1>(                                                 \
        m68k::chain_of<&fn<S, SM, SP, DM, DP, CC>, SM, DM, QUIET>(), []<int RS, int RD>() -> OpcodeHandler { \
            return m68k::chain_of<&fn<S, SM, (FS) ? RS : SP, DM, (FD) ? RD : DP, CC>, SM, DM, QUIET>();   \
        }),
// One generated line H_X(opcode, S, SM, SP, DM, DP, CC) -> one list entry,
// the handler followed by the dispatch of the next instruction.
#define HANDLER_ENTRY(fn, opcode, ...) {&m68k::chained<&fn<__VA_ARGS__>>, opcode},
// The same for the families whose handlers move the program counter only
// over their operands' extension words: never by a jump, an exception or a
// status-register write. Their groups whose operands read no extension
// word never look at pc_ptr, and get chained_regs; the groups that touch
// no memory get chained_quiet, or chained_quiet_ext where they read
// extension words (immediates). HOOKED_ENTRY: a family of that
// kind that may call a front end's hook (which may end the budget) even
// with register operands.
#define REGS_ENTRY(fn, opcode, S, SM, SP, DM, DP, CC) \
    {m68k::chain_of<&fn<S, SM, SP, DM, DP, CC>, SM, DM, true>(), opcode},
#define HOOKED_ENTRY(fn, opcode, S, SM, SP, DM, DP, CC) \
    {m68k::chain_of<&fn<S, SM, SP, DM, DP, CC>, SM, DM, false>(), opcode},

namespace m68k {

constexpr int B = 1, W = 2, L = 3;

// Operands that read no extension word: registers, quick values and
// memory through an address register alone.
constexpr bool reads_no_extension(int m) {
    return m == Dreg || m == Areg || m == Aind || m == Aipi || m == Apdi || m == ImmQ || m == NoMode;
}
// Operands that are not in memory (immediates are read with the code).
constexpr bool touches_no_memory(int m) {
    return m == Dreg || m == Areg || m == ImmQ || m == NoMode || m == Immd || m == Imm0 || m == Imm1 || m == Imm2;
}

// A position of FIXED_REG + n stands for register n itself: the fast paths
// are instances with both register numbers fixed this way.
constexpr int FIXED_REG = 16;

/* How a handler passes the budget on (see cpu_run_next). The budget reaches
 * every handler in a register and goes on in one to the next, so counting
 * it down costs no memory access. Whatever may end it while a handler runs
 * (cpu_end_budget from a memory access, a jump, an exception, a hook) works
 * on cpu_budget: handlers that can get there store their budget into
 * cpu_budget first and take it back after. Only those that touch nothing
 * but registers, flags and immediates (chained_quiet, chained_quiet_ext,
 * the relative branches) keep it in the register throughout. */

using Body = void (*)(uint16_t, CpuBlock&);

template <Body H> void chained(const uint8_t* next, int32_t budget, CpuHandle handle) {
    CpuBlock& cpu = block_of(handle);
    cpu.pc_ptr = next;
    cpu.budget = budget;
    H(opcode_word(cpu_load_raw_opcode(next - 2)), cpu);
    cpu_run_next(cpu);
}

// The dispatch of the instruction at p, pc_ptr stored only where the chain
// ends.
[[gnu::always_inline]] inline void go_on_from(CpuBlock& cpu, const uint8_t* p, int32_t budget) {
    if (--budget < 0) [[unlikely]] {
        cpu.pc_ptr = p;
        cpu.budget = budget;
        return;
    }
    cpu_dispatch(cpu, cpu_load_raw_opcode(p), p + 2, budget);
}

// The same for handlers that never look at pc_ptr (no extension words, no
// jump, no exception): it is stored only where the chain ends and the loop
// reads it. Whatever such a handler raises (an address error, an interrupt
// request from the register file) ends the budget through cpu_signal, so
// the loop finds the position past the instruction there, as the
// exception frame needs.
template <Body H> void chained_regs(const uint8_t* next, int32_t budget, CpuHandle handle) {
    CpuBlock& cpu = block_of(handle);
    cpu.budget = budget;
    H(opcode_word(cpu_load_raw_opcode(next - 2)), cpu);
    go_on_from(cpu, next, cpu.budget);
}

// Handlers of registers and flags alone, which nothing can interrupt.
template <Body H> void chained_quiet(const uint8_t* next, int32_t budget, CpuHandle handle) {
    CpuBlock& cpu = block_of(handle);
    H(opcode_word(cpu_load_raw_opcode(next - 2)), cpu);
    go_on_from(cpu, next, budget);
}

// The same for those that read extension words, through pc_ptr as always:
// the budget needs no storing.
template <Body H> void chained_quiet_ext(const uint8_t* next, int32_t budget, CpuHandle handle) {
    CpuBlock& cpu = block_of(handle);
    cpu.pc_ptr = next;
    H(opcode_word(cpu_load_raw_opcode(next - 2)), cpu);
    go_on_from(cpu, cpu.pc_ptr, budget);
}

// Relative branches that touch nothing but registers and flags (Bcc, DBcc)
// take the position past their opcode word and the budget, and go on from
// where the program goes on with go_on; pc_ptr is stored only where the
// chain ends. A target outside the branch window ends the budget, so
// nothing is read there. Each outcome has a dispatch of its own (an empty
// asm on the budget tagged K keeps the compiler from merging them; on the
// position it made GCC copy the target between two registers and back):
// the instruction after a branch taken and the one after a branch not
// taken are two different instructions, and an indirect jump the host
// predicts by its own address guesses each far better from a place of its
// own.
template <int K> [[gnu::always_inline]] inline void go_on(CpuBlock& cpu, const uint8_t* p, int32_t budget) {
    asm("" : "+r"(budget) : "i"(K));
    go_on_from(cpu, p, budget);
}
using BranchBody = void (*)(uint16_t, const uint8_t*, int32_t, CpuBlock&);
template <BranchBody H> void chained(const uint8_t* next, int32_t budget, CpuHandle handle) {
    CpuBlock& cpu = block_of(handle);
    H(opcode_word(cpu_load_raw_opcode(next - 2)), next, budget, cpu);
}
#define BRANCH_HANDLER(name)                                   \
    template <int S, int SM, int SP, int DM, int DP, int CC> \
    void name([[maybe_unused]] uint16_t op, const uint8_t* next, int32_t budget, CpuBlock& cpu)

// branch_from for those: the target. Leaving the window ends the budget
// they hold.
[[gnu::always_inline]] inline const uint8_t* branch_target(CpuBlock& cpu, const uint8_t* base, int32_t disp,
                                                           int32_t& budget) {
    uintptr_t target = reinterpret_cast<uintptr_t>(base) + static_cast<uintptr_t>(disp);
    // One value from here on, in one register: the window's test and the next
    // opcode's load then share it (GCC would otherwise load that opcode from
    // base and disp, keeping both and the sum in three registers).
    asm("" : "+r"(target));
    if (!in_branch_window(cpu, target)) [[unlikely]] {
        cpu.branch_out = true;
        cpu.budget_banked += budget;
        budget = 0;
    }
    return reinterpret_cast<const uint8_t*>(target);
}

template <Body H, int SM, int DM, bool QUIET> constexpr OpcodeHandler chain_of() {
    if constexpr (QUIET && touches_no_memory(SM) && touches_no_memory(DM)) {
        if constexpr (reads_no_extension(SM) && reads_no_extension(DM)) return &chained_quiet<H>;
        else return &chained_quiet_ext<H>;
    } else if constexpr (reads_no_extension(SM) && reads_no_extension(DM)) return &chained_regs<H>;
    else return &chained<H>;
}

template <int SP, int DP, class Make> FastPath make_fast_path(OpcodeHandler group, Make make) {
    FastPath f{group, static_cast<int8_t>(SP), static_cast<int8_t>(DP), {}};
    [&]<int... I>(std::integer_sequence<int, I...>) {
        ((f.by_regs[I] = make.template operator()<FIXED_REG + I / 8, FIXED_REG + I % 8>()), ...);
    }(std::make_integer_sequence<int, 64>{});
    return f;
}

template <int S> constexpr int bits = S == B ? 8 : S == W ? 16 : 32;
template <int S> constexpr uint32_t size_mask = S == B ? 0xFFu : S == W ? 0xFFFFu : 0xFFFFFFFFu;
template <int S> constexpr uint32_t sign_bit = 1u << (bits<S> - 1);

// Flag rules work on operands shifted to the top of a 32-bit word, so the
// host's sign, zero, carry and overflow of a 32-bit operation are those of
// the operation size.
template <int S> constexpr int top_shift = 32 - bits<S>;

template <int S> constexpr uint32_t msb(uint32_t v) { return v >> (bits<S> - 1) & 1; }
template <int S> constexpr int32_t sext(uint32_t v) {
    if constexpr (S == B) return static_cast<int8_t>(v);
    else if constexpr (S == W) return static_cast<int16_t>(v);
    else return static_cast<int32_t>(v);
}

constexpr bool is_memory(int m) { return m >= Aind && m <= PC8r; }

/* Fields of the opcode word that vary within a handler's group:
 *   15..12  11..9           8..6   5..3   2..0
 *   line    register/quick  ...    mode   register
 *                                  7..0   data byte of MOVEQ, Bcc.B, BSR.B
 *                                  3..0   trap number
 * Register fields sit at bit 9 or bit 0 (the generated lists give which).
 */
template <int P> inline uint32_t reg_at(uint16_t op) {
    if constexpr (P < 0) return 0;
    else if constexpr (P >= FIXED_REG) return P - FIXED_REG;
    else return op >> P & 7;
}
// ADDQ, SUBQ and immediate shift counts: bits 9-11, where 0 means 8.
inline uint32_t opcode_quick(uint16_t op) {
    const uint32_t q = op >> 9 & 7;
    return q ? q : 8;
}
inline int32_t opcode_byte(uint16_t op) { return static_cast<int8_t>(op & 0xFF); }
inline uint32_t opcode_trap(uint16_t op) { return op & 0xF; }

// Extension words are read straight through pc_ptr, most significant byte
// first; the fetch limit guarantees a whole instruction's bytes are there.
// The bytes are read before pc_ptr is stored: a byte store may alias the
// pointer, so reading after it would reload pc_ptr.
[[gnu::always_inline]] inline uint16_t fetch16(CpuBlock& cpu) {
    const uint8_t* p = cpu.pc_ptr;
    uint16_t v;
    if constexpr (mem_detail::bytewise) v = mem_detail::load16(p);
    else v = static_cast<uint16_t>(p[0] << 8 | p[1]);
    cpu.pc_ptr = p + 2;
    return v;
}
[[gnu::always_inline]] inline uint32_t fetch32(CpuBlock& cpu) {
    const uint8_t* p = cpu.pc_ptr;
    uint32_t v;
    if constexpr (mem_detail::bytewise) v = mem_detail::load32(p);
    else v = uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
    cpu.pc_ptr = p + 4;
    return v;
}

template <int S> inline uint32_t read_mem(CpuBlock& cpu, uint32_t a) {
    if constexpr (S == B) return cpu_read8(cpu.fast, a);
    else if constexpr (S == W) return cpu_read16(cpu.fast, a);
    else return cpu_read32(cpu.fast, a);
}
template <int S> inline void write_mem(CpuBlock& cpu, uint32_t a, uint32_t v) {
    if constexpr (S == B) cpu_write8(cpu.fast, a, static_cast<uint8_t>(v));
    else if constexpr (S == W) cpu_write16(cpu.fast, a, static_cast<uint16_t>(v));
    else cpu_write32(cpu.fast, a, v);
}

// Replaces the low byte, word or all of a register. The registers are host
// words in the host's (little-endian) order, so the low part is stored on
// its own instead of being merged into the whole register. The register's
// alignment is stated: the compiler does not know it for a register of the
// block a handler was handed, and without unaligned stores (ARMv5) it would
// copy the bytes with a call.
template <int S> [[gnu::always_inline]] inline void write_low(uint32_t& reg, uint32_t v) {
    void* const low = __builtin_assume_aligned(&reg, alignof(uint32_t));
    if constexpr (S == B) {
        const uint8_t b = static_cast<uint8_t>(v);
        std::memcpy(low, &b, 1);
    } else if constexpr (S == W) {
        const uint16_t w = static_cast<uint16_t>(v);
        std::memcpy(low, &w, 2);
    } else {
        reg = v;
    }
}

// Step of (An)+ and -(An): A7 moves by 2 for bytes so it stays even.
template <int S> inline uint32_t areg_step(uint32_t r) {
    if constexpr (S == B) return r == 7 ? 2 : 1;
    else if constexpr (S == W) return 2;
    else return 4;
}

/* Brief extension word of (d8,An,Xn) and (d8,PC,Xn):
 *   15   14..12   11     10..8    7..0
 *   D/A  register W/L    ignored  displacement
 */
inline uint32_t ext_is_areg(uint16_t e) { return e >> 15 & 1; }
inline uint32_t ext_reg(uint16_t e) { return e >> 12 & 7; }
inline uint32_t ext_is_long(uint16_t e) { return e >> 11 & 1; }
inline int32_t ext_disp(uint16_t e) { return static_cast<int8_t>(e & 0xFF); }

[[gnu::always_inline]] inline uint32_t index_address(CpuBlock& cpu, uint32_t base) {
    const uint16_t e = fetch16(cpu);
    uint32_t idx = ext_is_areg(e) ? cpu.a[ext_reg(e)] : cpu.d[ext_reg(e)];
    if (!ext_is_long(e)) idx = static_cast<uint32_t>(static_cast<int16_t>(idx));
    return base + static_cast<uint32_t>(ext_disp(e)) + idx;
}

// Effective address of a memory mode, reading its extension words and
// applying the increment or decrement of (An)+ and -(An).
template <int S, int M> inline uint32_t ea_address(CpuBlock& cpu, uint32_t r) {
    if constexpr (M == Aind) {
        return cpu.a[r];
    } else if constexpr (M == Aipi) {
        uint32_t a = cpu.a[r];
        cpu.a[r] = a + areg_step<S>(r);
        return a;
    } else if constexpr (M == Apdi) {
        return cpu.a[r] -= areg_step<S>(r);
    } else if constexpr (M == Ad16) {
        return cpu.a[r] + static_cast<uint32_t>(static_cast<int16_t>(fetch16(cpu)));
    } else if constexpr (M == Ad8r) {
        return index_address(cpu, cpu.a[r]);
    } else if constexpr (M == absw) {
        return static_cast<uint32_t>(static_cast<int16_t>(fetch16(cpu)));
    } else if constexpr (M == absl) {
        return fetch32(cpu);
    } else if constexpr (M == PC16) {
        uint32_t base = get_pc(cpu);
        return base + static_cast<uint32_t>(static_cast<int16_t>(fetch16(cpu)));
    } else if constexpr (M == PC8r) {
        return index_address(cpu, get_pc(cpu));
    } else {
        static_assert(M == Aind, "not a memory mode");
        return 0;
    }
}

// Immediate of the operation size: bytes use the low byte of one word.
template <int S> [[gnu::always_inline]] inline uint32_t fetch_imm(CpuBlock& cpu) {
    if constexpr (S == L) return fetch32(cpu);
    else return fetch16(cpu) & size_mask<S>;
}

// An operand at size S in mode M whose register field sits at bit P. The
// constructor reads the operand's extension words and applies (An)+/-(An);
// read and write then use the same address, so a read-modify-write
// computes it once.
template <int S, int M, int P> struct Ea {
    CpuBlock& cpu;
    uint32_t r;
    uint32_t addr;  // memory address, or the immediate value itself

    Ea(CpuBlock& block, uint16_t op) : cpu(block), r(reg_at<P>(op)), addr(0) {
        if constexpr (is_memory(M)) addr = ea_address<S, M>(cpu, r);
        else if constexpr (M == Immd) addr = fetch_imm<S>(cpu);
        else if constexpr (M == Imm0) addr = fetch16(cpu) & 0xFF;
        else if constexpr (M == Imm1) addr = fetch16(cpu);
        else if constexpr (M == Imm2) addr = fetch32(cpu);
        else if constexpr (M == ImmQ) addr = opcode_quick(op);
    }
    uint32_t read() const {
        if constexpr (M == Dreg) return cpu.d[r] & size_mask<S>;
        else if constexpr (M == Areg) return cpu.a[r] & size_mask<S>;
        else if constexpr (is_memory(M)) return read_mem<S>(cpu, addr);
        else return addr;
    }
    void write(uint32_t v) const {
        if constexpr (M == Dreg) {
            write_low<S>(cpu.d[r], v);
        } else if constexpr (M == Areg) {
            cpu.a[r] = static_cast<uint32_t>(sext<S>(v));
        } else {
            static_assert(is_memory(M), "operand cannot be written");
            write_mem<S>(cpu, addr, v);
        }
    }
};

// ---- condition codes ------------------------------------------------------

// r is the result shifted to the top of a 32-bit word: its sign is N and
// its zero-ness Z (see FlagState).
// V and C; where the flags are packed, as one word that clears n_hi too.
inline void set_vc(CpuBlock& cpu, bool v, bool c) {
#if defined(__arm__) || defined(__aarch64__)
    cpu.flags.vcn = uint32_t{c} | uint32_t{v} << 8;
#else
    cpu.flags.v = v;
    cpu.flags.c = c;
#endif
}
inline void set_flags(CpuBlock& cpu, uint32_t r, bool v, bool c) {
    cpu.flags.nz = r;
    set_vc(cpu, v, c);
}

template <int S> inline void flags_nz(CpuBlock& cpu, uint32_t r) { set_flags(cpu, r << top_shift<S>, false, false); }

// The 32-bit sum a + b or difference a - b, its N, Z, V and C set (C is
// the borrow of a difference) and returned as the low byte of c (0 or 1;
// the bits above it are not C's). The compiler does not
// merge the unsigned and signed overflow checks into one operation: it
// computes the result twice. One host add or subtract sets both flags: on
// x86-64 they are read straight from the host's flags; on ARM conditional
// instructions build the C and V bytes of the packed flags from them (the
// host's carry of a subtraction is the inverse of the borrow), and c is
// that word, from which a byte store takes C alone. Elsewhere the two
// checks stand.
[[gnu::always_inline]] inline uint32_t add_setting_flags(CpuBlock& cpu, uint32_t a, uint32_t b, uint32_t& c) {
#if defined(__x86_64__) && defined(__GCC_ASM_FLAG_OUTPUTS__)
    bool v, carry;
    asm("addl %3, %0" : "+r"(a), "=@ccc"(carry), "=@cco"(v) : "r"(b));
    set_flags(cpu, a, v, carry);
    c = carry;
    return a;
#elif defined(__aarch64__)
    uint32_t r, vc, carry;
    asm("adds %w0, %w3, %w4\n\tcset %w1, vs\n\tcset %w2, cs\n\torr %w1, %w2, %w1, lsl #8"
        : "=r"(r), "=r"(vc), "=r"(carry) : "r"(a), "r"(b) : "cc");
    cpu.flags.nz = r;
    cpu.flags.vcn = vc;
    c = carry;
    return r;
#elif defined(__arm__)
    uint32_t r, vc;
#if defined(__thumb__)
    asm("adds %0, %2, %3\n\tmov %1, #0\n\tit cs\n\torrcs %1, %1, #1\n\tit vs\n\torrvs %1, %1, #256"
#else
    asm("adds %0, %2, %3\n\tmov %1, #0\n\torrcs %1, %1, #1\n\torrvs %1, %1, #256"
#endif
        : "=r"(r), "=r"(vc) : "r"(a), "r"(b) : "cc");
    cpu.flags.nz = r;
    cpu.flags.vcn = vc;
    c = vc;
    return r;
#else
    uint32_t r;
    int32_t ignored;
    c = __builtin_add_overflow(a, b, &r);
    const bool v = __builtin_add_overflow(static_cast<int32_t>(a), static_cast<int32_t>(b), &ignored);
    set_flags(cpu, r, v, c);
    return r;
#endif
}
[[gnu::always_inline]] inline uint32_t sub_setting_flags(CpuBlock& cpu, uint32_t a, uint32_t b, uint32_t& c) {
#if defined(__x86_64__) && defined(__GCC_ASM_FLAG_OUTPUTS__)
    bool v, borrow;
    asm("subl %3, %0" : "+r"(a), "=@ccc"(borrow), "=@cco"(v) : "r"(b));
    set_flags(cpu, a, v, borrow);
    c = borrow;
    return a;
#elif defined(__aarch64__)
    uint32_t r, vc, borrow;
    asm("subs %w0, %w3, %w4\n\tcset %w1, vs\n\tcset %w2, cc\n\torr %w1, %w2, %w1, lsl #8"
        : "=r"(r), "=r"(vc), "=r"(borrow) : "r"(a), "r"(b) : "cc");
    cpu.flags.nz = r;
    cpu.flags.vcn = vc;
    c = borrow;
    return r;
#elif defined(__arm__)
    uint32_t r, vc;
#if defined(__thumb__)
    asm("subs %0, %2, %3\n\tmov %1, #0\n\tit cc\n\torrcc %1, %1, #1\n\tit vs\n\torrvs %1, %1, #256"
#else
    asm("subs %0, %2, %3\n\tmov %1, #0\n\torrcc %1, %1, #1\n\torrvs %1, %1, #256"
#endif
        : "=r"(r), "=r"(vc) : "r"(a), "r"(b) : "cc");
    cpu.flags.nz = r;
    cpu.flags.vcn = vc;
    c = vc;
    return r;
#else
    uint32_t r;
    int32_t ignored;
    c = __builtin_sub_overflow(a, b, &r);
    const bool v = __builtin_sub_overflow(static_cast<int32_t>(a), static_cast<int32_t>(b), &ignored);
    set_flags(cpu, r, v, c);
    return r;
#endif
}

template <int S> inline uint32_t flags_add(CpuBlock& cpu, uint32_t d, uint32_t s) {
    uint32_t c;
    const uint32_t r = add_setting_flags(cpu, d << top_shift<S>, s << top_shift<S>, c);
    cpu.x = static_cast<uint8_t>(c);
    return r >> top_shift<S>;
}

// Subtraction d - s; C is the borrow. Returns the difference, and the borrow
// as the low byte of c.
template <int S> inline uint32_t subtract(CpuBlock& cpu, uint32_t d, uint32_t s, uint32_t& c) {
    return sub_setting_flags(cpu, d << top_shift<S>, s << top_shift<S>, c) >> top_shift<S>;
}

template <int S> inline uint32_t flags_cmp(CpuBlock& cpu, uint32_t d, uint32_t s) {
    uint32_t c;
    return subtract<S>(cpu, d, s, c);
}

template <int S> inline uint32_t flags_sub(CpuBlock& cpu, uint32_t d, uint32_t s) {
    uint32_t c;
    const uint32_t r = subtract<S>(cpu, d, s, c);
    cpu.x = static_cast<uint8_t>(c);
    return r;
}

// ADDX/SUBX/NEGX: the carry includes X; Z only ever goes from 1 to 0, so a
// zero result leaves the word Z comes from as it was.
template <int S> inline void set_flags_keep_z(CpuBlock& cpu, uint32_t r, bool v, bool c) {
    const uint32_t top = r << top_shift<S>;
    if (top) cpu.flags.nz = top;
    else cc_set_nz(cpu.flags, false, cc_z(cpu.flags));
    set_vc(cpu, v, c);
}

#if defined(__arm__) || defined(__aarch64__)
// ADDX.L and SUBX.L on ARM: the host's add or subtract with carry, X first
// put into the host's carry (a subtraction's carry is the inverse of its
// borrow), its C and V read as in add_setting_flags. Returns the result and
// the packed C and V word (c | v << 8); Z is left to the caller.
[[gnu::always_inline]] inline uint32_t extended_setting_flags(bool subtract, uint32_t d, uint32_t s, uint32_t x,
                                                              uint32_t& vc) {
    uint32_t r;
#if defined(__aarch64__)
    uint32_t carry;
    if (subtract)
        asm("cmp wzr, %w5\n\tsbcs %w0, %w3, %w4\n\tcset %w1, vs\n\tcset %w2, cc\n\torr %w1, %w2, %w1, lsl #8"
            : "=r"(r), "=r"(vc), "=r"(carry) : "r"(d), "r"(s), "r"(x) : "cc");
    else
        asm("cmp %w5, #1\n\tadcs %w0, %w3, %w4\n\tcset %w1, vs\n\tcset %w2, cs\n\torr %w1, %w2, %w1, lsl #8"
            : "=r"(r), "=r"(vc), "=r"(carry) : "r"(d), "r"(s), "r"(x) : "cc");
#else
    // The carry is put in from X's own register, which then takes the word.
    vc = x;
#if defined(__thumb__)
    if (subtract)
        asm("rsbs %1, %1, #0\n\tsbcs %0, %2, %3\n\tmov %1, #0\n\tit cc\n\torrcc %1, %1, #1\n\tit vs\n\torrvs %1, %1, #256"
            : "=r"(r), "+r"(vc) : "r"(d), "r"(s) : "cc");
    else
        asm("lsrs %1, %1, #1\n\tadcs %0, %2, %3\n\tmov %1, #0\n\tit cs\n\torrcs %1, %1, #1\n\tit vs\n\torrvs %1, %1, #256"
            : "=r"(r), "+r"(vc) : "r"(d), "r"(s) : "cc");
#else
    if (subtract)
        asm("rsbs %1, %1, #0\n\tsbcs %0, %2, %3\n\tmov %1, #0\n\torrcc %1, %1, #1\n\torrvs %1, %1, #256"
            : "=r"(r), "+r"(vc) : "r"(d), "r"(s) : "cc");
    else
        asm("lsrs %1, %1, #1\n\tadcs %0, %2, %3\n\tmov %1, #0\n\torrcs %1, %1, #1\n\torrvs %1, %1, #256"
            : "=r"(r), "+r"(vc) : "r"(d), "r"(s) : "cc");
#endif
#endif
    return r;
}

// Their flags: Z only ever goes from 1 to 0, and the word of C and V also
// clears n_hi; X takes C, the word's low byte.
[[gnu::always_inline]] inline uint32_t flags_extended_long(CpuBlock& cpu, bool subtract, uint32_t d, uint32_t s) {
    uint32_t vc;
    const uint32_t r = extended_setting_flags(subtract, d, s, cpu.x, vc);
    cpu.flags.vcn = vc;
    cpu.x = static_cast<uint8_t>(vc);
    if (r) cpu.flags.nz = r;
    else if (cpu.flags.nz) cpu.flags.nz = 1;
    return r;
}
#endif

// ADDX/SUBX/NEGX: the carry includes X.
template <int S> inline uint32_t flags_addx(CpuBlock& cpu, uint32_t d, uint32_t s) {
#if defined(__arm__) || defined(__aarch64__)
    if constexpr (S == L) return flags_extended_long(cpu, false, d, s);
#endif
    d &= size_mask<S>, s &= size_mask<S>;
    const uint64_t full = uint64_t{d} + s + cpu.x;
    const uint32_t r = static_cast<uint32_t>(full) & size_mask<S>;
    const uint32_t c = static_cast<uint32_t>(full >> bits<S>) & 1;
    set_flags_keep_z<S>(cpu, r, msb<S>((s ^ r) & (d ^ r)), c);
    cpu.x = static_cast<uint8_t>(c);
    return r;
}

template <int S> inline uint32_t flags_subx(CpuBlock& cpu, uint32_t d, uint32_t s) {
#if defined(__arm__) || defined(__aarch64__)
    if constexpr (S == L) return flags_extended_long(cpu, true, d, s);
#endif
    d &= size_mask<S>, s &= size_mask<S>;
    const uint32_t r = (d - s - cpu.x) & size_mask<S>;
    const uint32_t c = uint64_t{s} + cpu.x > d;
    set_flags_keep_z<S>(cpu, r, msb<S>((s ^ d) & (r ^ d)), c);
    cpu.x = static_cast<uint8_t>(c);
    return r;
}

// The sixteen conditions, each reading only the flags it needs.
template <int CC> inline bool condition(const CpuBlock& cpu) {
    const FlagState& f = cpu.flags;
    const bool n = cc_n(f), z = cc_z(f), v = f.v, c = f.c;
    if constexpr (CC == 0) return true;                      // T
    else if constexpr (CC == 1) return false;                // F
    else if constexpr (CC == 2) return !(c | z);             // HI
    else if constexpr (CC == 3) return c | z;                // LS
    else if constexpr (CC == 4) return !c;                   // CC
    else if constexpr (CC == 5) return c;                    // CS
    else if constexpr (CC == 6) return !z;                   // NE
    else if constexpr (CC == 7) return z;                    // EQ
    else if constexpr (CC == 8) return !v;                   // VC
    else if constexpr (CC == 9) return v;                    // VS
    else if constexpr (CC == 10) return !n;                  // PL
    else if constexpr (CC == 11) return n;                   // MI
    else if constexpr (CC == 12) return n == v;              // GE
    else if constexpr (CC == 13) return n != v;              // LT
    else if constexpr (CC == 14) return !z && n == v;        // GT
    else return z || n != v;                                 // LE
}

// ---- privilege and program counter ----------------------------------------

// Privileged instructions in user mode: back to the opcode word, vector 8.
inline bool privilege_violation(CpuBlock& cpu) {
    if (cpu.s) return false;
    cpu.pc_ptr -= 2;
    cpu_exception(8);
    return true;
}

// A relative branch: pc_ptr = base + disp. A target outside the branch
// window is only a position relative to the current one: nothing is read
// there, because the budget ends with this instruction and the run loop
// maps the program counter again first thing after it (cpu_branch_out).
[[gnu::always_inline]] inline void branch_from(CpuBlock& cpu, const uint8_t* base, int32_t disp) {
    const uintptr_t target = reinterpret_cast<uintptr_t>(base) + static_cast<uintptr_t>(disp);
    cpu.pc_ptr = reinterpret_cast<const uint8_t*>(target);
    if (!in_branch_window(cpu, target)) [[unlikely]] {
        cpu.branch_out = true;
        cpu_end_budget(cpu);
    }
}

// An absolute jump. The branch window lies inside one stretch of the map in
// which consecutive addresses are consecutive host bytes, the stretch
// pc_base and pc_base_ptr belong to; a target whose position, counted from
// that pair, falls inside the window is therefore that very byte, and the
// jump moves pc_ptr alone, as a relative branch does. Anything else goes
// through set_pc.
[[gnu::always_inline]] inline void jump_to(CpuBlock& cpu, uint32_t address) {
    address &= 0xFFFFFF;
    const intptr_t offset = static_cast<int32_t>(address - cpu.pc_base);
    const uintptr_t target = reinterpret_cast<uintptr_t>(cpu.pc_base_ptr) + static_cast<uintptr_t>(offset);
    if (in_branch_window(cpu, target)) [[likely]] {
        cpu.pc_ptr = reinterpret_cast<const uint8_t*>(target);
        return;
    }
    set_pc(address);
}

inline void push32(CpuBlock& cpu, uint32_t v) {
    cpu.a[7] -= 4;
    cpu_write32(cpu.fast, cpu.a[7], v);
}
inline uint32_t pop32(CpuBlock& cpu) {
    uint32_t v = cpu_read32(cpu.fast, cpu.a[7]);
    cpu.a[7] += 4;
    return v;
}
inline uint16_t pop16(CpuBlock& cpu) {
    uint16_t v = cpu_read16(cpu.fast, cpu.a[7]);
    cpu.a[7] += 2;
    return v;
}

}  // namespace m68k
