// The emulated MC68000: programmer-visible state, the split status register,
// the pending-event word and the run loop.
#pragma once
#include <bit>
#include <cstdint>

// The condition codes as the handlers keep them between instructions: N and
// Z are held in one word, the result they come from, since most results
// are overwritten before anything reads their flags; V and C are bytes 0
// or 1. A result of size S is stored shifted to the top of the low 32 bits
// (zero above them), so one store sets both flags:
//   Z = (low 32 bits == 0), N = (nz > 0x7FFFFFFF)
// that is N is bit 31 or anything above it. The one pair no result gives,
// N and Z both set (status-register writes, instructions that change only
// one of the two), is 1 << 32; cc_set_nz builds the word for any pair.
//
// On ARM a 64-bit word costs two stores on 32-bit processors and a
// flag-setting add gives both carry and overflow to a few conditional
// instructions, so there the word is 32 bits and that pair is marked by a
// byte beside C and V: N = bit 31 of nz or n_hi. The three bytes are
// written together as one word wherever V and C are set, which clears n_hi
// at the same time.
struct FlagState {
#if defined(__arm__) || defined(__aarch64__)
    uint32_t nz;
    union {
        struct {
            uint8_t c, v, n_hi, unused;
        };
        uint32_t vcn;  // c | v << 8 | n_hi << 16: C in the low byte, which
                       // a byte store of the word copies to X
    };
#else
    uint64_t nz;
    uint8_t v, c;
#endif
};

struct CpuHandle;
using OpcodeHandler = void (*)(const uint8_t* next, int32_t budget, CpuHandle handle);
using DispatchTable = OpcodeHandler[65536];

struct CpuState {
    uint32_t d[8];
    uint32_t a[8];          // a[7] is always the active stack pointer
    uint32_t other_sp;      // the inactive stack pointer
    uint16_t sr;            // packed SR; current only after make_sr
    uint8_t t, s, x, stopped;
    int32_t mask;           // interrupt priority mask 0..7
    uint32_t pc_base;       // 68000 address at which the PC was last set
    const uint8_t* pc_ptr;  // next instruction or extension word
    const uint8_t* pc_base_ptr;
    uint32_t vbr, sfc, dfc;
    // The condition codes, as cc: kept with the registers so that a handler
    // reaches both from one base address (on ARM each global's address is
    // built or loaded on its own).
    FlagState flags;
    // The run loop's branch window and budget, seen by the handlers as
    // cpu_fetch_start, cpu_fetch_span, cpu_budget, cpu_budget_banked and
    // cpu_branch_out (below), kept here for the same reason.
    const uint8_t* fetch_start;
    uintptr_t fetch_span;
    int32_t budget, budget_banked;
    bool branch_out;
};
// Bank 0 as the processor's data accesses see it (mem_fast, hw/memory.h):
// its inlined accessors go straight to its host buffer for an address inside
// its first copy (and, for words and longs, an even one), and to the full
// accessors for everything else. The limits count what can be reached
// directly: bytes, and words and longs by their even address halved, so an
// odd address, rotated right by one, is always beyond them. A memory
// provider that leaves them 0 gets every access through the full accessors.
struct MemFastPath {
    uint8_t* base;
    uint32_t bytes;  // addresses below this are bank 0 bytes
    uint32_t words;  // halved even addresses of whole words in the copy
    uint32_t longs;  // halved even addresses of whole longs in the copy
};

// The state, bank 0's direct path and the table the run loop dispatches
// through (raw_dispatch_table, below) in one object. The handlers and every
// helper they call take it as `cpu` (hiding the global reference of that
// name) from the handle each handler is handed and hands on.
struct CpuBlock : CpuState {
    MemFastPath fast;
    DispatchTable raw_dispatch;
};
extern CpuBlock cpu_block;
inline constexpr CpuState& cpu = cpu_block;
inline constexpr FlagState& cc = cpu.flags;

// How a handler reaches the block. On ARM building the address of a global
// costs two instructions (a literal load on ARMv5) in every handler that
// touches it, so there the handle is the block's address, which goes from
// handler to handler in a register. On x86-64 an instruction names a
// global's address itself: the handle is empty (an empty argument takes no
// register) and stands for the global block.
#if defined(__arm__) || defined(__aarch64__)
struct CpuHandle {
    CpuBlock* block;
};
[[gnu::always_inline]] inline CpuBlock& block_of(CpuHandle h) {
    // Handed on unchanged, the address would stay in its argument register
    // through the whole handler, and GCC would copy it into another for the
    // handler's own accesses, short of a scratch register on 32-bit ARM
    // (where it then saves and restores the link register). Passed through
    // an empty asm it is a value of the handler's own, which the allocator
    // keeps in that register and hands on from there.
    CpuBlock* block = h.block;
    asm("" : "+r"(block));
    return *block;
}
[[gnu::always_inline]] inline CpuHandle handle_of(CpuBlock& block) { return {&block}; }
#else
struct CpuHandle {};
[[gnu::always_inline]] inline CpuBlock& block_of(CpuHandle) { return cpu_block; }
[[gnu::always_inline]] inline CpuHandle handle_of(CpuBlock&) { return {}; }
#endif

