// The system ROM with a computer on its link device: the test holds the
// other end of a pseudo-terminal standing at dev/ti, writes the computer's
// packets into it and reads the calculator's answers, while the machine
// runs in this process with the variables screen open, read back from the
// LCD image in its RAM by the system's own fonts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "hw/machine.h"
#include "hw/memory.h"
#include "hw/tick.h"
#include "input/keys.h"
#include "lcd-text-read.h"
#include "link/calc_file.h"
#include "link/link_fixture.h"
#include "link/pty_peer.h"
#include "support/test_support.h"
#include "sysrom_support.h"

namespace fs = std::filesystem;

namespace {

using namespace sysrom;

constexpr int LIST_FIRST = 3;  // the variables screen's first row of variables

Bytes read_file_bytes(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

class SystemRomLink : public testing::Test {
protected:
    HwFrameHooks hooks{};
    PtyPeer peer;

    void SetUp() override {
        if (!fs::exists(SYSTEM_ROM)) GTEST_SKIP() << "no system ROM (the m68k cross compiler is missing)";
        enter_rom_dir({"dev"});
        ASSERT_TRUE(boot_unpaced(MemoryFileUse::FRESH, hooks));

        pty_open(peer, "dev/ti");
        machine_run(256);
    }
    void TearDown() override {
        if (IsSkipped()) return;
        clear_keys();
        restore_pacing(hooks);
        link_open("");
        pty_close(peer);
    }

    void press(const char* name) {
        const int key = key_named(name);
        set_key(key, 1);
        machine_run(32);
        set_key(key, 0);
        machine_run(32);
    }
    void keys(std::initializer_list<const char*> names) {
        for (const char* n : names) press(n);
    }
    std::vector<std::string> lines() { return read_screen(dark_pixels_in_ram(), false); }
    std::string status() { return lines()[STATUS_ROW]; }
    // The variables screen's row of variable i, as "name type size".
    std::string listed(int i) { return squeezed(lines()[LIST_FIRST + i]); }

    void put(const Bytes& b) { pty_put(peer, b); }
    // The calculator's next n bytes, running the machine 16 ticks at a time
    // for at most `frames` times.
    Bytes answer(size_t n, int frames = 100) {
        return pty_answer(peer, n, frames, [] { machine_run(16); });
    }
    Bytes silence(int frames) { return answer(SIZE_MAX, frames); }

    void send_variable(const std::string& name, uint8_t type, const Bytes& data) {
        pty_send_variable(peer, name, type, data, [] { machine_run(16); });
        if (HasFatalFailure()) return;
        machine_run(64);
    }
    // A backup as a computer on a cable sends it: its size, then each
    // chunk of 1 KB announced by a header of its own.
    void send_backup(const Bytes& data) {
        put(packet(0x09, 0x06, {static_cast<uint8_t>(data.size()), static_cast<uint8_t>(data.size() >> 8), 0, 0, 0x1D}));
        ASSERT_EQ(answer(4), CALC_ACK);
        for (size_t at = 0; at < data.size(); at += 1024) {
            const Bytes chunk(data.begin() + at, data.begin() + std::min(data.size(), at + 1024));
            put(packet(0x09, 0x06, {static_cast<uint8_t>(chunk.size()), static_cast<uint8_t>(chunk.size() >> 8), 0, 0, 0x1D}));
            ASSERT_EQ(answer(8), cat({CALC_ACK, CALC_CTS}));
            put(cat({ACK, data_packet(chunk)}));
            ASSERT_EQ(answer(4), CALC_ACK);
        }
        put(END);
        ASSERT_EQ(answer(4), CALC_ACK);
        machine_run(512);  // a backup of the system's own is checked through before it is taken
    }
    // The computer's side of the calculator's backup, from its first header
    // on: blocks of 1 KB (the last shorter), each announced by a header of
    // its own under the name "backup" and answered as a variable is, its
    // data packet four zero bytes and the block; the end after the last.
    // The blocks joined.
    Bytes take_backup() {
        Bytes got;
        size_t last = 0;
        for (int block = 0; block < 32; block++) {
            const Bytes head = answer(4);
            if (head == Bytes{0x89, 0x92, 0x00, 0x00}) {
                put(ACK);
                machine_run(64);
                EXPECT_GT(last, 0u) << "no block before the end";
                return got;
            }
            const Bytes rest = answer(14);
            if (rest.size() < 2) break;
            const size_t size = rest[0] | rest[1] << 8;
            EXPECT_EQ(cat({head, rest}), packet(0x89, 0x06, variable_header("backup", 0x1D, size))) << "block " << block;
            EXPECT_TRUE(size > 0 && size <= 1024) << size;
            EXPECT_TRUE(block == 0 || last == 1024) << "block " << block - 1 << " of " << last << " bytes";
            last = size;
            put(cat({ACK, {0x09, 0x09, 0x00, 0x00}}));
            const Bytes data = answer(4 + 4 + 4 + size + 2);
            if (data.size() < 12 + size) break;
            const Bytes payload(data.begin() + 8, data.begin() + 8 + 4 + size);
            EXPECT_EQ(data, cat({CALC_ACK, packet(0x89, 0x15, payload)})) << "block " << block;
            EXPECT_EQ(Bytes(payload.begin(), payload.begin() + 4), Bytes(4, 0)) << "block " << block;
            got.insert(got.end(), payload.begin() + 4, payload.end());
            put(ACK);
        }
        ADD_FAILURE() << "the backup did not end";
        return got;
    }
    Bytes ask_backup() {
        put(packet(0x09, 0xA2, variable_header("main\\backup", 0x1D, 0)));
        EXPECT_EQ(answer(4), CALC_ACK);
        return take_backup();
    }
    // The variables screen's rows, as listed() gives them, to the first
    // empty one.
    std::vector<std::string> listing() {
        std::vector<std::string> out;
        for (int i = 0; i < 13 && !listed(i).empty(); i++) out.push_back(listed(i));
        return out;
    }

    // The computer's side of a variable coming back, from its header on.
    void take_variable(const Bytes& head, const Bytes& data) {
        pty_take_variable(peer, head, data, [] { machine_run(16); });
        machine_run(64);
    }
};

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The system's own backup as its notes lay it out: "GRBK", the version, the
// number of records, their bytes, the records (name length, type, value
// length and announced size big-endian, name, value), and the check: the
// sum of the running sums of the bytes before it, then the sum of the
// bytes, 16 bits each, big-endian.
Bytes be16(size_t v) { return {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)}; }

Bytes record(const std::string& name, uint8_t type, const Bytes& value) {
    Bytes r = cat({{static_cast<uint8_t>(name.size()), type}, be16(value.size()), be16(value.size())});
    r.insert(r.end(), name.begin(), name.end());
    r.insert(r.end(), value.begin(), value.end());
    return r;
}

// Function y<n>: its mark, then its text.
Bytes function_record(int n, uint8_t mark, const std::string& text) {
    Bytes value{mark};
    value.insert(value.end(), text.begin(), text.end());
    return record("y" + std::to_string(n), 0x13, value);
}

Bytes own_backup(const Bytes& records, size_t count, unsigned version = 1) {
    Bytes b = cat({{'G', 'R', 'B', 'K'}, be16(version), be16(count), be16(records.size()), records});
    uint16_t sum = 0, sums = 0;
    for (uint8_t x : b) {
        sum = static_cast<uint16_t>(sum + x);
        sums = static_cast<uint16_t>(sums + sum);
    }
    return cat({b, be16(sums), be16(sum)});
}

// The names of the records of a backup of the system's own, in order.
std::vector<std::string> record_names(const Bytes& backup) {
    std::vector<std::string> names;
    for (size_t at = 10; at + 6 <= backup.size() - 4;) {
        const size_t n = backup[at], len = backup[at + 2] << 8 | backup[at + 3];
        names.emplace_back(backup.begin() + at + 6, backup.begin() + at + 6 + n);
        at += 6 + n + len;
    }
    return names;
}

// The ready check; variables sent in, listed under their full names in
// name order (a name without a folder goes to main), and asked for back by
// name, with or without folder and in any case: each comes back byte for
// byte under its name alone, with its announced size and type. A request
// for a variable not held is skipped.
TEST_F(SystemRomLink, ReceivesListsAndAnswersRequests) {
    put({0x09, 0x68, 0x00, 0x00});
    EXPECT_EQ(answer(4), CALC_ACK);
    press("VAR_LINK");
    const Bytes prog = counting(3000, 5), text = counting(40, 1);
    send_variable("prog", 0x12, prog);
    send_variable("WORK\\Text", 0x0C, text);
    keys({"ESCAPE", "5", "STORE", "x", "ENTER1", "VAR_LINK"});  // a value of the home screen's too
    machine_run(256);
    EXPECT_EQ(listed(0), "ans EXPR 10");
    EXPECT_EQ(listed(1), "main\\prog PRGM 3000");
    EXPECT_EQ(listed(2), "WORK\\Text STR 40");
    EXPECT_EQ(listed(3), "x EXPR 10");
    EXPECT_TRUE(has(status(), "1/4")) << status();

    struct Case {
        const char* asked;
        const char* answered;
        uint8_t type;
        Bytes data;
    } cases[] = {
        {"prog", "prog", 0x12, prog},
        {"MAIN\\PROG", "prog", 0x12, prog},
        {"text", "Text", 0x0C, text},
        {"x", "x", 0x00, {}},  // the home screen's value: the arithmetic's bytes
    };
    for (Case& c : cases) {
        put(packet(0x09, 0xA2, variable_header(c.asked, c.type, 0)));
        EXPECT_EQ(answer(4), CALC_ACK) << c.asked;
        if (c.data.empty()) c.data = {1, 0, 0, 1, 0, 1, 0, 5, 0, 1};  // 5 exactly: one limb over one
        take_variable(variable_header(c.answered, c.type, c.data.size()), c.data);
        EXPECT_TRUE(has(status(), "SENT")) << c.asked << ": " << status();
        EXPECT_EQ(silence(10), Bytes{}) << c.asked;
    }
    put(packet(0x09, 0xA2, variable_header("main\\other", 0x12, 0)));
    EXPECT_EQ(answer(4 + 7), cat({CALC_ACK, {0x89, 0x36, 0x01, 0x00, 0x01, 0x01, 0x00}}));
    machine_run(64);
    EXPECT_TRUE(has(status(), "NOT FOUND")) << status();
}

// ENTER in the variables screen sends the chosen variable unasked, with
// its whole name. A computer that stops answering ends the sending after
// a second, and ENTER starts it again.
TEST_F(SystemRomLink, EnterSendsTheChosenVariable) {
    press("VAR_LINK");
    const std::string name = "MAINFOLD\\ABCDEFGH";  // 17 characters, the longest
    const Bytes data = counting(1000, 1);
    send_variable("a", 0x0C, counting(5));
    send_variable(name, 0x12, data);
    EXPECT_EQ(listed(1), name + " PRGM 1000");
    press("DOWN");
    press("ENTER1");
    const Bytes head = variable_header(name, 0x12, data.size());
    EXPECT_EQ(answer(head.size() + 6), packet(0x89, 0x06, head));
    EXPECT_TRUE(has(status(), "SENDING")) << status();
    machine_run(1100);  // no answer from the computer
    EXPECT_EQ(silence(1), Bytes{});
    EXPECT_TRUE(has(status(), "NO ANSWER")) << status();
    press("ENTER1");
    take_variable(head, data);
    EXPECT_TRUE(has(status(), "SENT")) << status();
}

// Two variables in one transfer (a group: the second header follows the
// first's data) are both kept; the backup's exchange is answered and a
// backup not of the system's own kind kept whole.
TEST_F(SystemRomLink, GroupAndBackup) {
    press("VAR_LINK");
    const Bytes one = counting(30, 2), two = counting(50, 3);
    put(packet(0x09, 0x06, variable_header("one", 0x0C, one.size())));
    ASSERT_EQ(answer(8), cat({CALC_ACK, CALC_CTS}));
    put(cat({ACK, data_packet(one)}));
    ASSERT_EQ(answer(4), CALC_ACK);
    put(packet(0x09, 0x06, variable_header("two", 0x0C, two.size())));
    ASSERT_EQ(answer(8), cat({CALC_ACK, CALC_CTS}));
    put(cat({ACK, data_packet(two)}));
    ASSERT_EQ(answer(4), CALC_ACK);
    put(END);
    ASSERT_EQ(answer(4), CALC_ACK);
    machine_run(64);
    EXPECT_EQ(listed(0), "main\\one STR 30");
    EXPECT_EQ(listed(1), "main\\two STR 50");

    send_backup(counting(1500, 4));
    EXPECT_EQ(listed(0), "backup BACKUP 1500");
    press("ENTER1");  // a backup is not sent back
    EXPECT_EQ(silence(20), Bytes{});
    EXPECT_TRUE(has(status(), "CANNOT SEND")) << status();
}

// A packet with a wrong sum is asked for again and the good copy taken; a
// transfer that ends short of its header's size keeps nothing; a packet
// cut short is dropped a second after its last byte, and the next
// transfer goes through.
TEST_F(SystemRomLink, ResendIncompleteAndTimeout) {
    press("VAR_LINK");
    const Bytes data = counting(10);
    put(packet(0x09, 0x06, variable_header("v", 0x0C, data.size())));
    ASSERT_EQ(answer(8), cat({CALC_ACK, CALC_CTS}));
    Bytes bad = data_packet(data);
    bad.back() ^= 0x40;
    put(cat({ACK, bad}));
    EXPECT_EQ(answer(4), CALC_RESEND);
    machine_run(32);
    EXPECT_TRUE(has(status(), "BAD CHECKSUM")) << status();
    put(data_packet(data));
    EXPECT_EQ(answer(4), CALC_ACK);
    put(END);
    EXPECT_EQ(answer(4), CALC_ACK);
    machine_run(64);
    EXPECT_EQ(listed(0), "main\\v STR 10");

    put(packet(0x09, 0x06, variable_header("short", 0x0C, 20)));
    ASSERT_EQ(answer(8), cat({CALC_ACK, CALC_CTS}));
    put(cat({ACK, data_packet(counting(10))}));
    ASSERT_EQ(answer(4), CALC_ACK);
    put(END);
    ASSERT_EQ(answer(4), CALC_ACK);
    machine_run(64);
    EXPECT_TRUE(has(status(), "INCOMPLETE")) << status();
    EXPECT_EQ(listed(1), "") << "nothing kept of it";

    put({0x09, 0x06, 0x0A, 0x00, 0x03});
    ASSERT_EQ(silence(2), Bytes{});  // a packet begun has no answer
    machine_run(850);
    EXPECT_FALSE(has(status(), "TIMEOUT"));
    machine_run(300);
    EXPECT_TRUE(has(status(), "TIMEOUT")) << status();
    send_variable("w", 0x0C, data);
    EXPECT_EQ(listed(1), "main\\w STR 10");
    EXPECT_TRUE(has(status(), "RECEIVED")) << status();
}

// A variable that arrives while the delete question is open moves the one
// asked about down the list: the question follows it, and ENTER deletes
// that one.
TEST_F(SystemRomLink, DeleteQuestionFollowsItsVariable) {
    press("VAR_LINK");
    send_variable("b", 0x0C, counting(5));
    press("BACKSPACE");
    ASSERT_TRUE(has(lines()[7], "Delete main\\b?")) << lines()[7];
    send_variable("a", 0x0C, counting(6));
    EXPECT_TRUE(has(lines()[7], "Delete main\\b?")) << lines()[7];
    EXPECT_TRUE(has(status(), "2/2")) << status();
    press("ENTER1");
    EXPECT_EQ(listed(0), "main\\a STR 6");
    EXPECT_EQ(listed(1), "");
}

// While the home screen computes (440!, some seconds), the link goes on:
// a variable asked for is sent at once, and one that arrives is answered
// and kept once the computation has ended.
TEST_F(SystemRomLink, AnswersWhileComputing) {
    const Bytes data = counting(2000, 3);
    send_variable("v", 0x0C, data);
    keys({"4", "4", "0", "2ND", "w", "ENTER1"});
    ASSERT_TRUE(has(status(), "BUSY")) << status();
    put(packet(0x09, 0xA2, variable_header("v", 0x0C, 0)));
    const Bytes head = variable_header("v", 0x0C, data.size());
    EXPECT_EQ(answer(4 + head.size() + 6, 10), cat({CALC_ACK, packet(0x89, 0x06, head)}));
    put(cat({ACK, {0x09, 0x09, 0x00, 0x00}}));
    EXPECT_EQ(answer(4 + data.size() + 6, 10), cat({CALC_ACK, packet(0x89, 0x15, data)}));
    put(ACK);
    EXPECT_EQ(answer(4, 10), (Bytes{0x89, 0x92, 0x00, 0x00}));
    put(ACK);
    send_variable("w", 0x0C, counting(30));
    EXPECT_TRUE(has(status(), "BUSY")) << "still computing: " << status();
    machine_run(4096);
    EXPECT_EQ(lines()[HISTORY_LAST - 1], "440!");
    press("VAR_LINK");
    machine_run(256);
    EXPECT_EQ(listed(1), "main\\v STR 2000");
    EXPECT_EQ(listed(2), "main\\w STR 30");
}

// Bytes of no meaning (and packets with lengths past every buffer among
// them) leave the system whole: no fault taken, and once a second of
// quiet has dropped what was half read, a variable goes through.
TEST_F(SystemRomLink, NoiseLeavesTheSystemWhole) {
    press("VAR_LINK");
    uint32_t state = 12345;
    Bytes noise;
    for (int i = 0; i < 6000; i++) {
        state = state * 1103515245u + 12345u;
        noise.push_back(static_cast<uint8_t>(state >> 16));
    }
    // A header announcing a long name, a data packet longer than the
    // buffer, a request with a name past its packet: all cut short.
    const Bytes cut = {0x09, 0x06, 0x40, 0x00, 0x10, 0x00, 0x00, 0x00, 0x12, 0xF0, 'a', 'b',
                       0x09, 0x15, 0xFF, 0xFF, 1, 2, 3, 0x09, 0xA2, 0x08, 0x00, 0, 0, 0, 0, 0x12, 0x60};
    for (const Bytes* b : {static_cast<const Bytes*>(&noise), &cut}) {
        put(*b);
        silence(150);  // whatever it answers, and the second that drops the rest
    }
    EXPECT_EQ(mem_read16(0x350), 0) << "faults taken";
    const Bytes data = counting(100, 7);
    send_variable("after", 0x0C, data);
    bool listed_after = false;
    for (int i = 0; i < 13; i++) listed_after |= listed(i) == "main\\after STR 100";
    EXPECT_TRUE(listed_after) << status();
    put(packet(0x09, 0xA2, variable_header("after", 0x0C, 0)));
    EXPECT_EQ(answer(4), CALC_ACK);
    take_variable(variable_header("after", 0x0C, data.size()), data);
}

// Asked for a backup, the system sends its variables' records in a backup
// of its own; sent back after the variables have changed, it puts them
// back as they were: values changed and variables added since are gone.
TEST_F(SystemRomLink, BackupRestoresTheVariables) {
    keys({"5", "STORE", "a", "ENTER1", "2", "/", "3", "STORE", "b", "ENTER1"});
    keys({"Y=", "x", "POWER", "2", "ENTER1", "HOME"});
    const Bytes note = counting(60, 3);
    send_variable("note", 0x0B, note);
    const Bytes backup = ask_backup();
    press("VAR_LINK");
    machine_run(1024);
    EXPECT_TRUE(has(status(), "SENT")) << status();
    const std::vector<std::string> before = listing();
    EXPECT_EQ(before, (std::vector<std::string>{"a EXPR 10", "ans EXPR 10", "b EXPR 10", "main\\note TEXT 60",
                                                "y1 FUNC 3"}));
    ASSERT_GT(backup.size(), 14u);
    EXPECT_EQ(record_names(backup), (std::vector<std::string>{"a", "ans", "b", "main\\note", "y1"}));
    EXPECT_EQ(own_backup(Bytes(backup.begin() + 10, backup.end() - 4), 5), backup) << "its head or check";
    const Bytes y1 = function_record(1, 1, "x^2");
    EXPECT_TRUE(std::search(backup.begin(), backup.end(), y1.begin(), y1.end()) != backup.end())
        << "y1 marked, with its text";

    // Values changed and added, y1 deleted: the backup brings y1 back, marked.
    keys({"ESCAPE", "7", "STORE", "a", "ENTER1", "1", "STORE", "z", "ENTER1", "VAR_LINK"});
    send_variable("other", 0x0C, counting(9));
    EXPECT_EQ(listing().size(), 7u);
    keys({"DOWN", "DOWN", "DOWN", "DOWN", "DOWN", "DEL", "ENTER1"});
    machine_run(1024);
    EXPECT_EQ(listing().size(), 6u) << listing()[5];
    send_backup(backup);
    EXPECT_TRUE(has(status(), "RESTORED")) << status();
    EXPECT_EQ(listing(), before);
    EXPECT_EQ(ask_backup(), backup) << "the same variables make the same backup";
    keys({"ESCAPE", "a", "+", "b", "ENTER1"});
    machine_run(256);
    EXPECT_EQ(lines()[HISTORY_LAST], "a+b                                 17/3");
    press("Y=");
    machine_run(256);
    EXPECT_EQ(lines()[2], "\u2713y1=x^2");
}

// B in the variables screen sends the backup unasked, the same as asked.
TEST_F(SystemRomLink, BKeySendsTheBackup) {
    keys({"4", "STORE", "q", "ENTER1"});
    send_variable("prog", 0x12, counting(2500, 1));  // three blocks
    const Bytes asked = ask_backup();
    press("VAR_LINK");
    press("b");
    EXPECT_EQ(take_backup(), asked);
    EXPECT_TRUE(has(status(), "SENT")) << status();
}

// A backup of the system's kind that is not whole, of a later version, or
// more than the variables hold changes nothing and is not kept, the status
// line says why; one of another kind (a calculator's) is kept whole as
// before. An empty one of the system's own empties the variables.
TEST_F(SystemRomLink, BackupsThatDoNotRestore) {
    press("VAR_LINK");
    send_variable("keep", 0x0C, counting(5));
    const std::vector<std::string> before = listing();
    const Bytes one = record("x", 0x0C, counting(3)), two = record("y", 0x0C, counting(4));
    const Bytes good = own_backup(cat({one, two}), 2);
    Bytes changed = good, short_check = good;
    changed[17] ^= 0x01;  // a byte of x's value
    short_check.pop_back();
    struct Case {
        const char* what;
        Bytes data;
        const char* says;
    } cases[] = {
        {"a byte changed", changed, "BAD BACKUP"},
        {"cut short", short_check, "BAD BACKUP"},
        {"a later version", own_backup(cat({one, two}), 2, 2), "NEWER BACKUP"},
        {"names out of order", own_backup(cat({two, one}), 2), "BAD BACKUP"},
        {"a name twice", own_backup(cat({one, one}), 2), "BAD BACKUP"},
        {"a count that disagrees", own_backup(cat({one, two}), 3), "BAD BACKUP"},
        {"an empty name", own_backup(record("", 0x0C, counting(2)), 1), "BAD BACKUP"},
        {"a record past the end", own_backup(Bytes(one.begin(), one.end() - 1), 1), "BAD BACKUP"},
        {"more than the variables hold", own_backup(record("big", 0x0C, counting(21000)), 1), "MEMORY"},
        {"a function before a variable", own_backup(cat({function_record(1, 1, "x"), one}), 2), "BAD BACKUP"},
        {"functions out of order", own_backup(cat({function_record(2, 1, "x"), function_record(1, 1, "x")}), 2),
         "BAD BACKUP"},
        {"a function's mark neither 0 nor 1", own_backup(function_record(1, 2, "x"), 1), "BAD BACKUP"},
        {"a function without a text", own_backup(record("y1", 0x13, {1}), 1), "BAD BACKUP"},
        {"a function's text too long", own_backup(function_record(3, 0, std::string(161, 'x')), 1), "BAD BACKUP"},
    };
    for (const Case& c : cases) {
        send_backup(c.data);
        EXPECT_TRUE(has(status(), c.says)) << c.what << ": " << status();
        EXPECT_EQ(listing(), before) << c.what;
    }
    send_backup(counting(100, 9));
    EXPECT_EQ(listed(0), "backup BACKUP 100") << "another kind of backup is kept";
    send_backup(own_backup({}, 0));
    EXPECT_TRUE(has(status(), "RESTORED")) << status();
    EXPECT_EQ(listed(0), "No variables");
}

// While the home screen computes (440!), a backup asked for is made and
// sent at once, of the variables as they were before the computation.
TEST_F(SystemRomLink, BackupAnsweredWhileComputing) {
    send_variable("v", 0x0C, counting(3000, 3));
    keys({"4", "4", "0", "2ND", "w", "ENTER1"});
    ASSERT_TRUE(has(status(), "BUSY")) << status();
    put(packet(0x09, 0xA2, variable_header("main\\backup", 0x1D, 0)));
    EXPECT_EQ(answer(4, 10), CALC_ACK);
    const Bytes backup = take_backup();
    EXPECT_TRUE(has(status(), "BUSY")) << "still computing: " << status();
    EXPECT_EQ(record_names(backup), std::vector<std::string>{"main\\v"});
    ASSERT_GT(backup.size(), 14u);
    EXPECT_EQ(own_backup(Bytes(backup.begin() + 10, backup.end() - 4), 1), backup);
}

// The sample backup of 92/ is what the system makes of a few values of the
// home screen, a function and the two other samples received over the
// link. With
// GRAPHITE_SAMPLE_OUT set, the backup made is written there as a file, to
// replace the sample when the system's values or records change.
TEST_F(SystemRomLink, SampleBackupIsWhatTheSystemMakes) {
    keys({"5", "STORE", "a", "ENTER1", "2", "/", "3", "STORE", "b", "ENTER1", "1", "2", "2ND", "w", "STORE", "c",
          "ENTER1"});
    keys({"Y=", "SIN", "x", ")", "ENTER1", "HOME"});
    for (const char* sample : {"note.92t", "hello.92p"}) {
        const Bytes file = read_file_bytes(fs::path(GRAPHITE_RUN_DIR) / "92" / sample);
        ASSERT_GT(file.size(), 84u) << sample;
        const std::string name(reinterpret_cast<const char*>(&file[64]));
        send_variable(name, file[72], Bytes(file.begin() + 82, file.end() - 2));
    }
    const Bytes made = calc_backup_file("backup", "Graphite sample backup", ask_backup());
    const char* out = std::getenv("GRAPHITE_SAMPLE_OUT");
    if (out && *out) {
        write_bytes(out, made);
        std::printf("the backup made is in %s\n", out);
    }
    const fs::path sample = fs::path(GRAPHITE_SOURCE_DIR) / "assets" / "92" / "backup.92b";
    EXPECT_EQ(read_file_bytes(sample), made)
        << sample << " is not what the system makes now; GRAPHITE_SAMPLE_OUT=" << sample.string()
        << " with this test writes it";
}

}  // namespace
