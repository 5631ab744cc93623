// The demo ROM receiving a variable and a backup through the whole
// machine: the transfer's packets read by the ROM's link interrupt, its
// answers parsed by the transfer, the result on its LCD and in its RAM.
#include <gtest/gtest.h>

#include <filesystem>

#include "cpu/cpu.h"
#include "hw/memory.h"
#include "link_fixture.h"
#include "support/demo_machine.h"
#include "video/lcd.h"

namespace {

constexpr int LINE_LINK = 12;
constexpr uint32_t DEMO_DATA = 0x10000;     // where the ROM keeps what arrives
constexpr uint32_t DEMO_RESENDS = 0x5D16;   // word: resend requests it sent

class DemoLinkTest : public DemoMachine {
protected:
    std::string link_text() const { return text_at(LINE_LINK, COL_VALUE, 20); }
    static Bytes ram_bytes(uint32_t at, size_t n) {
        Bytes b;
        for (size_t i = 0; i < n; i++) b.push_back(mem_read8(at + static_cast<uint32_t>(i)));
        return b;
    }
    // Runs until the transfer has handed the port back, at most `frames`.
    static void run_transfer(int frames = 200) {
        for (int i = 0; i < frames && transfer_active; i++) run_frames(1);
        run_frames(2);  // the redraw after the end
    }
};

TEST_F(DemoLinkTest, ReceivesAVariable) {
    run_frames(2);
    EXPECT_EQ(text_at(LINE_LINK, 2, 4), "LINK");
    EXPECT_EQ(link_text(), "NONE");
    Bytes data = counting(700, 9);
    write_bytes("92/prog.92p", calc_file("prog", 0x12, data));
    ASSERT_EQ(load_program("92/prog.92p"), 0);
    run_transfer();
    EXPECT_EQ(transfer_active, 0);
    EXPECT_EQ(transfer.state, STATE_FINISHED);
    EXPECT_EQ(link_text(), "PROG 12 700");
    EXPECT_EQ(ram_bytes(DEMO_DATA, data.size()), data);
    // The machine goes on: the timer still counts.
    int t = timer_value();
    run_frames(20);
    EXPECT_GT(timer_value(), t);
}

TEST_F(DemoLinkTest, ReceivesABackup) {
    run_frames(2);
    Bytes data = counting(2500, 1);
    write_bytes("92/all.92b", calc_file("", 0, data));
    ASSERT_EQ(load_program("92/all.92b"), 0);
    run_transfer();
    EXPECT_EQ(transfer_active, 0);
    EXPECT_EQ(link_text(), "BACKUP 2500");
    EXPECT_EQ(ram_bytes(DEMO_DATA, data.size()), data);
    // Another one after it, empty: its first header announces size 0.
    write_bytes("92/none.92b", calc_file("", 0, {}));
    ASSERT_EQ(load_program("92/none.92b"), 0);
    run_transfer();
    EXPECT_EQ(transfer_active, 0);
    EXPECT_EQ(link_text(), "BACKUP 0");
}

TEST_F(DemoLinkTest, RefusedFileLeavesTheMachineRunning) {
    run_frames(2);
    write_bytes("92/empty.92p", Bytes(83, 0));
    EXPECT_EQ(load_program("92/empty.92p"), 1);
    EXPECT_EQ(transfer_active, 0);
    int t = timer_value();
    run_frames(60);
    EXPECT_GT(timer_value(), t);
    EXPECT_EQ(link_text(), "NONE");
}

// The header's sum spoilt before the ROM reads it: the ROM asks for the
// packet again with 89 56 00 01, the transfer re-queues it from its first
// byte, and the second copy (repaired once the request was seen) is taken.
bool repaired;
uint64_t frames_until;
bool repair_after_request() {
    if (!repaired && mem_read16(DEMO_RESENDS) != 0) {
        transfer.out_queue[transfer.queue_len - 1] ^= 0x5A;
        repaired = true;
    }
    return lcd_frames_total >= frames_until;
}

TEST_F(DemoLinkTest, ChecksumErrorAsksForTheSamePacket) {
    run_frames(2);
    Bytes data = counting(40, 3);
    write_bytes("92/v.92p", calc_file("v", 0x0C, data));
    ASSERT_EQ(load_program("92/v.92p"), 0);
    transfer.out_queue[transfer.queue_len - 1] ^= 0x5A;
    testing::internal::CaptureStdout();
    repaired = false;
    frames_until = lcd_frames_total + 100;
    cpu_wait_hook = repair_after_request;
    cpu_run();
    cpu_wait_hook = nullptr;
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(repaired);
    // One request for every spoilt copy read (the repair lands between
    // interrupts, after one or more of them), each answered.
    const int requests = mem_read16(DEMO_RESENDS);
    EXPECT_GE(requests, 1);
    std::string expect;
    for (int i = 0; i < requests; i++) expect += "Resending packet!\n";
    EXPECT_EQ(out, expect);
    EXPECT_EQ(transfer_active, 0);
    EXPECT_EQ(link_text(), "V 0C 40");
    EXPECT_EQ(ram_bytes(DEMO_DATA, data.size()), data);
}

}  // namespace