// N, Z, V, C as one byte each (0 or 1), in the byte order V, C, N, Z.
union ConditionFlags {
    uint32_t all;
    struct {
        uint8_t v, c, n, z;
    };
};

enum : uint32_t {
    EV_STOPPED = 0x002,
    EV_IRQ_NEXT = 0x008,
    EV_TRACE_NEXT = 0x040,
    EV_TRACE = 0x080,
    EV_IRQ_NOW = 0x100,
    EV_ADDRESS_ERROR = 0x800,
    // Not the processor's: a front end's request that cpu_run return (see
    // cpu_request_run_end). Never part of a snapshot, and kept by cpu_reset.
    EV_RUN_END = 0x1000,
};

// The flags of a FlagState; the forms without one work on cc.
inline bool cc_n(const FlagState& f) {
#if defined(__arm__) || defined(__aarch64__)
    return ((f.nz >> 31) | f.n_hi) != 0;
#else
    return f.nz > 0x7FFFFFFFu;
#endif
}
inline bool cc_z(const FlagState& f) { return static_cast<uint32_t>(f.nz) == 0; }
inline void cc_set_nz(FlagState& f, bool n, bool z) {
#if defined(__arm__) || defined(__aarch64__)
    f.nz = z ? 0 : (n ? 0x80000000u : 1);
    f.n_hi = n && z;
#else
    f.nz = z ? (n ? uint64_t{1} << 32 : 0) : (n ? 0x80000000u : 1);
#endif
}
inline bool cc_n() { return cc_n(cc); }
inline bool cc_z() { return cc_z(cc); }
inline void cc_set_nz(bool n, bool z) { cc_set_nz(cc, n, z); }

// The four condition flags, as the status register and every reader sees
// them.
inline ConditionFlags read_cond_flags() {
    ConditionFlags f{};
    f.n = cc_n();
    f.z = cc_z();
    f.v = cc.v;
    f.c = cc.c;
    return f;
}
inline void write_cond_flags(ConditionFlags f) {
    cc_set_nz(f.n, f.z);
    cc.v = f.v;
    cc.c = f.c;
}

extern uint32_t cpu_events;
// The single pending interrupt level 1..7, -1 for none.
extern int32_t pending_irq_level;

extern int32_t tick_counter;
extern int32_t tick_period;

void make_sr();
void apply_sr();
uint32_t get_pc();
void set_pc(uint32_t address);
// get_pc of a state, in plain integers: after a branch out of its window
// pc_ptr may stand outside the buffer until the run loop maps it again.
inline uint32_t get_pc(const CpuState& s) {
    return s.pc_base +
           static_cast<uint32_t>(reinterpret_cast<uintptr_t>(s.pc_ptr) - reinterpret_cast<uintptr_t>(s.pc_base_ptr));
}

void cpu_init();
// Every piece of processor state back to its value at program start: the
// registers, the flags, cpu_events, pending_irq_level (-1), the tick
// counter and period, the fetch window and budget, the wait and fault
// hooks, the wait passes and the plain-path switch. The tables cpu_init
// builds are left as they are. Not the processor's reset exception, which
// is cpu_reset.
void cpu_state_reset();
void cpu_reset();
void cpu_exception(int vector);
int32_t take_irq_level();
void op_illegal(const uint8_t* next, int32_t budget, CpuHandle handle);

// The run loop. It returns when a front end asks it to
// (cpu_request_run_end; machine_run in hw/machine.h builds runs of so many
// ticks on it), or, for tools that need it to end at a STOP, when
// cpu_wait_hook says so. The STOP wait consults the hook at the start of a
// pass: on every pass on the plain path, otherwise at least once before
// every tick (see cpu_plain_path).
void cpu_run();
extern bool (*cpu_wait_hook)();
// The STOP-wait passes that have ticked since the last cpu_state_reset: a
// waiting pass counts towards the tick like an instruction, so a pass count
// less these is the number of instructions run.
extern uint64_t cpu_wait_passes;
// Makes the processor take its plain path: the STOP wait runs pass by pass,
// consulting cpu_wait_hook on each, instead of leaping over the passes in
// which nothing can happen to the pass of the next tick. Both give the
// same ticks after the same passes and take the same interrupts at the
// same passes; only the hook sees the difference.
extern bool cpu_plain_path;
// Exactly one pass of the run loop (fetch, dispatch, tick, events). In a
// STOP wait, the wait up to its end, or up to the pass at whose start a
// run-end request or the wait hook ends it.
void cpu_step();

