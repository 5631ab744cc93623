// Start-up decoding: the pattern table expanded into per-opcode descriptors,
// merged into handler groups, and the dispatch table filled from the
// generated handler lists.
#include <cstdlib>

#include "cpu/cpu.h"
#include "cpu/patterns.h"

// Fills a table that maps each 16-bit opcode to its handler. In instruction_table, a link of -1
// marks the representative of a group, and other valid opcodes hold their representative's opcode
// there. Handlers are bound to representatives first, then copied to linked opcodes, and last
// replaced by per-register instances where a fast path exists. cpu_init runs these steps in that
// order because each builds on the one before.
DispatchTable dispatch_table;

extern const HandlerEntry arith_handlers[], logic_handlers[], shift_handlers[], bit_handlers[],
    bcd_handlers[], move_handlers[], branch_handlers[], system_handlers[];

extern const FastPath arith_fast_paths[], logic_fast_paths[], shift_fast_paths[], move_fast_paths[],
    branch_fast_paths[];

const FastPath* const fast_path_list[] = {arith_fast_paths, logic_fast_paths, shift_fast_paths,
                                          move_fast_paths, branch_fast_paths, nullptr};

const HandlerEntry* const handler_list[] = {arith_handlers, logic_handlers,  shift_handlers,
                                            bit_handlers,   bcd_handlers,    move_handlers,
                                            branch_handlers, system_handlers, nullptr};

void build_dispatch() {
    // op_illegal also marks entries not yet filled, which the second pass tests for.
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
            // A representative that no handler list covers stops start-up here.
            if (dispatch_table[op] == op_illegal) std::abort();
            continue;
        }
        OpcodeHandler h = dispatch_table[d.link];
        if (h == op_illegal) std::abort();
        dispatch_table[op] = h;
    }
}

// The representative opcode whose handler is h; aborts when none is.
static uint32_t representative_of(OpcodeHandler h) {
    for (const HandlerEntry* const* list = handler_list; *list; ++list)
        for (const HandlerEntry* e = *list; e->handler; ++e)
            if (e->handler == h) return e->opcode;
    std::abort();
}

void install_fast_paths() {
    for (const FastPath* const* list = fast_path_list; *list; ++list) {
        for (const FastPath* f = *list; f->group; ++f) {
            const uint32_t rep = representative_of(f->group);
            for (uint32_t op = 0; op < 65536; ++op) {
                // The representative's own link is -1, so it needs the separate test against rep.
                if (op != rep && instruction_table[op].link != static_cast<int32_t>(rep)) continue;
                // A negative position means no register field and selects index 0. With positions
                // 0 and 9, opcode 0xD481 gives rs 1 and rd 2, hence by_regs[10].
                const uint32_t rs = f->src_pos < 0 ? 0 : op >> f->src_pos & 7;
                const uint32_t rd = f->dst_pos < 0 ? 0 : op >> f->dst_pos & 7;
                dispatch_table[op] = f->by_regs[rs * 8 + rd];
            }
        }
    }
}

// Maps a per-register instance back to its group's handler; any other handler is returned
// unchanged.
OpcodeHandler group_handler(OpcodeHandler h) {
    for (const FastPath* const* list = fast_path_list; *list; ++list)
        for (const FastPath* f = *list; f->group; ++f)
            for (OpcodeHandler instance : f->by_regs)
                if (instance == h) return f->group;
    return h;
}

void cpu_init() {
    read_patterns();
    merge_handlers();
    build_dispatch();
    install_fast_paths();
    // This copies the finished entries, so later changes to dispatch_table would not reach
    // raw_dispatch_table.
    for (uint32_t raw = 0; raw < 65536; ++raw) raw_dispatch_table[raw] = dispatch_table[opcode_word(raw)];
}
