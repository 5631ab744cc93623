// Start-up decoding: the pattern table expanded into per-opcode descriptors,
// merged into handler groups, and the dispatch table filled from the
// generated handler lists.
#include <cstdlib>

#include "cpu/cpu.h"
#include "cpu/patterns.h"

DispatchTable dispatch_table;

const uint32_t quick_table[8] = {8, 1, 2, 3, 4, 5, 6, 7};
const uint32_t areg_byte_step[8] = {1, 1, 1, 1, 1, 1, 1, 2};

extern const HandlerEntry arith_handlers[], logic_handlers[], shift_handlers[], bit_handlers[],
    bcd_handlers[], move_handlers[], branch_handlers[], system_handlers[];

const HandlerEntry* const handler_list[] = {arith_handlers, logic_handlers,  shift_handlers,
                                            bit_handlers,   bcd_handlers,    move_handlers,
                                            branch_handlers, system_handlers, nullptr};

void build_dispatch() {
    for (OpcodeHandler& h : dispatch_table) h = op_illegal;
    for (const HandlerEntry* const* list = handler_list; *list; ++list) {
        for (const HandlerEntry* e = *list; e->handler; ++e) {
            // Every handler must serve a representative of the decoder's groups.
            const InstructionDesc& d = instruction_table[e->opcode];
            if (d.mnemonic == 0 || d.link != -1) std::abort();
            dispatch_table[e->opcode] = e->handler;
        }
    }
    for (uint32_t op = 0; op < 65536; ++op) {
        const InstructionDesc& d = instruction_table[op];
        if (d.mnemonic == 0) continue;
        if (d.link == -1) {
            if (dispatch_table[op] == op_illegal) std::abort();
            continue;
        }
        OpcodeHandler h = dispatch_table[d.link];
        if (h == op_illegal) std::abort();
        dispatch_table[op] = h;
    }
}

void cpu_init() {
    // flag_table[i]: C = bit 0, Z = bit 6, N = bit 7 of i, V = 0.
    for (int i = 0; i < 256; ++i) {
        ConditionFlags f{};
        f.c = static_cast<uint8_t>(i & 1);
        f.z = static_cast<uint8_t>(i >> 6 & 1);
        f.n = static_cast<uint8_t>(i >> 7 & 1);
        flag_table[i] = f;
    }
    read_patterns();
    merge_handlers();
    build_dispatch();
}