// Told of every exception the processor takes, by vector, once its frame
// is written and the program counter stands at the handler; also of a
// division by zero (vector 5, which this processor never takes: the
// instruction just ends). A debugger sets it to stop on program faults;
// null otherwise.
extern void (*cpu_fault_hook)(int vector);
inline void cpu_note_zero_divide() {
    if (cpu_fault_hook) [[unlikely]] cpu_fault_hook(5);
}

// Opcode handlers and the dispatch table built by cpu_init.
// A handler takes the position just past its opcode word, the budget
// (cpu_run_next) and the handle of the block (CpuHandle). It makes the
// position pc_ptr before anything that reads pc_ptr: the instruction
// pointer then reaches the next handler in a register, and handlers that
// have no extension words need not store it. A handler that needs a field
// of its opcode reads the word again from just before that position; the
// many instances with their registers fixed need none, so the dispatch
// carries nothing but the position, the budget and the handle.
extern DispatchTable dispatch_table;

struct HandlerEntry {
    OpcodeHandler handler;
    uint16_t opcode;
};
// The representatives' handlers, one list per handler family, each ended by
// an entry with a null handler; handler_list itself ends with a null list.
extern const HandlerEntry* const handler_list[];

void build_dispatch();

// Fast paths: for a few of the most frequent groups, one instance of the
// group's handler per register pair, with the register numbers fixed at
// compile time instead of taken from the opcode word. install_fast_paths
// puts them into dispatch_table over the group's entries; they behave
// exactly as the handler they stand in for.
struct FastPath {
    OpcodeHandler group;  // the representative's handler; null ends a list
    int8_t src_pos, dst_pos;  // register fields fixed by the instances, -1 none
    OpcodeHandler by_regs[64];  // [source register * 8 + destination register]
};
extern const FastPath* const fast_path_list[];
void install_fast_paths();
// The handler of the group whose dispatch_table entry is h: h itself, or
// the group handler a fast path stands in for.
OpcodeHandler group_handler(OpcodeHandler h);

// Bounded instruction fetch. set_pc records the host buffer the program
// counter lies in. Relative branches whose target stays inside the branch
// window [cpu_fetch_start, cpu_fetch_limit] only move pc_ptr: from there at
// least FETCH_GUARD_BYTES of the buffer follow, as many as the longest
// budget of sequential instructions can read. A target outside it is mapped
// through set_pc after the instruction (cpu_branch_out); set_pc itself ends
// the budget when it lands closer to the end than the guard. The run loop
// checks pc_ptr only when its budget runs out (see run.cpp), and near the
// end of a buffer grants only as many passes as fit before it. At the very
// end set_pc copies the next instruction's bytes into a small scratch
// buffer and runs from there, so a fetch never reads outside a host buffer.
constexpr int MAX_INSTRUCTION_BYTES = 10;
constexpr int32_t MAX_BUDGET = 640;
constexpr int FETCH_GUARD_BYTES = (MAX_BUDGET + 1) * MAX_INSTRUCTION_BYTES;
inline constexpr const uint8_t*& cpu_fetch_start = cpu.fetch_start;
extern const uint8_t* cpu_fetch_limit;
// Whether the host pointer of the program counter is kept even. A host
// that loads a word from any address (x86, ARMv6 and later) reads opcodes
// wherever they are. One without unaligned loads (ARMv5) reads an opcode
// with one halfword load only from an even address, so there the program
// runs from its buffers only at even addresses: the 68000 fetches code at an
// odd address without a fault, and such code runs one instruction at a time
// from set_pc's scratch copy (kept even), which a relative branch to an odd
// target reaches through set_pc like any target outside its window.
#if defined(__arm__) && !defined(__ARM_FEATURE_UNALIGNED)
inline constexpr bool cpu_even_code = true;
#else
inline constexpr bool cpu_even_code = false;
#endif
// cpu_fetch_limit - cpu_fetch_start, so that one unsigned compare of
// target - cpu_fetch_start tests both ends; halved where code is kept even,
// the distance then rotated right by one, so that an odd one (a top bit
// set) is beyond it. An empty branch window has both pointers null.
inline constexpr uintptr_t& cpu_fetch_span = cpu.fetch_span;
inline bool in_branch_window(const CpuState& s, uintptr_t target) {
    const uintptr_t at = target - reinterpret_cast<uintptr_t>(s.fetch_start);
    if constexpr (cpu_even_code) return std::rotr(at, 1) <= s.fetch_span;
    else return at <= s.fetch_span;
}
inline bool in_branch_window(const uint8_t* target) {
    return in_branch_window(cpu, reinterpret_cast<uintptr_t>(target));
}
// The first byte of the buffer, and the last opcode position from which a
// whole instruction lies inside it: the run loop maps the program counter
// again when pc_ptr is outside [cpu_fetch_first, cpu_fetch_end].
extern const uint8_t* cpu_fetch_first;
extern const uint8_t* cpu_fetch_end;
// The host buffer set_pc took the window from.
extern const uint8_t* cpu_window_start;
extern const uint8_t* cpu_window_end;

