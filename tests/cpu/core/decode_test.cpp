// The decoder's figures and its edge cases, from the expanded table.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <ostream>
#include <string>

#include "cpu/cpu.h"
#include "cpu/patterns.h"
#include "support/child_process.h"

namespace {

// Checks the opcode tables that cpu_init builds once for each suite: instruction_table, which
// describes an opcode, and dispatch_table, which holds the entry that runs it. Opcodes form
// groups: a representative has link -1, and a member's link holds the opcode of its
// representative. The first tests sweep all 65536 opcodes and compare totals, then single opcodes
// and whole ranges are checked against known decodings. The death tests at the end damage
// instruction_table and expect build_dispatch to abort.
class DecodeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { cpu_init(); }
    static const InstructionDesc& desc(uint32_t op) { return instruction_table[op]; }
};

TEST_F(DecodeTest, FiguresOfTheExpansion) {
    int legal = 0, reps = 0, illegal_entries = 0;
    for (uint32_t op = 0; op < 65536; ++op) {
        const InstructionDesc& d = desc(op);
        // Counted before the mnemonic test below, so that opcodes without a mnemonic are included.
        if (dispatch_table[op] == op_illegal) ++illegal_entries;
        if (!d.mnemonic) continue;
        ++legal;
        if (d.link == -1) {
            ++reps;
            continue;
        }
        // Every member leads to a representative of its own mnemonic and
        // dispatches to that representative's handler.
        const InstructionDesc& r = desc(static_cast<uint32_t>(d.link));
        // Links are one step deep: a member may not point to another member. ASSERT ends the test
        // at the first bad opcode.
        ASSERT_EQ(r.link, -1) << std::hex << op;
        ASSERT_EQ(r.mnemonic, d.mnemonic) << std::hex << op;
        // Entries are compared through group_handler, so two different dispatch entries still pass
        // if they resolve to the same group handler.
        ASSERT_EQ(group_handler(dispatch_table[op]), group_handler(dispatch_table[d.link])) << std::hex << op;
    }
    // Legal and illegal entries must fill the table: 46109 + 19427 = 65536. A change to one figure
    // therefore has to be matched in the other.
    EXPECT_EQ(legal, 46109);
    EXPECT_EQ(reps, 1546);
    EXPECT_EQ(illegal_entries, 19427);

    int listed = 0;
    // Two levels of termination: a null pointer ends the list of arrays, and an entry with a null
    // handler ends each array.
    for (const HandlerEntry* const* list = handler_list; *list; ++list)
        for (const HandlerEntry* e = *list; e->handler; ++e) ++listed;
    // One listed handler for each representative, hence the same figure as reps.
    EXPECT_EQ(listed, 1546);
}

TEST_F(DecodeTest, HandlersPerMnemonic) {
    // The counts add up to 1546, the number of representatives, so a regrouped mnemonic changes
    // that total as well.
    const std::map<std::string, int> expected = {
        {"MOVE", 281}, {"Scc", 128},  {"ADD", 104},    {"SUB", 104},    {"OR", 78},
        {"AND", 78},   {"CMP", 59},   {"EOR", 48},     {"Bcc", 30},     {"TST", 26},
        {"ADDA", 26},  {"SUBA", 26},  {"MOVEA", 24},   {"NEGX", 24},    {"CLR", 24},
        {"NEG", 24},   {"NOT", 24},   {"CMPA", 24},    {"BTST", 22},    {"MV2SR", 22},
        {"BCHG", 20},  {"BCLR", 20},  {"BSET", 20},    {"MVMEL", 18},   {"DBcc", 16},
        {"MVMLE", 14}, {"CHK", 12},   {"DIVU", 11},    {"DIVS", 11},    {"MULU", 11},
        {"MULS", 11},  {"LEA", 9},    {"PEA", 9},      {"JSR", 9},      {"JMP", 9},
        {"MVSR2", 8},  {"NBCD", 8},   {"ASRW", 7},     {"ASLW", 7},     {"LSRW", 7},
        {"LSLW", 7},   {"ROXRW", 7},  {"ROXLW", 7},    {"RORW", 7},     {"ROLW", 7},
        {"SUBX", 6},   {"ADDX", 6},   {"ASR", 6},      {"LSR", 6},      {"ROXR", 6},
        {"ROR", 6},    {"ASL", 6},    {"LSL", 6},      {"ROXL", 6},     {"ROL", 6},
        {"CMPM", 3},   {"EXG", 3},    {"ORSR", 2},     {"MVPMR", 2},    {"MVPRM", 2},
        {"ANDSR", 2},  {"EORSR", 2},  {"EXT", 2},      {"BSR", 2},      {"SBCD", 2},
        {"ABCD", 2},   {"SWAP", 1},   {"TRAP", 1},     {"LINK", 1},     {"UNLK", 1},
        {"MVR2USP", 1}, {"MVUSP2R", 1}, {"RESET", 1},  {"NOP", 1},      {"STOP", 1},
        {"RTE", 1},    {"RTD", 1},    {"RTS", 1},      {"TRAPV", 1},    {"RTR", 1},
    };
    std::map<std::string, int> counted;
    for (uint32_t op = 0; op < 65536; ++op)
        if (desc(op).mnemonic && desc(op).link == -1) counted[mnemonic_name(desc(op).mnemonic)]++;
    // Map equality works both ways: a mnemonic missing from either side fails, not just a
    // differing count.
    EXPECT_EQ(counted, expected);
}

