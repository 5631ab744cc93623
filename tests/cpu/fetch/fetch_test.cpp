// Instruction fetch never reads outside the host buffer it runs in: running
// off the end of RAM, ROM or the register bytes, and branching across a
// bank boundary, continue at the address the memory map gives.
#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>

#include "banked_map.h"
#include "cpu/cpu.h"
#include "hw/memory.h"

namespace {

void put16(uint32_t a, uint16_t v) {
    *mem_host_ptr(a) = static_cast<uint8_t>(v >> 8);
    *mem_host_ptr(a + 1) = static_cast<uint8_t>(v);
}
void code(uint32_t at, std::initializer_list<uint16_t> words) {
    for (uint16_t w : words) put16(at, w), at += 2;
}
void code(uint32_t at, const uint16_t (&words)[2]) {
    put16(at, words[0]);
    put16(at + 2, words[1]);
}

constexpr uint16_t NOP = 0x4E71;
constexpr uint16_t MOVEQ_5_D0 = 0x7005;

class FetchTest : public ::testing::Test {
protected:
    void SetUp() override {
        banked_cpu_reset();
    }
};

struct RunOffCase {
    const char* name;
    uint32_t start;      // NOPs from here to the buffer's end
    uint32_t buffer_end; // 68000 address just past the buffer
    uint32_t wraps_to;   // address the map gives the next byte
};

std::ostream& operator<<(std::ostream& o, const RunOffCase& c) { return o << c.name; }

class RunOff : public FetchTest, public ::testing::WithParamInterface<RunOffCase> {};

TEST_P(RunOff, ContinuesWhereTheMapRepeats) {
    const RunOffCase& c = GetParam();
    int nops = 0;
    for (uint32_t a = c.start; a < c.buffer_end; a += 2, ++nops) put16(a, NOP);
    put16(c.wraps_to, MOVEQ_5_D0);
    set_pc(c.start);
    for (int i = 0; i <= nops; ++i) cpu_step();
    EXPECT_EQ(cpu.d[0], 5u) << c.name;
    EXPECT_EQ(get_pc(), c.buffer_end + 2) << c.name;
}

// The run loop reads instructions without a limit test per instruction:
// straight-line code from well before a buffer's end, thousands of
// instructions long, must still leave it exactly where the map says, with
// the tick after every 641 passes as ever. The buffers here are exactly
// their size, so the sanitizer build reports any read past one.
constexpr uint16_t STOP = 0x4E72;
bool stop_for_good() { return cpu.mask == 7; }

TEST_P(RunOff, RunLoopContinuesWhereTheMapRepeats) {
    const RunOffCase& c = GetParam();
    // Far enough before the end that the run starts outside the stretch
    // where the loop limits its budget; for the register bytes, their start.
    const uint32_t buffer_start = c.buffer_end - (c.buffer_end >= 0x600000 && c.buffer_end <= 0x600020 ? 0x20 : 0x4000);
    const uint32_t first = c.start == 0x600010 ? c.start : buffer_start;
    uint32_t nops = 0;
    for (uint32_t a = first; a < c.buffer_end; a += 2, ++nops) put16(a, NOP);
    code(c.wraps_to, {MOVEQ_5_D0, STOP, 0x2700});
    set_pc(first);
    tick_counter = 0;
    cpu_wait_hook = stop_for_good;
    cpu_run();
    cpu_wait_hook = nullptr;
    EXPECT_EQ(cpu.d[0], 5u) << c.name;
    EXPECT_EQ(get_pc(), c.buffer_end + 6) << c.name;
    // NOPs, MOVEQ and STOP, then the one STOP-wait pass the hook ends.
    const uint64_t passes = nops + 2;
    EXPECT_EQ(banked_ticks, passes / 641) << c.name;
    EXPECT_EQ(static_cast<uint64_t>(tick_counter), passes % 641) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, RunOff,
    ::testing::Values(RunOffCase{"RAM end, 256 KB mirror", 0x03FFE0, 0x040000, 0x000000},
                      RunOffCase{"ROM end, seen twice", 0x2FFFF0, 0x300000, 0x200000},
                      RunOffCase{"ROM into the register bank", 0x5FFFF8, 0x600000, 0x600000},
                      RunOffCase{"register bytes repeat", 0x600010, 0x600020, 0x600000},
                      RunOffCase{"bank 0 into ROM", 0x1FFFF0, 0x200000, 0x200000}));

TEST_F(FetchTest, InstructionStraddlingTheRamEndTakesItsTailFromTheMirror) {
    // MOVE.L #$12345678,D1 at 0x3FFFC: the immediate's low word is the
    // first word of RAM.
    code(0x03FFFC, {0x223C, 0x1234});
    put16(0x000000, 0x5678);
    put16(0x000002, MOVEQ_5_D0);
    set_pc(0x03FFFC);
    cpu_step();
    EXPECT_EQ(cpu.d[1], 0x12345678u);
    EXPECT_EQ(get_pc(), 0x040002u);
    cpu_step();
    EXPECT_EQ(cpu.d[0], 5u);
}

struct BranchCase {
    const char* name;
    uint32_t at;
    uint16_t words[2];  // a second word of NOP when unused
    uint32_t target;
};

std::ostream& operator<<(std::ostream& o, const BranchCase& c) { return o << c.name; }

class BranchAcross : public FetchTest, public ::testing::WithParamInterface<BranchCase> {};

TEST_P(BranchAcross, LandsOnTheTargetsOwnBuffer) {
    const BranchCase& c = GetParam();
    code(c.at, c.words);
    put16(c.target, MOVEQ_5_D0);
    cpu.d[2] = 1;  // DBF count
    set_pc(c.at);
    cpu_step();
    EXPECT_EQ(get_pc(), c.target) << c.name;
    cpu_step();
    EXPECT_EQ(cpu.d[0], 5u) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, BranchAcross,
    ::testing::Values(BranchCase{"BRA.B back out of ROM", 0x200000, {0x60FC, NOP}, 0x1FFFFE},
                      BranchCase{"BRA.W forward past RAM end", 0x03FFF0, {0x6000, 0x0100},
                                 0x0400F2},
                      BranchCase{"BSR.B over the ROM start", 0x1FFFFC, {0x6104, NOP}, 0x200002},
                      BranchCase{"DBF back below the window", 0x200004, {0x51CA, 0xFFF0},
                                 0x1FFFF6},
                      BranchCase{"BRA.B near the buffer end stays exact", 0x03FFF8,
                                 {0x6002, NOP}, 0x03FFFC}));

// JMP (A0): a target in the branch window moves only the pointer into the
// current buffer, anything else maps the program counter again; the
// address is taken to 24 bits either way, and get_pc must name the target
// the map reads the next instruction from.
struct JumpCase {
    const char* name;
    uint32_t at;
    uint32_t a0;
    uint32_t target;
};

std::ostream& operator<<(std::ostream& o, const JumpCase& c) { return o << c.name; }

class JumpTo : public FetchTest, public ::testing::WithParamInterface<JumpCase> {};

TEST_P(JumpTo, ReachesTheTargetTheMapGives) {
    const JumpCase& c = GetParam();
    code(c.at, {0x4ED0});  // JMP (A0)
    put16(c.target, MOVEQ_5_D0);
    cpu.a[0] = c.a0;
    set_pc(c.at);
    cpu_step();
    EXPECT_EQ(get_pc(), c.target) << c.name;
    cpu_step();
    EXPECT_EQ(cpu.d[0], 5u) << c.name;
    EXPECT_EQ(get_pc(), c.target + 2) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, JumpTo,
    ::testing::Values(JumpCase{"back inside the window", 0x001000, 0x000800, 0x000800},
                      JumpCase{"into a RAM mirror", 0x001000, 0x041100, 0x041100},
                      JumpCase{"from a RAM mirror to the first copy", 0x041000, 0x001100, 0x001100},
                      JumpCase{"upper address byte ignored", 0x001000, 0xFF001100, 0x001100},
                      JumpCase{"from ROM into RAM", 0x200000, 0x001000, 0x001000},
                      JumpCase{"from RAM into ROM", 0x001000, 0x200100, 0x200100}));

}  // namespace
