// AND, OR, EOR and NOT in their register, memory and immediate forms.
#include "cpu/handlers/ops.h"

namespace m68k {
namespace {

struct And { static uint32_t apply(uint32_t d, uint32_t s) { return d & s; } };
struct Or { static uint32_t apply(uint32_t d, uint32_t s) { return d | s; } };
struct Eor { static uint32_t apply(uint32_t d, uint32_t s) { return d ^ s; } };

// The source is fetched and read before the destination is set up, so its extension words are
// consumed first. Each operand's address is computed once, so (An)+ or -(An) moves An once
// although the destination is both read and written.
template <class Op, int S, int SM, int SP, int DM, int DP> inline void logic(uint16_t op, CpuBlock& cpu) {
    const Ea<S, SM, SP> src(cpu, op);
    const uint32_t s = src.read();
    const Ea<S, DM, DP> dst(cpu, op);
    const uint32_t r = Op::apply(dst.read(), s);
    flags_nz<S>(cpu, r);
    dst.write(r);
}

HANDLER(op_and) { logic<And, S, SM, SP, DM, DP>(op, cpu); }
HANDLER(op_or) { logic<Or, S, SM, SP, DM, DP>(op, cpu); }
HANDLER(op_eor) { logic<Eor, S, SM, SP, DM, DP>(op, cpu); }

HANDLER(op_not) {
    const Ea<S, SM, SP> e(cpu, op);
    // The complement also sets bits above the operand size; flags_nz shifts them out and write
    // drops them. NOT.B of 0x0F gives 0xFFFFFFF0: N set, Z clear, 0xF0 stored.
    const uint32_t r = ~e.read();
    flags_nz<S>(cpu, r);
    e.write(r);
}

}  // namespace
}  // namespace m68k

using namespace m68k;

#define H_AND(op, ...) REGS_ENTRY(op_and, op, __VA_ARGS__)
#define H_OR(op, ...) REGS_ENTRY(op_or, op, __VA_ARGS__)
#define H_EOR(op, ...) REGS_ENTRY(op_eor, op, __VA_ARGS__)
#define H_NOT(op, ...) REGS_ENTRY(op_not, op, __VA_ARGS__)

// EOR has its source register at bit 9 and its destination at bit 0, the reverse of AND. NOT fixes
// only its source.
extern const FastPath logic_fast_paths[] = {
    FAST_PATH_REGS(op_and, true, true, 3, Dreg, 0, Dreg, 9, 0)
    FAST_PATH_REGS(op_eor, true, true, 3, Dreg, 9, Dreg, 0, 0)
    FAST_PATH_REGS(op_not, true, false, 1, Dreg, 0, NoMode, -1, 0)
    {}};

// The included rows expand through the H_ macros, which must be defined above.
extern const HandlerEntry logic_handlers[] = {
#include "cpu/handlers_logic.inc"
    {nullptr, 0}};