struct DecodeCase {
    uint16_t opcode;
    const char* mnemonic;  // nullptr: illegal
    uint32_t size;
    int32_t link;          // -2: not checked
};

std::ostream& operator<<(std::ostream& o, const DecodeCase& c) {
    return o << "opcode 0x" << std::hex << c.opcode;
}

// The parameter comes in through WithParamInterface because DecodeTest already supplies the Test
// base and the suite set-up that fills the tables.
class DecodeCases : public DecodeTest, public ::testing::WithParamInterface<DecodeCase> {};

TEST_P(DecodeCases, Decodes) {
    const DecodeCase& c = GetParam();
    const InstructionDesc& d = desc(c.opcode);
    // An illegal row ends here, so its size and link are never compared.
    if (!c.mnemonic) {
        EXPECT_EQ(d.mnemonic, 0u);
        EXPECT_EQ(dispatch_table[c.opcode], op_illegal);
        return;
    }
    // Must stop on failure, since the name lookup below needs a real mnemonic.
    ASSERT_NE(d.mnemonic, 0u);
    EXPECT_STREQ(mnemonic_name(d.mnemonic), c.mnemonic);
    EXPECT_EQ(d.size, c.size);
    if (c.link != -2) {
        EXPECT_EQ(d.link, c.link);
    }
}

// 0x61FF and 0x60FF sit in the byte groups: a low byte of 0xFF is the displacement -1 here, not
// the mark of a long displacement as on later 68000 family members. A low byte of 0 means a
// displacement word follows, so 0x6100 and 0x6000 lead word-sized groups of their own.
INSTANTIATE_TEST_SUITE_P(
    Table, DecodeCases,
    ::testing::Values(DecodeCase{0x6100, "BSR", 2, -1},      // BSR.W
                      DecodeCase{0x6101, "BSR", 1, -1},      // BSR.B leads its own group
                      DecodeCase{0x61FF, "BSR", 1, 0x6101},
                      DecodeCase{0x6000, "Bcc", 2, -1},      // BRA.W
                      DecodeCase{0x6001, "Bcc", 1, -1},
                      DecodeCase{0x60FF, "Bcc", 1, 0x6001},  // one BRA.B group
                      DecodeCase{0x4E74, "RTD", 0, -1},
                      DecodeCase{0x4AC0, nullptr, 0, 0},     // TAS is absent
                      DecodeCase{0x4AFC, nullptr, 0, 0},     // ILLEGAL
                      DecodeCase{0x4E7A, nullptr, 0, 0},     // MOVEC
                      DecodeCase{0x7000, "MOVE", 3, -1},     // MOVEQ
                      DecodeCase{0x7EFF, "MOVE", 3, 0x7000},
                      DecodeCase{0x7100, nullptr, 0, 0},
                      DecodeCase{0x5008, nullptr, 0, 0},     // ADDQ.B to An
                      DecodeCase{0x5048, "ADDA", 2, -2},     // ADDQ.W to An
                      DecodeCase{0x0101, "BTST", 3, -2},     // BTST D0,D1
                      DecodeCase{0x0111, "BTST", 1, -2},     // BTST D0,(A1)
                      DecodeCase{0x4A08, nullptr, 0, 0},     // TST.B A0
                      DecodeCase{0x4A48, "TST", 2, -2},      // TST.W A0
                      DecodeCase{0x4A7A, nullptr, 0, 0},     // TST.W (d16,PC)
                      DecodeCase{0x4E98, "JSR", 3, -2},      // JSR (A0)+
                      DecodeCase{0x4CE0, "MVMEL", 3, -2},    // MOVEM.L -(A0),regs
                      DecodeCase{0x48D8, "MVMLE", 3, -2},    // MOVEM.L regs,(A0)+
                      DecodeCase{0x40C0, "MVSR2", 2, -2},
                      DecodeCase{0xF000, nullptr, 0, 0},
                      DecodeCase{0xA000, nullptr, 0, 0}));

