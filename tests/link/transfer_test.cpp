// The computer's side of the link protocol, packet by packet, with the
// calculator played through the link registers.
#include <sys/stat.h>
#include <unistd.h>

#include "link_fixture.h"

namespace {

using TransferTest = LinkTest;

TEST_F(TransferTest, HeaderAcknowledgeAndEndPackets) {
    // Variable "abc", type 0x0C, 10 data bytes.
    ASSERT_EQ(queue_var_header(0x0C, 10, "abc"), 0);
    ASSERT_EQ(queue_packet(CMD_ACK, 0, nullptr), 0);
    ASSERT_EQ(queue_packet(CMD_END, 0, nullptr), 0);
    Bytes q(transfer.out_queue, transfer.out_queue + transfer.queue_len);
    EXPECT_EQ(q, cat({{0x09, 0x06, 0x09, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x0C, 0x03, 0x61, 0x62, 0x63, 0x3F, 0x01},
                      ACK, END}));
    EXPECT_EQ(transfer.last_start, 19);  // the end packet
}

TEST_F(TransferTest, HeaderNameRules) {
    struct Case {
        const char* name;
        int queued;  // bytes, 0 for refused
    } cases[] = {
        {nullptr, 4 + 5 + 2},                          // no name: size and type only
        {"a", 4 + 7 + 2},
        {"abcdefghijklmnopq", 4 + 6 + 17 + 2},         // 17 characters, the most
        {"abcdefghijklmnopqr", 0},                     // 18
        {"", 0},
    };
    for (const Case& c : cases) {
        transfer_reset();
        EXPECT_EQ(queue_var_header(0x1D, 0x12345678, c.name), c.queued ? 0 : 1) << (c.name ? c.name : "none");
        EXPECT_EQ(transfer.queue_len, c.queued) << (c.name ? c.name : "none");
    }
    transfer_reset();
    queue_var_header(0x1D, 0x12345678, nullptr);
    EXPECT_EQ(Bytes(transfer.out_queue + 4, transfer.out_queue + 9), (Bytes{0x78, 0x56, 0x34, 0x12, 0x1D}));
}

TEST_F(TransferTest, VariableConversation) {
    Bytes data = counting(10, 1);
    ASSERT_EQ(load_program(file("abc.92p", calc_file("abc", 0x0C, data)).c_str()), 0);
    EXPECT_EQ(link_enabled, 1);
    EXPECT_EQ(transfer.state, STATE_WAIT_CTS);
    Bytes header = calc_reads();
    ASSERT_EQ(header.size(), 15u);
    EXPECT_EQ(header[1], CMD_VAR_HEADER);

    calc_writes(CALC_ACK);
    EXPECT_TRUE(calc_reads().empty());
    calc_writes(CALC_CTS);
    EXPECT_EQ(calc_reads(), cat({ACK, data_packet(data)}));  // the file's own checksum is not sent
    EXPECT_EQ(transfer.state, STATE_LAST_DATA_SENT);
    calc_writes(CALC_ACK);
    EXPECT_EQ(transfer.state, STATE_FINISHED);
    EXPECT_EQ(transfer_active, 1);
    EXPECT_EQ(io_read8(REG_LINK_STATUS), 0x60);
    EXPECT_EQ(calc_reads(), END);
    // calc_reads' last status read found the queue empty in the finished
    // state: the port is back on the device.
    EXPECT_EQ(transfer_active, 0);
    EXPECT_EQ(io_read8(REG_LINK_STATUS), 0x40);
}

TEST_F(TransferTest, BackupGoesInChunksOf1024) {
    Bytes data = counting(2500, 3);
    // The last character of the path makes it a backup, whatever the file holds.
    for (const char* name : {"mem.92b", "MEM.92B"}) {
        transfer_reset();
        ASSERT_EQ(load_program(file(name, calc_file("abc", 0x0C, data)).c_str()), 0) << name;
        Bytes header = calc_reads();
        EXPECT_EQ(header, cat({{0x09, 0x06, 0x05, 0x00, 0xC4, 0x09, 0x00, 0x00, 0x1D}, checksum({0xC4, 0x09, 0, 0, 0x1D})}));
        Bytes size0_header = {0x09, 0x06, 0x05, 0x00, 0, 0, 0, 0, 0x1D, 0x1D, 0x00};
        std::vector<size_t> chunks;
        size_t offset = 0;
        calc_writes(CALC_ACK);  // the first header
        while (transfer.state != STATE_FINISHED) {
            ASSERT_EQ(calc_reads(), size0_header);
            calc_writes(CALC_ACK);
            calc_writes(CALC_CTS);
            Bytes got = calc_reads();
            ASSERT_GE(got.size(), 10u);
            size_t len = got[6] | got[7] << 8;
            Bytes expect(data.begin() + static_cast<long>(offset), data.begin() + static_cast<long>(offset + len));
            ASSERT_EQ(got, cat({ACK, data_packet(expect)}));
            chunks.push_back(len);
            offset += len;
            calc_writes(CALC_ACK);
            ASSERT_LT(chunks.size(), 4u);
        }
        EXPECT_EQ(chunks, (std::vector<size_t>{1024, 1024, 452})) << name;
        EXPECT_EQ(calc_reads(), END);
        EXPECT_EQ(transfer_active, 0);
    }
}

TEST_F(TransferTest, ResendRequestRereadsTheLastPacket) {
    Bytes data = counting(10);
    ASSERT_EQ(load_program(file("v.92p", calc_file("v", 0x0C, data)).c_str()), 0);
    calc_reads();
    calc_writes(CALC_ACK);
    calc_writes(CALC_CTS);
    Bytes first = calc_reads();
    testing::internal::CaptureStdout();
    calc_writes(CALC_RESEND);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Resending packet!\n");
    // The data packet again from its first byte; the acknowledge before it is not repeated.
    EXPECT_EQ(calc_reads(), data_packet(data));
    EXPECT_EQ(transfer.state, STATE_LAST_DATA_SENT);
    calc_writes(CALC_ACK);
    EXPECT_EQ(calc_reads(), END);
}

TEST_F(TransferTest, ResendAfterTheQueueWasEmptiedRereadsNothing) {
    ASSERT_EQ(load_program(file("v.92p", calc_file("v", 0x0C, counting(4))).c_str()), 0);
    calc_reads();
    calc_writes(CALC_ACK);  // empties the queue
    testing::internal::CaptureStdout();
    calc_writes(CALC_RESEND);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(transfer.read_pos, 0);
    EXPECT_TRUE(calc_reads().empty());
    calc_writes(CALC_CTS);
    calc_reads();
    calc_writes(CALC_ACK);
    calc_reads();
    calc_writes(CALC_RESEND);  // after the end was read: nothing, and the port is the device's
    EXPECT_EQ(transfer_active, 0);
}

TEST_F(TransferTest, UnexpectedPacketsGetNoAnswer) {
    ASSERT_EQ(load_program(file("v.92p", calc_file("v", 0x0C, counting(4))).c_str()), 0);
    calc_reads();
    // An error packet and a variable header from the calculator while it
    // should send clear-to-send: nothing queued, still waiting.
    calc_writes({0x89, 0x5A, 0x00, 0x00});
    calc_writes({0x89, 0x06, 0x02, 0x00, 0xAA, 0xBB, 0x65, 0x01});
    EXPECT_TRUE(calc_reads().empty());
    EXPECT_EQ(transfer.state, STATE_WAIT_CTS);
    EXPECT_EQ(transfer.in_count, 0);
    calc_writes(CALC_CTS);
    EXPECT_EQ(calc_reads().size(), 4u + 4 + 4 + 2);
}

// Refused files: the loader reports failure, nothing is queued and an
// earlier transfer is untouched.
// A variable file whose header counts `entries` variables (16 bits at 58).
Bytes group_file(uint16_t entries) {
    Bytes f = calc_file("g", 0x0C, counting(40));
    f[58] = static_cast<uint8_t>(entries);
    f[59] = static_cast<uint8_t>(entries >> 8);
    return f;
}

TEST_F(TransferTest, RefusedFiles) {
    struct Case {
        const char* what;
        std::string name;
        Bytes contents;  // empty vector with `missing` for no file
        bool missing;
        int result;
    } cases[] = {
        {"no file", "gone.92p", {}, true, 1},
        {"nothing after the header", "e.92p", Bytes(82, 0), false, 1},
        {"one byte after the header", "one.92p", Bytes(83, 0), false, 1},
        {"one byte after the header, backup", "one.92b", Bytes(83, 0), false, 1},
        {"empty name", "noname.92p", calc_file("", 0x0C, counting(4)), false, 1},
        {"variable over one packet", "big.92p", calc_file("big", 0x0C, counting(MAX_VAR_DATA + 1)), false, 1},
        {"variable of exactly one packet", "fit.92p", calc_file("fit", 0x0C, counting(MAX_VAR_DATA)), false, 0},
        {"no data bytes, only the checksum", "zero.92p", calc_file("z", 0x0C, {}), false, 0},
        // More than the file buffer holds would go cut short.
        {"backup over 131,070 data bytes", "over.92b", calc_file("", 0, counting(131071)), false, 1},
        {"backup of exactly 131,070 data bytes", "full.92b", calc_file("", 0, counting(131070)), false, 0},
        // Entry count at 58: only the first variable's entry is read.
        {"group file of two variables", "group.92p", group_file(2), false, 1},
        {"file of one entry", "single.92p", group_file(1), false, 0},
    };
    for (const Case& c : cases) {
        link_reset();
        std::string path = dir + "/" + c.name;
        if (!c.missing) write_bytes(path, c.contents);
        EXPECT_EQ(load_program(path.c_str()), c.result) << c.what;
        if (c.result) {
            EXPECT_EQ(transfer.queue_len, 0) << c.what;
            EXPECT_EQ(transfer.state, STATE_IDLE) << c.what;
            EXPECT_EQ(transfer_active, 0) << c.what;
            EXPECT_EQ(link_enabled, 0) << c.what;
        } else {
            EXPECT_EQ(transfer_active, 1) << c.what;
        }
    }
    // A backup of 2 GB (sparse: nothing of it is written) is refused from
    // its size alone.
    link_reset();
    const std::string huge = dir + "/huge.92b";
    write_bytes(huge, calc_file("", 0, counting(16)));
    ASSERT_EQ(truncate(huge.c_str(), off_t{1} << 31), 0);
    EXPECT_EQ(load_program(huge.c_str()), 1);
    EXPECT_EQ(transfer.queue_len, 0);
    EXPECT_EQ(transfer_active, 0);
    // A directory and a FIFO are not files to send (and the FIFO must not block).
    transfer_reset();
    EXPECT_EQ(load_program(dir.c_str()), 1);
    std::string fifo = dir + "/pipe.92p";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(load_program(fifo.c_str()), 1);
    EXPECT_EQ(transfer.queue_len, 0);
}

TEST_F(TransferTest, ExactlyOnePacketIsSentWhole) {
    Bytes data = counting(MAX_VAR_DATA);
    ASSERT_EQ(load_program(file("fit.92p", calc_file("fit", 0x0C, data)).c_str()), 0);
    calc_reads();
    calc_writes(CALC_ACK);
    calc_writes(CALC_CTS);
    Bytes got = calc_reads();
    EXPECT_EQ(got.size(), static_cast<size_t>(LINK_QUEUE_BYTES));
    EXPECT_EQ(got, cat({ACK, data_packet(data)}));
}

TEST_F(TransferTest, AFullQueueRefusesTheNextHeader) {
    // An unfinished transfer's data fill the queue; a new file's header is
    // appended to what is left, and with no room it is refused.
    Bytes data = counting(MAX_VAR_DATA, 5);
    ASSERT_EQ(load_program(file("fit.92p", calc_file("fit", 0x0C, data)).c_str()), 0);
    calc_reads();
    calc_writes(CALC_ACK);
    calc_writes(CALC_CTS);
    const Transfer before = transfer;
    EXPECT_EQ(load_program(file("b.92b", calc_file("", 0, counting(100))).c_str()), 1);
    EXPECT_EQ(transfer.queue_len, before.queue_len);
    EXPECT_EQ(transfer.mode, MODE_VARIABLE);
    EXPECT_EQ(transfer.state, before.state);
    EXPECT_EQ(calc_reads(), cat({ACK, data_packet(data)}));  // the earlier data, unchanged
    // Direct requests past the queue or the length field are refused too.
    transfer_reset();
    EXPECT_EQ(queue_packet(CMD_DATA, 0x10000, data.data()), 1);
    EXPECT_EQ(queue_packet(CMD_DATA, LINK_QUEUE_BYTES - 5, data.data()), 1);
    EXPECT_EQ(transfer.queue_len, 0);
    EXPECT_EQ(transfer_send_var(data.data(), "x", 0x0C, MAX_VAR_DATA + 1), 1);
    EXPECT_EQ(transfer.queue_len, 0);
}

TEST_F(TransferTest, OversizedCalculatorPacketIsDropped) {
    ASSERT_EQ(load_program(file("v.92p", calc_file("v", 0x0C, counting(4))).c_str()), 0);
    calc_reads();
    // A data packet declaring 65,535 bytes: counted to its end without
    // being stored past the buffer, then dropped. The next packet parses.
    calc_writes({0x89, 0x15, 0xFF, 0xFF});
    calc_writes(Bytes(0xFFFF + 2, 0x09));
    EXPECT_EQ(transfer.in_count, 0);
    EXPECT_EQ(transfer.state, STATE_WAIT_CTS);
    EXPECT_TRUE(calc_reads().empty());
    calc_writes(CALC_CTS);
    EXPECT_EQ(transfer.state, STATE_LAST_DATA_SENT);
    // The largest packet that fits is delivered (and answered: state 2 takes any).
    calc_writes({0x89, 0x15, 0xFA, 0x7F});
    calc_writes(Bytes(LINK_QUEUE_BYTES - 6 + 2, 0x01));
    EXPECT_EQ(transfer.state, STATE_FINISHED);
}

TEST_F(TransferTest, NewFileStartsOverFromAnyState) {
    ASSERT_EQ(load_program(file("v.92p", calc_file("v", 0x0C, counting(4))).c_str()), 0);
    calc_reads();
    calc_writes(CALC_ACK);
    calc_writes(CALC_CTS);
    calc_reads();
    ASSERT_EQ(load_program(file("w.92p", calc_file("w", 0x0D, counting(2))).c_str()), 0);
    EXPECT_EQ(transfer.state, STATE_WAIT_CTS);
    Bytes h = calc_reads();
    ASSERT_EQ(h.size(), 4u + 6 + 1 + 2);
    EXPECT_EQ(h[8], 0x0D);
    EXPECT_EQ(h[10], 'w');
}

// The port goes back to the device as soon as the calculator has read the
// end of transmission; its acknowledge of it may then be cut off after the
// first bytes. The next file's conversation must not start from them.
TEST_F(TransferTest, ANewFileForgetsAHalfReceivedPacket) {
    ASSERT_EQ(load_program(file("v.92p", calc_file("v", 0x0C, counting(4))).c_str()), 0);
    calc_reads();
    collect_calc_byte(CALC_ACK[0]);
    collect_calc_byte(CALC_ACK[1]);
    const Bytes data = counting(2);
    ASSERT_EQ(load_program(file("w.92p", calc_file("w", 0x0D, data)).c_str()), 0);
    calc_reads();
    calc_writes(CALC_ACK);
    calc_writes(CALC_CTS);
    EXPECT_EQ(calc_reads(), cat({ACK, data_packet(data)}));
    EXPECT_EQ(transfer.state, STATE_LAST_DATA_SENT);
}

}  // namespace