// The run loop's budget: passes left before it leaves its fast path to
// tick, service events or re-check the fetch position. The loop tests only
// this value after each instruction, so whatever sets a bit in cpu_events
// while a handler runs must end the budget too (cpu_signal does both); the
// passes that were left are banked and still count towards the next tick.
// Inside a chain of handlers the budget travels in a register; cpu_budget
// holds it where a handler may end it and where the chain ends (see
// cpu_run_next).
inline constexpr int32_t& cpu_budget = cpu.budget;
inline constexpr int32_t& cpu_budget_banked = cpu.budget_banked;
// Set by a relative branch whose target lies outside the branch window: the
// program counter is mapped again right after that instruction, before the
// tick or any event can look at it, as if the branch had done it itself.
inline constexpr bool& cpu_branch_out = cpu.branch_out;

inline void cpu_end_budget(CpuState& s) {
    s.budget_banked += s.budget;
    s.budget = 0;
}
inline void cpu_end_budget() { cpu_end_budget(cpu); }

inline void cpu_signal(CpuState& s, uint32_t events) {
    cpu_events |= events;
    cpu_end_budget(s);
}
inline void cpu_signal(uint32_t events) { cpu_signal(cpu, events); }

// Asks the run loop to return, from anywhere: a frame hook, a fault hook,
// a handler. It returns where a pass ends, once every other event of that
// pass has been serviced, or at the start of a STOP-wait pass; calling
// cpu_run again goes on exactly as if it had never returned. cpu_step
// takes the request too when it is made during its pass. A request made
// between runs ends the next run before its first pass.
inline void cpu_request_run_end() { cpu_signal(EV_RUN_END); }

// The two opcode bytes at p as one host load reads them, and the opcode
// word (most significant byte first) they stand for. Where code is kept
// even the compiler is told so: it then loads a halfword instead of
// copying two bytes of unknown alignment (a call on ARMv5).
[[gnu::always_inline]] inline uint32_t cpu_load_raw_opcode(const uint8_t* p) {
    uint16_t raw;
    if constexpr (cpu_even_code) p = static_cast<const uint8_t*>(__builtin_assume_aligned(p, 2));
    __builtin_memcpy(&raw, p, 2);
    return raw;
}
[[gnu::always_inline]] inline uint16_t opcode_word(uint32_t raw) {
    if constexpr (std::endian::native == std::endian::little)
        return __builtin_bswap16(static_cast<uint16_t>(raw));
    else
        return static_cast<uint16_t>(raw);
}
// dispatch_table indexed by the raw opcode instead: what the run loop
// calls, so that it needs no byte swap before the call. cpu_init fills it
// from dispatch_table.
inline constexpr DispatchTable& raw_dispatch_table = cpu_block.raw_dispatch;

// Calls the handler of a raw opcode; at the end of a handler, as its last
// act, a jump. GCC for 64-bit ARM jumps through x16 and first moves the
// handler's address there from wherever it loaded it, one instruction per
// emulated instruction: the address is loaded into x16 itself instead.
[[gnu::always_inline]] inline void cpu_dispatch(CpuBlock& cpu, uint32_t raw, const uint8_t* next, int32_t budget) {
#if defined(__aarch64__)
    register OpcodeHandler handler asm("x16") = cpu.raw_dispatch[raw];
    asm("" : "+r"(handler));
    handler(next, budget, handle_of(cpu));
#else
    cpu.raw_dispatch[raw](next, budget, handle_of(cpu));
#endif
}

// The end of every handler: while the budget lasts, fetch the next opcode
// and go on to its handler. The call is the handler's last act, so the
// compiler turns it into a jump and instructions run from handler to
// handler without returning to the loop; where it cannot, the chain is
// still no deeper than one budget (at most MAX_BUDGET + 1 calls).
//
// The budget goes from handler to handler as an argument, so counting it
// down needs no memory access; a handler that can end it (anything that may
// reach cpu_end_budget) stores it into cpu_budget first, and this takes it
// from there. Where the chain ends, cpu_budget holds it again (-1, or less
// than the passes left if it was ended) for the loop.
[[gnu::always_inline]] inline void cpu_run_next(CpuBlock& cpu) {
    const int32_t budget = cpu.budget - 1;
    if (budget < 0) [[unlikely]] {
        cpu.budget = budget;
        return;
    }
    const uint8_t* next = cpu.pc_ptr + 2;
    cpu_dispatch(cpu, cpu_load_raw_opcode(next - 2), next, budget);
}