// Bits 8 to 11 of a branch word hold the condition, and the value 1 there encodes BSR.
TEST_F(DecodeTest, NoBranchWordIsACondition1Bcc) {
    for (uint32_t op = 0x6100; op <= 0x61FF; ++op)
        EXPECT_EQ(desc(op).mnemonic, static_cast<uint32_t>(M_BSR)) << std::hex << op;
}

TEST_F(DecodeTest, AllMoveqWordsFormOneGroup) {
    int members = 0;
    for (uint32_t op = 0x7000; op <= 0x7FFF; ++op) {
        // Bit 8 must be clear in MOVEQ. That leaves 8 registers times 256 immediate bytes, the
        // 2048 members expected below.
        if (op & 0x100) {
            EXPECT_EQ(desc(op).mnemonic, 0u) << std::hex << op;
            continue;
        }
        ++members;
        EXPECT_EQ(group_handler(dispatch_table[op]), group_handler(dispatch_table[0x7000])) << std::hex << op;
        // 0x7000 is the representative and has link -1, so it cannot pass the link check.
        if (op != 0x7000) {
            EXPECT_EQ(desc(op).link, 0x7000) << std::hex << op;
        }
    }
    EXPECT_EQ(members, 2048);
}

TEST_F(DecodeTest, ModeHelpers) {
    EXPECT_EQ(mode_from_mr(5, 3), Ad16);
    // Under mode 7 the register number selects the addressing mode, and numbers 5 and 7 select
    // none.
    EXPECT_EQ(mode_from_mr(7, 0), absw);
    EXPECT_EQ(mode_from_mr(7, 4), Immd);
    EXPECT_EQ(mode_from_mr(7, 5), BadMode);
    EXPECT_EQ(mode_from_mr(7, 7), BadMode);
    // Only the leading name counts: the text after it, here a bracket or a comma with a second
    // mode, is ignored.
    EXPECT_EQ(mode_from_name("PC8r]"), PC8r);
    EXPECT_EQ(mode_from_name("Apdi,Immd"), Apdi);
}

using DecodeDeathTest = DecodeTest;

// A linked opcode whose representative has no handler, or a representative
// left without one, is a table inconsistency: the program aborts.
TEST_F(DecodeDeathTest, LinkToAnUnservedOpcodeAborts) {
    GRAPHITE_SKIP_UNLESS_FORK();
    // The statement runs in a child process, so the damaged table entries never reach the other
    // tests.
    EXPECT_DEATH(
        {
            instruction_table[0x4AC0].mnemonic = M_TST;
            instruction_table[0x4AC0].link = 0x4AFC;  // illegal: no handler
            build_dispatch();
        },
        "");
}

TEST_F(DecodeDeathTest, RepresentativeWithoutHandlerAborts) {
    GRAPHITE_SKIP_UNLESS_FORK();
    EXPECT_DEATH(
        {
            instruction_table[0x4AFC].mnemonic = M_NOP;
            build_dispatch();
        },
        "");
}

}  // namespace
