// The demo ROM receiving a variable and a backup through the whole
// machine: the transfer's packets read by the ROM's link interrupt, its
// answers parsed by the transfer, the result on its LCD and in its RAM.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "cpu/cpu.h"
#include "hw/keyboard.h"
#include "hw/tick.h"
#include "hw/memory.h"
#include "link/link_fixture.h"
#include "link/pty_peer.h"
#include "support/demo_machine.h"
#include "video/lcd.h"

namespace {

constexpr int LINE_LINK = 12, LINE_NAME = 13, LINE_ERROR = 14, LINE_SEND = 15;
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
    EXPECT_EQ(text_at(LINE_ERROR, COL_VALUE, 20), "");  // put right by the second copy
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

// A computer on the link device: the test holds the other end of a
// pseudo-terminal that stands at dev/ti, writes the computer's packets
// into it and reads the calculator's answers.
class DemoPeerTest : public DemoLinkTest {
protected:
    PtyPeer peer;
    void SetUp() override {
        DemoLinkTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        pty_open(peer, "dev/ti");
        run_frames(2);
    }
    void TearDown() override {
        pty_close(peer);
        DemoLinkTest::TearDown();
    }
    void put(const Bytes& b) { pty_put(peer, b); }
    // The calculator's next n bytes, running the machine a frame at a time
    // for at most `frames` frames.
    Bytes answer(size_t n, int frames = 100) {
        return pty_answer(peer, n, frames, [] { run_frames(1); });
    }
    // Anything the calculator sends within `frames` frames.
    Bytes silence(int frames) { return answer(SIZE_MAX, frames); }
    std::string line(int l) const { return text_at(l, COL_VALUE, 20); }
    // Runs whole frames until n more ticks (1,024 a second) have gone by.
    static void run_ticks(uint64_t n) {
        const uint64_t until = hw_tick_total + n;
        while (hw_tick_total < until) run_frames(1);
    }
    std::string label(int l) const { return text_at(l, 2, 8); }
    void send_variable(const std::string& name, uint8_t type, const Bytes& data) {
        pty_send_variable(peer, name, type, data, [] { run_frames(1); });
        if (HasFatalFailure()) return;
        run_frames(4);
    }
    // A request for a variable: size 0, type, name.
    static Bytes request(const std::string& name, uint8_t type) {
        return packet(0x09, 0xA2, variable_header(name, type, 0));
    }
    void press_enter() {
        key_matrix[76] = 1;  // ENTER
        run_frames(4);
        key_matrix[76] = 0;
    }
};

// The computer asks: ready check, then the variable it sent, by its name
// without folder and in small letters, then one the calculator does not
// hold; it gets the variable back with its name alone, as a calculator
// answers a request, and a skip for the other.
TEST_F(DemoPeerTest, AnswersReadyCheckAndRequests) {
    put({0x09, 0x68, 0x00, 0x00});
    EXPECT_EQ(answer(4), CALC_ACK);
    EXPECT_EQ(line(LINE_SEND), "");  // nothing held yet
    const Bytes data = counting(300, 5);
    send_variable("MAIN\\PROG", 0x12, data);
    EXPECT_EQ(line(LINE_LINK), "MAIN\\PROG 12 300");
    EXPECT_EQ(line(LINE_SEND), "PRESS ENTER");

    put(request("prog", 0x12));
    const Bytes head = {0x2C, 0x01, 0, 0, 0x12, 4, 'P', 'R', 'O', 'G'};
    EXPECT_EQ(answer(4 + 4 + head.size() + 2), cat({CALC_ACK, packet(0x89, 0x06, head)}));
    put(cat({ACK, {0x09, 0x09, 0x00, 0x00}}));
    EXPECT_EQ(answer(4 + data.size() + 6), cat({CALC_ACK, packet(0x89, 0x15, data)}));
    put(ACK);
    EXPECT_EQ(answer(4), (Bytes{0x89, 0x92, 0x00, 0x00}));
    put(ACK);
    run_frames(4);
    EXPECT_EQ(line(LINE_SEND), "SENT");
    EXPECT_EQ(silence(20), Bytes{});

    put(request("main\\other", 0x12));
    EXPECT_EQ(answer(4 + 7), cat({CALC_ACK, {0x89, 0x36, 0x01, 0x00, 0x01, 0x01, 0x00}}));
    run_frames(4);
    EXPECT_EQ(label(LINE_ERROR), "ERROR");
    EXPECT_EQ(line(LINE_ERROR), "NOT FOUND");
}

// ENTER sends the variable held unasked, with its whole name; a name too
// long for the LINK line has a line of its own. A computer that stops
// answering ends the sending after a second, and ENTER starts it again.
TEST_F(DemoPeerTest, EnterSendsTheVariableBack) {
    const std::string name = "MAINFOLD\\ABCDEFGH";  // 17 characters
    const Bytes data = counting(1000, 1);
    send_variable(name, 0x0C, data);
    EXPECT_EQ(line(LINE_LINK), "0C 1000");
    EXPECT_EQ(label(LINE_NAME), "NAME");
    EXPECT_EQ(line(LINE_NAME), name);
    EXPECT_EQ(ram_bytes(0x5D20, name.size()), Bytes(name.begin(), name.end()));

    Bytes head = {0xE8, 0x03, 0, 0, 0x0C, static_cast<uint8_t>(name.size())};
    head.insert(head.end(), name.begin(), name.end());
    press_enter();
    EXPECT_EQ(answer(head.size() + 6), packet(0x89, 0x06, head));
    EXPECT_EQ(line(LINE_SEND), "SENDING");
    run_ticks(1100);  // no answer from the computer
    EXPECT_EQ(silence(1), Bytes{});
    EXPECT_EQ(line(LINE_ERROR), "NO ANSWER");
    EXPECT_EQ(line(LINE_SEND), "PRESS ENTER");

    press_enter();
    pty_take_variable(peer, head, data, [] { run_frames(1); });
    run_frames(4);
    EXPECT_EQ(line(LINE_SEND), "SENT");
}

// A packet cut short is dropped a second after its last byte, and the
// next transfer goes through.
TEST_F(DemoPeerTest, CutPacketIsDroppedAfterASecond) {
    put({0x09, 0x06, 0x0A, 0x00, 0x03});
    ASSERT_EQ(silence(2), Bytes{});  // a packet begun has no answer
    run_ticks(850);
    EXPECT_EQ(line(LINE_ERROR), "");
    run_ticks(300);
    EXPECT_EQ(line(LINE_ERROR), "TIMEOUT");
    const Bytes data = counting(20, 2);
    send_variable("V", 0x0C, data);
    EXPECT_EQ(line(LINE_LINK), "V 0C 20");
    EXPECT_EQ(line(LINE_ERROR), "");
    EXPECT_EQ(ram_bytes(DEMO_DATA, data.size()), data);
}

// A data packet with a wrong sum is refused with a resend request; a
// computer that ends the transfer instead leaves a variable that is not
// offered back, and the ERROR line says so.
TEST_F(DemoPeerTest, RefusedPacketIsShown) {
    Bytes head = {10, 0, 0, 0, 0x0C, 1, 'V'};
    put(packet(0x09, 0x06, head));
    ASSERT_EQ(answer(8), cat({CALC_ACK, CALC_CTS}));
    Bytes bad = data_packet(counting(10));
    bad.back() ^= 0x40;
    put(cat({ACK, bad}));
    EXPECT_EQ(answer(4), CALC_RESEND);
    run_frames(4);
    EXPECT_EQ(line(LINE_ERROR), "BAD CHECKSUM");
    put(END);
    EXPECT_EQ(answer(4), CALC_ACK);
    run_frames(4);
    EXPECT_EQ(line(LINE_LINK), "V 0C 0");
    EXPECT_EQ(line(LINE_ERROR), "INCOMPLETE");
    EXPECT_EQ(line(LINE_SEND), "");
    press_enter();
    EXPECT_EQ(silence(20), Bytes{});
}

}  // namespace
