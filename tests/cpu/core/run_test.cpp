// The run loop: tick rhythm, exceptions, interrupts, STOP, trace, illegal
// opcodes and reset.
#include "core_fixture.h"

#include <ostream>

namespace {

using RunTest = CoreTest;

TEST_F(RunTest, TickAfterEvery641Instructions) {
    for (uint32_t i = 0; i < 1400; ++i) put16(CODE + 2 * i, 0x4E71);
    steps(640);
    EXPECT_EQ(flat_tick_calls, 0u);
    steps(1);
    EXPECT_EQ(flat_tick_calls, 1u);
    steps(641);
    EXPECT_EQ(flat_tick_calls, 2u);
}

int raise_after;
bool raise_level1_hook() {
    if (--raise_after == 0) {
        pending_irq_level = 1;
        cpu_events |= EV_IRQ_NEXT;
    }
    return false;
}

TEST_F(RunTest, StopTakesAnInterruptInTheWaitPassThatRaisesIt) {
    code({0x4E72, 0x2000});  // STOP #$2000
    raise_after = 5;
    cpu_wait_hook = raise_level1_hook;
    cpu_step();
    EXPECT_EQ(raise_after, 0);
    EXPECT_EQ(get_pc(), vector_target(25));
    EXPECT_EQ(stacked_sr(), 0x2000);
    EXPECT_EQ(stacked_pc(), CODE + 4);
    EXPECT_EQ(cpu.mask, 1);
    EXPECT_EQ(cpu.stopped, 0);
    EXPECT_FALSE(cpu_events & EV_STOPPED);
}

bool after_three_ticks() { return flat_tick_calls >= 3; }

// On either path of the wait: STOP is the first pass, and the waiting
// passes tick at the rate of instructions, so the third tick is that of
// pass 1923 and the hook ends the wait at the next one.
TEST_F(RunTest, StopAtMask7StaysStoppedWhileTheTickRuns) {
    for (bool plain : {true, false}) {
        SCOPED_TRACE(plain ? "plain path" : "waiting passes leapt over");
        supervisor(0x2700);
        cpu.stopped = 0;
        set_pc(CODE);
        code({0x4E72, 0x2700});
        flat_tick_calls = 0;
        tick_counter = 0;
        cpu_wait_passes = 0;
        pending_irq_level = 6;  // at or below the mask: lost
        cpu_events |= EV_IRQ_NEXT;
        cpu_plain_path = plain;
        cpu_wait_hook = after_three_ticks;
        cpu_run();  // returns only through the hook
        cpu_wait_hook = nullptr;
        EXPECT_EQ(flat_tick_calls, 3u);
        EXPECT_EQ(cpu_wait_passes, 1922u);
        EXPECT_EQ(tick_counter, 0);
        EXPECT_TRUE(cpu_events & EV_STOPPED);
        EXPECT_EQ(cpu.stopped, 1);
        EXPECT_EQ(pending_irq_level, -1);
        EXPECT_EQ(get_pc(), CODE + 4);
    }
}

TEST_F(RunTest, MaskedRequestIsDropped) {
    supervisor(0x2000);
    code({0x46FC, 0x2700, 0x4E71, 0x4E71});  // MOVE #$2700,SR; NOP; NOP
    cpu_step();
    pending_irq_level = 3;
    cpu_events |= EV_IRQ_NEXT;
    steps(2);
    EXPECT_EQ(pending_irq_level, -1);
    EXPECT_EQ(get_pc(), CODE + 8);
}

TEST_F(RunTest, RequestIsTakenAfterOneMoreInstruction) {
    supervisor(0x2000);
    code({0x4E71, 0x4E71, 0x4E71});
    pending_irq_level = 5;  // raised during the first instruction
    cpu_events |= EV_IRQ_NEXT;
    cpu_step();
    EXPECT_EQ(get_pc(), CODE + 2);
    cpu_step();
    EXPECT_EQ(get_pc(), vector_target(29));
    EXPECT_EQ(stacked_pc(), CODE + 4);
    EXPECT_EQ(stacked_sr(), 0x2000);
    EXPECT_EQ(cpu.mask, 5);
}

TEST_F(RunTest, TrapInUserModeUsesTheSupervisorStack) {
    user(0x0000);
    cpu.a[7] = USP;
    cpu.other_sp = SSP;
    code({0x4E43});  // TRAP #3
    cpu_step();
    EXPECT_EQ(get_pc(), vector_target(35));
    EXPECT_EQ(cpu.s, 1);
    EXPECT_EQ(cpu.a[7], SSP - 6);
    EXPECT_EQ(cpu.other_sp, USP);
    EXPECT_EQ(stacked_sr(), 0x0000);
    EXPECT_EQ(stacked_pc(), CODE + 2);
}

struct IllegalCase {
    uint16_t opcode;
    int vector;          // -1: runs as a no-operation
    uint32_t next_pc;    // program counter when no exception is taken
};

std::ostream& operator<<(std::ostream& o, const IllegalCase& c) {
    return o << "opcode 0x" << std::hex << c.opcode;
}

class IllegalOpcodes : public CoreTest, public ::testing::WithParamInterface<IllegalCase> {};

TEST_P(IllegalOpcodes, TakeTheirVectorWithTheirOwnAddress) {
    const IllegalCase& c = GetParam();
    code({c.opcode, 0x4E71, 0x4E71});
    cpu_step();
    if (c.vector < 0) {
        EXPECT_EQ(get_pc(), c.next_pc);
        EXPECT_EQ(cpu.a[7], SSP);
    } else {
        EXPECT_EQ(get_pc(), vector_target(c.vector));
        EXPECT_EQ(stacked_pc(), CODE);
        EXPECT_EQ(cpu.a[7], SSP - 6);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, IllegalOpcodes,
                         ::testing::Values(IllegalCase{0x4AFC, 4, 0},   // ILLEGAL
                                           IllegalCase{0x4E7A, 4, 0},   // MOVEC
                                           IllegalCase{0x4AC0, 4, 0},   // TAS
                                           IllegalCase{0xA000, 10, 0},  // line A
                                           IllegalCase{0xAFFF, 10, 0},
                                           IllegalCase{0xF200, 11, 0},  // line F, id 1
                                           IllegalCase{0xF3FF, 11, 0},
                                           IllegalCase{0xF000, -1, CODE + 2},
                                           IllegalCase{0xF017, -1, CODE + 4},
                                           IllegalCase{0xFE17, -1, CODE + 4},
                                           IllegalCase{0xF018, -1, CODE + 2}));

TEST_F(RunTest, OddWordReadCompletesThenTakesAddressError) {
    cpu.a[0] = 0x2001;
    cpu.d[0] = 0xFFFFFFFF;
    code({0x3010, 0x4E71});  // MOVE.W (A0),D0
    cpu_step();
    EXPECT_EQ(cpu.d[0], 0xFFFF0000u);
    EXPECT_EQ(get_pc(), vector_target(3));
    EXPECT_EQ(stacked_pc(), CODE + 2);
    EXPECT_EQ(stacked_sr() & 0x04, 0x04);  // Z from the 0 that was read
    EXPECT_FALSE(cpu_events & EV_ADDRESS_ERROR);
}

// Instruction fetch never faults: code at an odd address runs from the
// bytes found there, entered by a short or long branch with an odd
// displacement or by a jump to an odd address, on the run loop's chained
// path (cpu_run) as well as pass by pass. Hosts without unaligned loads run
// it through a copy at an even address.
struct OddEntry {
    const char* how;
    uint16_t entry[2];  // at CODE
    uint32_t a0;
    uint32_t target;
};
void PrintTo(const OddEntry& c, std::ostream* os) { *os << c.how; }
class OddCode : public CoreTest, public testing::WithParamInterface<OddEntry> {};
bool stop_waiting() { return true; }

TEST_P(OddCode, RunsFromTheBytesThere) {
    const OddEntry& c = GetParam();
    for (bool whole_run : {true, false}) {
        SCOPED_TRACE(whole_run ? "cpu_run" : "cpu_step");
        SetUp();
        code({c.entry[0], c.entry[1]});
        cpu.a[0] = c.a0;
        // MOVEQ #5,D0; ADDQ.L #1,D0; BRA.S +2 (odd to odd); a word skipped;
        // ADDQ.L #2,D0; STOP #$2700.
        code({0x7005, 0x5280, 0x6002, 0xFFFF, 0x5480, 0x4E72, 0x2700}, c.target);
        cpu_wait_hook = stop_waiting;  // the STOP's wait ends the run or the step
        if (whole_run) cpu_run();
        else steps(6);  // the entry, then the STOP last
        cpu_wait_hook = nullptr;
        EXPECT_EQ(cpu.d[0], 8u);
        EXPECT_EQ(get_pc(), c.target + 14);
        EXPECT_TRUE(cpu_events & EV_STOPPED);
    }
}
INSTANTIATE_TEST_SUITE_P(Entries, OddCode,
                         testing::Values(OddEntry{"BRA.S +1", {0x6001}, 0, CODE + 3},
                                         OddEntry{"BRA.W +0x201", {0x6000, 0x0201}, 0, CODE + 0x203},
                                         OddEntry{"JMP (A0)", {0x4ED0}, CODE + 0x301, CODE + 0x301}));

// A hook called from inside an instruction may ask the run to end, as a
// debugger's fault hook does to stop on a division by zero: cpu_run then
// returns right after that instruction, whichever handler runs it (the
// fixed-register instance of DIVU.W D1,D0 or the group handler of DIVS),
// cpu_step takes the request as well, and the next pass is the next
// instruction. The STOP and its wait hook only end a run that overshoots.
void end_run_on_zero_divide(int vector) {
    if (vector == 5) cpu_request_run_end();
}
bool end_the_wait() { return true; }

TEST_F(RunTest, AFaultHookEndsTheRunAfterItsInstruction) {
    for (uint16_t divide : {0x80C1, 0x81C1}) {  // DIVU.W D1,D0; DIVS.W D1,D0
        for (bool whole_run : {true, false}) {
            SCOPED_TRACE(testing::Message() << divide << (whole_run ? " cpu_run" : " cpu_step"));
            set_pc(CODE);
            cpu_events = 0;
            cpu.d[0] = 7;
            cpu.d[1] = 0;
            cpu.d[2] = 0;
            code({0x7001, divide, 0x7402});  // MOVEQ #1,D0; the divide; MOVEQ #2,D2
            for (uint32_t i = 0; i < 100; ++i) put16(CODE + 6 + 2 * i, 0x4E71);
            code({0x4E72, 0x2700}, CODE + 206);  // STOP #$2700
            cpu_fault_hook = end_run_on_zero_divide;
            cpu_wait_hook = end_the_wait;
            if (whole_run) {
                cpu_run();
            } else {
                steps(2);
            }
            EXPECT_EQ(get_pc(), CODE + 4);
            EXPECT_EQ(cpu.d[0], 1u);
            EXPECT_EQ(cpu.d[2], 0u);
            EXPECT_EQ(cpu_events & EV_RUN_END, 0u) << "the request is taken";
            cpu_step();
            EXPECT_EQ(cpu.d[2], 2u);
        }
    }
}

TEST_F(RunTest, AddressErrorWithAnOddStackStillReachesItsHandler) {
    cpu.a[7] = 0x7001;
    code({0x4E40});  // TRAP #0: its frame cannot be written
    cpu_step();
    EXPECT_EQ(get_pc(), vector_target(3));
    EXPECT_FALSE(cpu_events & EV_ADDRESS_ERROR);
}

TEST_F(RunTest, TraceFollowsTheInstructionAfterTheArmingOne) {
    supervisor(0x2700);
    cpu.sr = 0xA700;  // T set by the instruction "before" the first step
    apply_sr();
    code({0x4E71, 0x4E71, 0x4E71});
    cpu_step();
    EXPECT_EQ(get_pc(), CODE + 2);
    cpu_step();
    EXPECT_EQ(get_pc(), vector_target(9));
    EXPECT_EQ(stacked_pc(), CODE + 4);
    EXPECT_EQ(stacked_sr(), 0xA700);
    EXPECT_EQ(cpu.t, 0);
    cpu_step();  // the handler's first instruction is not traced
    EXPECT_EQ(get_pc(), vector_target(9) + 2);
}

TEST_F(RunTest, RteIntoTracedCodeTracesOneInstruction) {
    // Frame: SR with T, return address CODE.
    cpu.a[7] = SSP - 6;
    put16(SSP - 6, 0xA700);
    put32(SSP - 4, CODE);
    code({0x4E73}, 0x3000);  // RTE
    code({0x4E71, 0x4E71});
    set_pc(0x3000);
    cpu_step();
    EXPECT_EQ(get_pc(), CODE);
    cpu_step();
    EXPECT_EQ(get_pc(), vector_target(9));
    EXPECT_EQ(stacked_pc(), CODE + 2);
}

struct ResetCase {
    uint32_t rom;
    uint32_t marker_at;  // 0: none
    uint32_t pc_from;
};

std::ostream& operator<<(std::ostream& o, const ResetCase& c) {
    return o << "ROM 0x" << std::hex << c.rom << ", marker at 0x" << c.marker_at;
}

class Reset : public CoreTest, public ::testing::WithParamInterface<ResetCase> {};

TEST_P(Reset, FindsTheStartAddress) {
    const ResetCase& c = GetParam();
    rom_size = c.rom;
    put32(0, 0x00004000);
    put32(4, 0x00ABCDE0);
    put32(0x11FFC, 0xCCCCCCCC);  // below the scan
    put32(0x12102, 0xCCCCCCCC);  // off the 4-byte step
    if (c.marker_at) {
        put32(c.marker_at, 0xCCCCCCCC);
        put32(c.marker_at + 8, 0xFF123450);
    }
    user(0x0000);
    cpu.d[3] = 0x33;
    cpu.x = 1;
    cpu.mask = 0;
    // A front end's request to end the run is kept; the processor's events
    // are dropped.
    cpu_events = EV_STOPPED | EV_TRACE | EV_RUN_END;
    cpu_reset();
    EXPECT_EQ(get_pc(), (c.pc_from == 4 ? 0x00ABCDE0u : 0x123450u));
    EXPECT_EQ(cpu.a[7], 0x4000u);
    EXPECT_EQ(cpu.s, 1);
    EXPECT_EQ(cpu.mask, 7);
    EXPECT_EQ(cpu_events, uint32_t{EV_RUN_END});
    EXPECT_EQ(cpu.d[3], 0x33u);
    EXPECT_EQ(cpu.x, 1);
}

INSTANTIATE_TEST_SUITE_P(Table, Reset,
                         ::testing::Values(ResetCase{0x200000, 0x12100, 0x12108},
                                           ResetCase{0x200000, 0x1FFFFC, 0x200004},
                                           ResetCase{0x200000, 0, 4},
                                           ResetCase{0x100000, 0x12100, 4}));

}  // namespace
