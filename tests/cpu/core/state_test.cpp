// Packing and applying the status register, and the program counter.
#include "core_fixture.h"

namespace {

using StateTest = CoreTest;

TEST_F(StateTest, MakeSrPacksTheSplitFields) {
    ConditionFlags f{};
    f.n = 1, f.z = 0, f.v = 1, f.c = 1;
    write_cond_flags(f);
    cpu.x = 1, cpu.mask = 7, cpu.s = 1, cpu.t = 0;
    make_sr();
    EXPECT_EQ(cpu.sr, 0x271B);
}

TEST_F(StateTest, ApplySrSplitsEveryField) {
    cpu.sr = 0xA51F;  // T, S, mask 5, X N Z V C; bits 5-7 are not stored
    apply_sr();
    EXPECT_EQ(cpu.t, 1);
    EXPECT_EQ(cpu.s, 1);
    EXPECT_EQ(cpu.mask, 5);
    EXPECT_EQ(cpu.x, 1);
    EXPECT_EQ(read_cond_flags().all, 0x01010101u);
    make_sr();
    EXPECT_EQ(cpu.sr, 0xA51F);
}

TEST_F(StateTest, LeavingSupervisorModeSwapsStacksOnce) {
    cpu.sr = 0x0000;
    apply_sr();
    EXPECT_EQ(cpu.a[7], USP);
    EXPECT_EQ(cpu.other_sp, SSP);
    apply_sr();  // same value again: no second exchange
    EXPECT_EQ(cpu.a[7], USP);
    EXPECT_EQ(cpu.other_sp, SSP);
}

TEST_F(StateTest, EveryWriteRequestsAnInterruptCheckAndReappliesTrace) {
    cpu.sr = 0x8700;
    apply_sr();
    EXPECT_TRUE(cpu_events & EV_IRQ_NEXT);
    EXPECT_TRUE(cpu_events & EV_TRACE_NEXT);

    // ORI #0,CCR with T set: CCR alone, yet both requests again.
    cpu_events = 0;
    code({0x003C, 0x0000});
    cpu_step();
    EXPECT_TRUE(cpu_events & (EV_IRQ_NEXT | EV_IRQ_NOW));
    EXPECT_TRUE(cpu_events & (EV_TRACE_NEXT | EV_TRACE));
}

TEST_F(StateTest, WriteWithTraceClearClearsAnArmedTrace) {
    cpu_events = EV_TRACE_NEXT | EV_TRACE;
    cpu.sr = 0x2700;
    apply_sr();
    EXPECT_EQ(cpu_events & (EV_TRACE_NEXT | EV_TRACE), 0u);
}

TEST_F(StateTest, ProgramCounterFollowsThePointer) {
    set_pc(0x123456);
    EXPECT_EQ(get_pc(), 0x123456u);
    cpu.pc_ptr += 6;
    EXPECT_EQ(get_pc(), 0x12345Cu);
    EXPECT_EQ(cpu.pc_base, 0x123456u);
}

}  // namespace
