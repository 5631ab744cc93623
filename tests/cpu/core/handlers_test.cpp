// Handler behaviour the recorded 68000 cases cannot show: user mode and
// privilege, this core's extra addressing modes, RTD, RESET, and the
// departures from the chip (zero divisor, BTST on an immediate).
#include "core_fixture.h"

#include <ostream>

namespace {

using HandlerTest = CoreTest;

// Runs short machine-code sequences on the CoreTest processor and checks the registers, stacks,
// flags and memory they leave. Each test starts in supervisor mode with A7 at SSP and the program
// counter at CODE; it may switch with user(), then sets registers, places words with code() and
// steps. user() overwrites both stack pointers, so it has to come before any change to A7. Tests
// that read cpu.sr after a step call make_sr() first. The privileged instructions share one
// parameterised test, since they must all fail in the same way.
struct PrivilegedCase {
    const char* name;
    uint16_t words[2];
};

std::ostream& operator<<(std::ostream& o, const PrivilegedCase& c) { return o << c.name; }

class Privileged : public CoreTest, public ::testing::WithParamInterface<PrivilegedCase> {};

// In user mode a privileged instruction changes nothing but takes vector 8
// with its own address stacked, before reading any extension word.
TEST_P(Privileged, RaisesVector8InUserMode) {
    const PrivilegedCase& c = GetParam();
    user(0x0000);
    // A marker for MOVE USP,A0: had the instruction run, A0 would no longer hold this value.
    cpu.a[0] = 0x1234;
    code({c.words[0], c.words[1]});
    cpu_step();
    EXPECT_EQ(get_pc(), vector_target(8)) << c.name;
    EXPECT_EQ(stacked_pc(), CODE) << c.name;
    EXPECT_EQ(stacked_sr(), 0x0000) << c.name;
    // The exception switched stacks, so the user pointer now lies aside, and unmoved: the frame
    // went to the supervisor stack.
    EXPECT_EQ(cpu.other_sp, USP) << c.name;
    EXPECT_EQ(cpu.a[0], 0x1234u) << c.name;
    // ORI and MOVE with 0x0700 set in the operand would have raised the interrupt mask to 7.
    EXPECT_EQ(cpu.mask, 0) << c.name;
}

// The second word is the immediate where the instruction takes one; the others are followed by
// 0x4E71, a NOP, or nothing that must be reached.
INSTANTIATE_TEST_SUITE_P(
    Table, Privileged,
    ::testing::Values(PrivilegedCase{"ORI to SR", {0x007C, 0x0700}},
                      PrivilegedCase{"ANDI to SR", {0x027C, 0x0000}},
                      PrivilegedCase{"EORI to SR", {0x0A7C, 0x0700}},
                      PrivilegedCase{"MOVE to SR", {0x46FC, 0x2700}},
                      PrivilegedCase{"MOVE A0,USP", {0x4E60, 0x4E71}},
                      PrivilegedCase{"MOVE USP,A0", {0x4E68, 0x4E71}},
                      PrivilegedCase{"RESET", {0x4E70, 0x4E71}},
                      PrivilegedCase{"STOP", {0x4E72, 0x2000}},
                      PrivilegedCase{"RTE", {0x4E73, 0x4E71}}));

TEST_F(HandlerTest, MoveFromSrWorksInUserMode) {
    user(0x0015);
    // The upper half is a marker: only the low word may be replaced, by 0x0015 (X, Z and C).
    cpu.d[0] = 0xABCD0000;
    code({0x40C0});  // MOVE SR,D0
    cpu_step();
    EXPECT_EQ(cpu.d[0], 0xABCD0015u);
    EXPECT_EQ(get_pc(), CODE + 2);
}

TEST_F(HandlerTest, CcrWritesWorkInUserModeAndKeepTheSystemByte) {
    user(0x0000);
    // ORI turns on all five flags so that the MOVE can be seen to replace them: 0x1F becomes 0x04,
    // not a mixture of both.
    code({0x003C, 0x001F, 0x44FC, 0x0004});  // ORI #$1F,CCR; MOVE #4,CCR
    cpu_step();
    make_sr();
    EXPECT_EQ(cpu.sr, 0x001F);
    cpu_step();
    make_sr();
    EXPECT_EQ(cpu.sr, 0x0004);
    EXPECT_EQ(cpu.s, 0);
}

TEST_F(HandlerTest, MoveToSrSwitchesToTheUserStack) {
    code({0x46FC, 0x0000});
    cpu_step();
    EXPECT_EQ(cpu.s, 0);
    EXPECT_EQ(cpu.a[7], USP);
    EXPECT_EQ(cpu.other_sp, SSP);
}

TEST_F(HandlerTest, RteToUserModeRestoresTheUserStack) {
    // Builds the six-byte frame by hand: the status word at 0x7FFA and the return address at
    // 0x7FFC. Popping it brings the supervisor pointer back to SSP before it is put aside, and the
    // clear S bit in the status word causes the switch.
    cpu.a[7] = SSP - 6;
    put16(SSP - 6, 0x0008);  // N
    put32(SSP - 4, 0x3000);
    code({0x4E73});
    cpu_step();
    EXPECT_EQ(get_pc(), 0x3000u);
    EXPECT_EQ(cpu.s, 0);
    EXPECT_EQ(cpu.a[7], USP);
    EXPECT_EQ(cpu.other_sp, SSP);
    EXPECT_EQ(read_cond_flags().n, 1);
}

TEST_F(HandlerTest, ResetInSupervisorModeChangesNothing) {
    cpu.d[1] = 7;
    // A mixture of set and clear flags, so that clearing them all or setting them all would both
    // show.
    write_cond_flags({.all = 0x01000100});
    code({0x4E70});
    cpu_step();
    EXPECT_EQ(get_pc(), CODE + 2);
    EXPECT_EQ(cpu.d[1], 7u);
    EXPECT_EQ(read_cond_flags().all, 0x01000100u);
    EXPECT_EQ(cpu.a[7], SSP);
}

TEST_F(HandlerTest, RtdConsumesOnlyItsOpcodeWord) {
    // On chips that have RTD a displacement word follows and a return address is popped. Here
    // neither happens: A7 stays put and the next word runs as an instruction.
    code({0x4E74, 0x7005});  // the next word is MOVEQ #5,D0
    cpu_step();
    EXPECT_EQ(get_pc(), CODE + 2);
    EXPECT_EQ(cpu.a[7], SSP);
    cpu_step();
    EXPECT_EQ(cpu.d[0], 5u);
}

TEST_F(HandlerTest, JsrPostincrementJumpsToTheOldAddress) {
    // The step is 4 bytes, so A0 ends at 0x3004 while the jump uses 0x3000.
    cpu.a[0] = 0x3000;
    code({0x4E98});  // JSR (A0)+
    cpu_step();
    EXPECT_EQ(get_pc(), 0x3000u);
    EXPECT_EQ(cpu.a[0], 0x3004u);
    EXPECT_EQ(cpu.a[7], SSP - 4);
    EXPECT_EQ(get32(SSP - 4), CODE + 2);
}

TEST_F(HandlerTest, JmpPredecrementJumpsToTheNewAddress) {
    cpu.a[1] = 0x3004;
    code({0x4EE1});  // JMP -(A1)
    cpu_step();
    EXPECT_EQ(get_pc(), 0x3000u);
    EXPECT_EQ(cpu.a[1], 0x3000u);
}

TEST_F(HandlerTest, JsrRelativeToA7UsesA7BeforeThePush) {
    // The target is 0x7000 + 0x10 = 0x7010; taking A7 after the push, 0x6FFC, would give 0x700C.
    cpu.a[7] = 0x7000;
    code({0x4EAF, 0x0010});  // JSR (16,A7)
    cpu_step();
    EXPECT_EQ(get_pc(), 0x7010u);
    EXPECT_EQ(get32(0x6FFC), CODE + 4);
}

TEST_F(HandlerTest, LeaAndPeaWithIncrementAndDecrement) {
    cpu.a[0] = 0x2000;
    cpu.a[1] = 0x2100;
    cpu.a[2] = 0x2200;
    // LEA (A0)+,A0; LEA -(A1),A3; PEA (A2)+
    code({0x41D8, 0x47E1, 0x485A});
    steps(3);
    EXPECT_EQ(cpu.a[0], 0x2000u);  // the load follows the increment
    // The step is 4 here too: 0x2100 - 4 = 0x20FC goes to both A1 and A3, while PEA pushes the old
    // 0x2200 and leaves A2 at 0x2204.
    EXPECT_EQ(cpu.a[1], 0x20FCu);
    EXPECT_EQ(cpu.a[3], 0x20FCu);
    EXPECT_EQ(cpu.a[2], 0x2204u);
    EXPECT_EQ(get32(SSP - 4), 0x2200u);
}

TEST_F(HandlerTest, MovemPredecrementLoadStartsAtAn) {
    cpu.a[0] = 0x2000;
    // Different values below and at the address tell whether A0 was decremented before the load.
    put32(0x1FFC, 0x11111111);
    put32(0x2000, 0x22222222);
    code({0x4CE0, 0x0001});  // MOVEM.L -(A0),D0
    cpu_step();
    EXPECT_EQ(cpu.d[0], 0x22222222u);
    EXPECT_EQ(cpu.a[0], 0x2000u);
}

TEST_F(HandlerTest, MovemPostincrementStoreLeavesAnAlone) {
    cpu.a[0] = 0x2000;
    cpu.d[0] = 0xAAAA0000;
    cpu.d[1] = 0x0000BBBB;
    // Mask bit 0 is D0 and bit 1 is D1, stored upwards in that order. A real postincrement would
    // leave A0 at 0x2008.
    code({0x48D8, 0x0003});  // MOVEM.L D0/D1,(A0)+
    cpu_step();
    EXPECT_EQ(get32(0x2000), 0xAAAA0000u);
    EXPECT_EQ(get32(0x2004), 0x0000BBBBu);
    EXPECT_EQ(cpu.a[0], 0x2000u);
}

TEST_F(HandlerTest, TstOfAnAddressRegister) {
    // Negative as a word (0x8000) but positive as a long, so N must differ between the two sizes.
    cpu.a[0] = 0x00018000;
    code({0x4A48, 0x4A88});  // TST.W A0; TST.L A0
    cpu_step();
    EXPECT_EQ(read_cond_flags().n, 1);
    EXPECT_EQ(read_cond_flags().z, 0);
    cpu_step();
    EXPECT_EQ(read_cond_flags().n, 0);
    EXPECT_EQ(read_cond_flags().z, 0);
}

TEST_F(HandlerTest, BtstOfAnImmediate) {
    // BTST #0,#1; BTST D1,#$FE with D1 = 8 (bit 0 of the byte)
    cpu.d[1] = 8;
    // The bit number counts modulo 8, so 8 tests bit 0, which is clear in 0xFE and gives Z = 1.
    // The instructions take 6 and 4 bytes.
    code({0x083C, 0x0000, 0x0001, 0x033C, 0x00FE});
    cpu_step();
    EXPECT_EQ(read_cond_flags().z, 0);
    EXPECT_EQ(get_pc(), CODE + 6);
    cpu_step();
    EXPECT_EQ(read_cond_flags().z, 1);
    EXPECT_EQ(get_pc(), CODE + 10);
}

TEST_F(HandlerTest, DivideByZeroChangesNothingAndRaisesNothing) {
    cpu.d[0] = 0x12345678;
    // All flags start set, so a division that cleared V or C would be noticed; the unchanged A7
    // below shows that no exception frame was pushed.
    write_cond_flags({.all = 0x01010101});
    cpu.x = 1;
    code({0x80FC, 0x0000, 0x81FC, 0x0000});  // DIVU #0,D0; DIVS #0,D0
    steps(2);
    EXPECT_EQ(cpu.d[0], 0x12345678u);
    EXPECT_EQ(read_cond_flags().all, 0x01010101u);
    EXPECT_EQ(get_pc(), CODE + 8);
    EXPECT_EQ(cpu.a[7], SSP);
}

TEST_F(HandlerTest, DivsMostNegativeByMinusOneOverflows) {
    // The quotient 0x80000000 / -1 = 2147483648 does not fit in 16 bits, nor even in a signed
    // 32-bit integer, so a plain C++ int32_t division would be undefined.
    cpu.d[0] = 0x80000000;
    code({0x81FC, 0xFFFF});
    cpu_step();
    EXPECT_EQ(cpu.d[0], 0x80000000u);
    EXPECT_EQ(read_cond_flags().v, 1);
    EXPECT_EQ(read_cond_flags().n, 1);
}

TEST_F(HandlerTest, BranchesLoopAndSkip) {
    // BEQ.W +2 with Z = 0 skips its word; BRA.B -2 loops on itself.
    code({0x6700, 0x0002, 0x60FE});
    cpu_step();
    EXPECT_EQ(get_pc(), CODE + 4);
    // The displacement counts from the word after the opcode: CODE + 6 - 2 is CODE + 4 again,
    // however many steps are taken.
    steps(3);
    EXPECT_EQ(get_pc(), CODE + 4);
}

}  // namespace
