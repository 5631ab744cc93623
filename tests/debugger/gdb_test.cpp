// The debugger server: the remote protocol's framing and packets, the
// answers of a halted machine, running and stopping the demo ROM in this
// process (breakpoints, steps, watchpoints, faults, interrupts, each
// against a run without a debugger), and the program itself with hostile
// clients and with the real gdb-multiarch.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cpu/cpu.h"
#include "hw/machine.h"
#include "hw/memory.h"
#include "hw/tick.h"
#include "base/platform.h"
#include "input/keys.h"
#include "input/pad.h"
#include "link/transfer.h"
#include "debugger/gdb_packets.h"
#include "debugger/gdb_stub.h"
#include "support/child_process.h"
#include "support/demo_machine.h"
#include "desktop/app.h"
#include "support/test_support.h"
#include "video/lcd.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// --- Framing and decoding ----------------------------------------------------

struct FeedResult {
    GdbInput last = GdbInput::NONE;
    std::string body;
};

FeedResult feed_all(GdbFramer& f, std::string_view bytes) {
    FeedResult r;
    for (const char c : bytes) {
        const GdbInput in = gdb_feed(f, static_cast<uint8_t>(c));
        if (in != GdbInput::NONE) r.last = in;
        if (in == GdbInput::PACKET) r.body = f.body;
    }
    return r;
}

TEST(GdbFraming, BytesBecomePacketsAcknowledgementsAndInterrupts) {
    struct Case {
        std::string bytes;
        GdbInput last;
        std::string body;
    } cases[] = {
        {"$g#67", GdbInput::PACKET, "g"},
        {"$?#3F", GdbInput::PACKET, "?"},            // upper-case digits
        {"$g#68", GdbInput::BAD, ""},                // wrong sum
        {"$g#6x", GdbInput::BAD, ""},                // not a digit
        {"$g#", GdbInput::NONE, ""},                 // not finished
        {"+", GdbInput::ACK, ""},
        {"-", GdbInput::NACK, ""},
        {"\x03", GdbInput::INTERRUPT, ""},
        {"noise\x7f\xff$?#3f", GdbInput::PACKET, "?"},  // bytes between packets are dropped
        {"$m0,$?#3f", GdbInput::PACKET, "?"},           // a new '$' restarts
        {"$}\x03#80", GdbInput::PACKET, "}\x03"},       // escapes stay in the body
        {"$\x03#03", GdbInput::PACKET, "\x03"},         // 0x03 inside a packet is data
    };
    for (const Case& c : cases) {
        GdbFramer f;
        const FeedResult r = feed_all(f, c.bytes);
        EXPECT_EQ(r.last, c.last) << c.bytes;
        EXPECT_EQ(r.body, c.body) << c.bytes;
    }
}

TEST(GdbFraming, OverlongPacketIsRejectedAndTheNextOneIsRead) {
    GdbFramer f;
    std::string big = "$" + std::string(GDB_MAX_PACKET + 1, 'a') + "#";
    uint8_t sum = 0;
    for (size_t i = 0; i < GDB_MAX_PACKET + 1; i++) sum = static_cast<uint8_t>(sum + 'a');
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02x", sum);
    EXPECT_EQ(feed_all(f, big + digits).last, GdbInput::BAD);
    EXPECT_LE(f.body.size(), GDB_MAX_PACKET);
    EXPECT_EQ(feed_all(f, "$g#67").body, "g");
}

TEST(GdbFraming, RepliesAreFramedWithEscapesAndComeBackWhole) {
    EXPECT_EQ(gdb_frame("OK"), "$OK#9a");
    EXPECT_EQ(gdb_frame(""), "$#00");
    const std::string special = std::string("a$b#c}d*e\x03", 10);
    const std::string wire = gdb_frame(special);
    EXPECT_EQ(wire.find_first_of("$#", 1), wire.size() - 3) << "only the frame's own $ and #";
    EXPECT_EQ(wire.find('*'), std::string::npos);
    GdbFramer f;
    const FeedResult r = feed_all(f, wire);
    ASSERT_EQ(r.last, GdbInput::PACKET);
    std::string unescaped;
    for (size_t i = 0; i < r.body.size(); i++)
        unescaped += r.body[i] == '}' ? static_cast<char>(r.body[++i] ^ 0x20) : r.body[i];
    EXPECT_EQ(unescaped, special);
    EXPECT_EQ(gdb_hex32(0x0020109E), "0020109e");
}

TEST(GdbDecode, PacketsBecomeCommands) {
    struct Case {
        std::string body;
        GdbKind kind;
        uint32_t addr = 0, length = 0;
        std::vector<uint8_t> data = {};
        int type = 0;
        bool has_addr = false;
    } cases[] = {
        {"?", GdbKind::STOP_REASON},
        {"g", GdbKind::READ_REGS},
        {"g1", GdbKind::MALFORMED},
        {"G0102", GdbKind::WRITE_REGS, 0, 0, {1, 2}},
        {"G012", GdbKind::MALFORMED},
        {"p11", GdbKind::READ_REG, 17},
        {"px", GdbKind::MALFORMED},
        {"P0=12345678", GdbKind::WRITE_REG, 0, 0, {0x12, 0x34, 0x56, 0x78}},
        {"P0", GdbKind::MALFORMED},
        {"m5c00,10", GdbKind::READ_MEM, 0x5C00, 16},
        {"mffffffff,1", GdbKind::READ_MEM, 0xFFFFFFFF, 1},
        {"m100000000,1", GdbKind::MALFORMED},  // wider than 32 bits
        {"m5c00", GdbKind::MALFORMED},
        {"M10,2:abCD", GdbKind::WRITE_MEM, 0x10, 2, {0xAB, 0xCD}},
        {"M10,3:abcd", GdbKind::MALFORMED},
        {"M10,1:abcd", GdbKind::MALFORMED},
        {"Mffffffff,ffffffff:00", GdbKind::MALFORMED},
        {"X10,2:}\x03z", GdbKind::WRITE_MEM, 0x10, 2, {'#', 'z'}},
        {"X10,0:", GdbKind::WRITE_MEM, 0x10, 0},
        {"X10,3:ab", GdbKind::MALFORMED},
        {"X10,1:}", GdbKind::MALFORMED},
        {"c", GdbKind::CONTINUE},
        {"c201000", GdbKind::CONTINUE, 0x201000, 0, {}, 0, true},
        {"C05", GdbKind::CONTINUE},
        {"C05;201000", GdbKind::CONTINUE, 0x201000, 0, {}, 0, true},
        {"C", GdbKind::MALFORMED},
        {"s", GdbKind::STEP},
        {"S0b;10", GdbKind::STEP, 0x10, 0, {}, 0, true},
        {"s1x", GdbKind::MALFORMED},
        {"vCont?", GdbKind::VCONT_QUERY},
        {"vCont;c", GdbKind::CONTINUE},
        {"vCont;c:-1", GdbKind::CONTINUE},
        {"vCont;s:p1.1;c", GdbKind::STEP},
        {"vCont;C05", GdbKind::CONTINUE},
        {"vCont;t", GdbKind::MALFORMED},
        {"vCont;", GdbKind::MALFORMED},
        {"Z0,20109e,2", GdbKind::INSERT, 0x20109E, 2},
        {"Z1,20109e,2;X2,ab", GdbKind::INSERT, 0x20109E, 2, {}, 1},
        {"z2,5c00,2", GdbKind::REMOVE, 0x5C00, 2, {}, 2},
        {"Z4,5c00,ffffff", GdbKind::INSERT, 0x5C00, 0xFFFFFF, {}, 4},
        {"Z5,0,1", GdbKind::MALFORMED},
        {"Z0,1", GdbKind::MALFORMED},
        {"qXfer:features:read:target.xml:10,20", GdbKind::FEATURES, 0, 0x20},
        {"qXfer:features:read:target.xml", GdbKind::MALFORMED},
        {"qSupported:swbreak+;hwbreak+", GdbKind::SUPPORTED},
        {"QStartNoAckMode", GdbKind::NO_ACK},
        {"qfThreadInfo", GdbKind::THREAD_FIRST},
        {"qC", GdbKind::CURRENT_THREAD},
        {"Hg0", GdbKind::THREAD_OK},
        {"k", GdbKind::KILL},
        {"vKill;1", GdbKind::VKILL},
        {"D", GdbKind::DETACH},
        {"D;1", GdbKind::DETACH},
        {"Dx", GdbKind::MALFORMED},
        {"", GdbKind::UNKNOWN},
        {"qRcmd,6869", GdbKind::UNKNOWN},
        {"vMustReplyEmpty", GdbKind::UNKNOWN},
        {"!", GdbKind::UNKNOWN},
    };
    for (const Case& c : cases) {
        const GdbCommand d = gdb_decode(c.body);
        EXPECT_EQ(d.kind, c.kind) << c.body;
        if (d.kind != c.kind || c.kind == GdbKind::MALFORMED) continue;
        EXPECT_EQ(d.addr, c.addr) << c.body;
        EXPECT_EQ(d.length, c.length) << c.body;
        EXPECT_EQ(d.data, c.data) << c.body;
        EXPECT_EQ(d.type, c.type) << c.body;
        EXPECT_EQ(d.has_addr, c.has_addr) << c.body;
    }
    const GdbCommand x = gdb_decode("qXfer:features:read:target.xml:10,20");
    EXPECT_EQ(x.annex, "target.xml");
    EXPECT_EQ(x.offset, 0x10u);
}

// --- The demo machine under the stub, in this process ------------------------

// The decimal number right after `prefix` in `text`, or -1.
long number_after(const std::string& text, const std::string& prefix) {
    const size_t at = text.find(prefix);
    if (at == std::string::npos) return -1;
    const size_t start = at + prefix.size();
    const size_t end = text.find_first_not_of("0123456789", start);
    if (end == start) return -1;
    return std::stol(text.substr(start, end - start));
}

// The port the program says it listens on, once it has said so.
bool listening_port(const std::string& output_file, int& port) {
    const long p = number_after(read_file_text(output_file), "gdb: listening on 127.0.0.1:");
    if (p < 0) return false;
    port = static_cast<int>(p);
    return true;
}

std::string hex_of(uint32_t v) {
    char b[12];
    std::snprintf(b, sizeof b, "%x", v);
    return b;
}

uint32_t rom_long(uint32_t offset) {
    return static_cast<uint32_t>(rom[offset]) << 24 | static_cast<uint32_t>(rom[offset + 1]) << 16 |
           static_cast<uint32_t>(rom[offset + 2]) << 8 | rom[offset + 3];
}

// Where the demo's handlers are, from its vector table in the ROM.
uint32_t demo_vector(int vector) { return rom_long(static_cast<uint32_t>(vector) * 4) & 0xFFFFFF; }

constexpr uint32_t COUNTER = 0x5C00;  // the demo's timer interrupt count
constexpr uint32_t DIRTY = 0x5C06;    // its redraw flag

// Everything of the machine a debugger could disturb.
struct MachineState {
    uint32_t d[8], a[8], other_sp, sr, pc, events;
    int32_t irq, tick_counter;
    uint64_t ticks;
    std::vector<uint8_t> ram, io;
    bool operator==(const MachineState&) const = default;
};

MachineState capture() {
    MachineState s{};
    std::memcpy(s.d, cpu.d, sizeof s.d);
    std::memcpy(s.a, cpu.a, sizeof s.a);
    s.other_sp = cpu.other_sp;
    make_sr();
    s.sr = cpu.sr;
    s.pc = get_pc();
    s.events = cpu_events;
    s.irq = pending_irq_level;
    s.tick_counter = tick_counter;
    s.ticks = hw_tick_total;
    s.ram.assign(ram, ram + ram_size);
    s.io.assign(io_ports, io_ports + 32);
    return s;
}

std::string describe(const MachineState& s) {
    char b[200];
    std::snprintf(b, sizeof b, "pc %06x sr %04x sp %08x events %x irq %d tick %llu+%d", s.pc, s.sr, s.a[7], s.events,
                  s.irq, static_cast<unsigned long long>(s.ticks), s.tick_counter);
    return b;
}

// What gtest prints for a state that differs.
[[maybe_unused]] void PrintTo(const MachineState& s, std::ostream* os) { *os << describe(s); }

// Passes counted by the machine's own clock: every pass of the run loop,
// STOP-wait passes included, moves it on by one.
uint64_t position() { return hw_tick_total * (static_cast<uint64_t>(tick_period) + 1) + static_cast<uint64_t>(tick_counter); }

uint64_t target_position;
bool reached() { return position() >= target_position; }

// The reference: the machine without a debugger, pass by pass up to a
// position, stopping inside a STOP wait when the position falls there.
void run_plain_to(uint64_t pos) {
    target_position = pos;
    bool (*wait)() = cpu_wait_hook;
    cpu_wait_hook = reached;
    while (position() < pos) cpu_step();
    cpu_wait_hook = wait;
}

// The reference for a program counter: passes until the next one that
// starts at `pc` (not the one standing there now).
void run_plain_until_pc(uint32_t pc) {
    do cpu_step();
    while (get_pc() != pc || (cpu_events & EV_STOPPED));
}

int interrupt_frame;
int frames_seen;
void interrupting_lcd() {
    if (++frames_seen == interrupt_frame) gdb_request_interrupt();
}

class GdbDemo : public DemoMachine {
protected:
    void SetUp() override {
        DemoMachine::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        gdb_attach_machine();
    }
    void TearDown() override {
        gdb_reset();
        DemoMachine::TearDown();
    }
    // The machine from its start again, as at the fixture's start.
    void reboot() {
        gdb_reset();
        machine_reset();
        emulator_boot();
        gdb_attach_machine();
    }
    static std::string ask(const std::string& body) { return gdb_answer(body).reply; }
    static std::string cont() {
        EXPECT_TRUE(gdb_resume(GdbResume::CONTINUE, nullptr));
        return gdb_stop_reply();
    }
    static std::string step() {
        EXPECT_TRUE(gdb_resume(GdbResume::STEP, nullptr));
        return gdb_stop_reply();
    }
    static std::string hex(uint32_t v) { return hex_of(v); }
};

TEST_F(GdbDemo, RegistersAreReadAndWrittenInTheDescriptionsOrder) {
    for (int i = 0; i < 8; i++) {
        cpu.d[i] = 0x11111111u * static_cast<uint32_t>(i);
        cpu.a[i] = 0x1000u + static_cast<uint32_t>(i);
    }
    std::string expected;
    for (int i = 0; i < 8; i++) expected += gdb_hex32(cpu.d[i]);
    for (int i = 0; i < 8; i++) expected += gdb_hex32(cpu.a[i]);
    make_sr();
    expected += gdb_hex32(cpu.sr) + gdb_hex32(get_pc());
    EXPECT_EQ(ask("g"), expected);
    EXPECT_EQ(ask("p11"), gdb_hex32(get_pc()));
    EXPECT_EQ(ask("p10"), "00002704");  // supervisor, mask 7, Z after the reset
    EXPECT_EQ(ask("p12"), "E01");

    EXPECT_EQ(ask("P3=cafef00d"), "OK");
    EXPECT_EQ(cpu.d[3], 0xCAFEF00Du);
    EXPECT_EQ(ask("P11=00201082"), "OK");
    EXPECT_EQ(get_pc(), 0x201082u);
    EXPECT_EQ(ask("P10=00002011"), "OK");  // X and C, mask 0
    EXPECT_EQ(cpu.mask, 0);
    EXPECT_EQ(cpu.x, 1);
    EXPECT_EQ(read_cond_flags().c, 1);
    EXPECT_EQ(ask("P12=00000000"), "E01");

    // G writes all eighteen back; a stack pointer written while in
    // supervisor mode is the active one.
    std::string all;
    for (int i = 0; i < 15; i++) all += gdb_hex32(0x100u + static_cast<uint32_t>(i));
    all += gdb_hex32(0x3FF00) + gdb_hex32(0x2700) + gdb_hex32(0x201000);
    EXPECT_EQ(ask("G" + all), "OK");
    EXPECT_EQ(cpu.d[7], 0x107u);
    EXPECT_EQ(cpu.a[6], 0x10Eu);
    EXPECT_EQ(cpu.a[7], 0x3FF00u);
    EXPECT_EQ(cpu.mask, 7);
    EXPECT_EQ(get_pc(), 0x201000u);
    EXPECT_EQ(ask("g"), all);
    EXPECT_EQ(ask("G" + all.substr(8)), "E01");
}

TEST_F(GdbDemo, MemoryGoesThroughTheMapAndRegistersArePeekedWithoutEffect) {
    EXPECT_EQ(ask("M5c10,4:deadbeef"), "OK");
    EXPECT_EQ(ask("m5c10,4"), "deadbeef");
    EXPECT_EQ(ask("m45c10,4"), "deadbeef") << "RAM repeats every 256 KB";
    EXPECT_EQ(mem_read32(0x5C10), 0xDEADBEEFu);
    EXPECT_EQ(ask(std::string("X5c20,3:") + "}\x03}]z"), "OK");
    EXPECT_EQ(ask("m5c20,3"), "237d7a");
    EXPECT_EQ(ask("X5c20,0:"), "OK");
    // The ROM as the calculator sees it, at 0x200000 and at its mirrors.
    EXPECT_EQ(ask("m200000,4"), gdb_hex32(rom_long(0)));
    EXPECT_EQ(ask("m400000,4"), gdb_hex32(rom_long(0)));
    EXPECT_EQ(ask("m1000000,2"), ask("m0,2")) << "addresses have 24 bits";
    // A long request gets what fits in one packet; gdb asks for the rest.
    EXPECT_EQ(ask("m0,ffffffff").size(), GDB_MAX_PACKET - 4);

    // A byte waiting on the link: a debugger's read of the data register
    // shows a value but does not take it, as the processor's read does.
    static const uint8_t data[4] = {1, 2, 3, 4};
    ASSERT_EQ(transfer_send_var(data, "x", 0x0C, 4), 0);
    const int pos = transfer.read_pos;
    EXPECT_EQ(ask("m60000d,1"), "60");
    ask("m60000f,1");
    ask("m600000,20");
    EXPECT_EQ(transfer.read_pos, pos);
    mem_read8(0x60000F);
    EXPECT_EQ(transfer.read_pos, pos + 1) << "the processor's read takes the byte";
    EXPECT_EQ(ask("m600000,1"), "04") << "control register: bit 2 reads 1";
    EXPECT_EQ(ask("m60001a,1"), "02") << "ON key up";

    // A write reaches the register as the calculator's would: the LCD
    // start moves.
    EXPECT_EQ(ask("M600010,2:0888"), "OK");
    EXPECT_EQ(lcd_base(), ram + 0x4440);
}

TEST_F(GdbDemo, QueriesAnswerAsGdbExpects) {
    const std::string supported = ask("qSupported:multiprocess+;swbreak+;hwbreak+");
    for (const char* feature : {"PacketSize=4000", "swbreak+", "hwbreak+", "qXfer:features:read+", "QStartNoAckMode+"})
        EXPECT_NE(supported.find(feature), std::string::npos) << feature;
    EXPECT_EQ(ask("vCont?"), "vCont;c;C;s;S");
    EXPECT_EQ(ask("vMustReplyEmpty"), "");
    EXPECT_EQ(ask("m5c00"), "E01");
    EXPECT_EQ(ask("Z2,5c00,0"), "E01") << "a watchpoint covers at least a byte";
    EXPECT_EQ(ask("?").substr(0, 3), "T05") << "halted before the first instruction";

    // The description read in small pieces is one document, the registers
    // in the order of g.
    std::string xml;
    for (uint32_t off = 0;; off += 0x40) {
        const std::string part = ask("qXfer:features:read:target.xml:" + hex(off) + ",40");
        ASSERT_FALSE(part.empty());
        ASSERT_TRUE(part[0] == 'm' || part[0] == 'l') << part;
        xml += part.substr(1);
        if (part[0] == 'l') break;
        ASSERT_LT(off, 0x10000u);
    }
    EXPECT_NE(xml.find("<feature name=\"org.gnu.gdb.m68k.core\">"), std::string::npos);
    std::vector<std::string> names;
    const std::string tag = "<reg name=\"";
    for (size_t at = xml.find(tag); at != std::string::npos; at = xml.find(tag, at + 1)) {
        const size_t start = at + tag.size();
        names.push_back(xml.substr(start, xml.find('"', start) - start));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"d0", "d1", "d2", "d3", "d4", "d5", "d6", "d7", "a0", "a1", "a2",
                                               "a3", "a4", "a5", "fp", "sp", "ps", "pc"}));
    EXPECT_EQ(ask("qXfer:features:read:other.xml:0,40"), "E00");
    EXPECT_EQ(ask("qXfer:features:read:target.xml:ffff,40"), "l");
}

TEST_F(GdbDemo, BreakpointStopsBeforeItsInstructionAndContinuingRunsIt) {
    const uint32_t timer = demo_vector(29);
    EXPECT_EQ(ask("Z0," + hex(timer) + ",2"), "OK");
    EXPECT_EQ(cont().substr(0, 12), "T05swbreak:;");
    EXPECT_EQ(get_pc(), timer);
    EXPECT_NE(gdb_stop_reply().find("11:" + gdb_hex32(timer) + ";"), std::string::npos);
    const uint16_t count = mem_read16(COUNTER);
    // From the breakpoint the handler runs once before it stops there again.
    EXPECT_EQ(cont().substr(0, 12), "T05swbreak:;");
    EXPECT_EQ(get_pc(), timer);
    EXPECT_EQ(mem_read16(COUNTER), count + 1);

    // A hardware breakpoint says so; removed, the machine runs past.
    EXPECT_EQ(ask("z0," + hex(timer) + ",2"), "OK");
    EXPECT_EQ(ask("Z1," + hex(timer) + ",2"), "OK");
    EXPECT_EQ(cont().substr(0, 12), "T05hwbreak:;");
    EXPECT_EQ(ask("z1," + hex(timer) + ",2"), "OK");
    // One that is never reached (the entry point, passed at the start):
    // the run goes on, pass by pass, until it is interrupted.
    EXPECT_EQ(ask("Z0," + hex(demo_vector(1)) + ",2"), "OK");
    interrupt_frame = frames_seen + 8;
    hw_frame_hooks.lcd = interrupting_lcd;
    EXPECT_EQ(cont().substr(0, 3), "T02");
}

// What a debugger does must leave the machine as running without one:
// a breakpoint, steps from it, an interrupt in the middle of a free run,
// and a step inside a STOP wait.
TEST_F(GdbDemo, StopsAndStepsLeaveTheMachineAsARunWithoutDebugger) {
    const uint32_t timer = demo_vector(29);
    hw_frame_hooks.lcd = interrupting_lcd;
    frames_seen = 0;
    interrupt_frame = 40;

    // Under the debugger: to the breakpoint's second stop, three steps, a
    // free run interrupted at frame 40, then steps until one lands inside
    // a STOP wait and one more from there.
    std::vector<MachineState> debugged;
    ask("Z0," + hex(timer) + ",2");
    cont();
    cont();
    debugged.push_back(capture());
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(step().substr(0, 3), "T05");
        debugged.push_back(capture());
    }
    ask("z0," + hex(timer) + ",2");
    EXPECT_EQ(cont().substr(0, 3), "T02");
    debugged.push_back(capture());
    const uint64_t interrupted_at = position();
    // More interrupted runs until one stops inside a STOP wait (where the
    // demo spends most of its time), and a step from there.
    for (int i = 0; i < 20 && !(cpu_events & EV_STOPPED); i++) {
        interrupt_frame = frames_seen + 3;
        EXPECT_EQ(cont().substr(0, 3), "T02");
    }
    ASSERT_TRUE(cpu_events & EV_STOPPED) << "the demo sleeps in STOP between interrupts";
    const MachineState in_wait = capture();
    const uint64_t waiting_at = position();
    const uint32_t after_stop = get_pc();
    EXPECT_EQ(step().substr(0, 3), "T05");
    const MachineState out_of_wait = capture();
    EXPECT_FALSE(out_of_wait.events & EV_STOPPED);
    EXPECT_NE(out_of_wait.pc, after_stop) << "an interrupt handler's first instruction has run";
    // A program that never sleeps (bra.s to itself, interrupts on), stopped
    // at a frame: the stop falls in the middle of its work, where the
    // interrupts the tick has just raised are still on their way.
    constexpr uint32_t LOOP = 0x1000;
    ask("M" + hex(LOOP) + ",2:60fe");
    ask("P11=" + gdb_hex32(LOOP));
    interrupt_frame = frames_seen + 3;
    EXPECT_EQ(cont().substr(0, 3), "T02");
    const MachineState busy = capture();
    const uint64_t busy_at = position();
    EXPECT_FALSE(busy.events & EV_STOPPED);
    // A fault just after a status-register write: the stop comes in the
    // pass where the request that write made is looked at.
    constexpr uint32_t FAULT = 0x1100;
    ask("M" + hex(FAULT) + ",6:46fc20004afc");  // move #$2000,sr; illegal
    ask("P11=" + gdb_hex32(FAULT));
    EXPECT_EQ(cont().substr(0, 3), "T04");
    const MachineState faulted = capture();
    const uint64_t faulted_at = position();

    // Without it.
    reboot();
    run_plain_until_pc(timer);
    run_plain_until_pc(timer);
    EXPECT_EQ(capture(), debugged[0]) << describe(capture()) << " / " << describe(debugged[0]);
    for (int i = 1; i <= 3; i++) {
        cpu_step();
        EXPECT_EQ(capture(), debugged[i]) << "step " << i << ": " << describe(capture()) << " / "
                                          << describe(debugged[i]);
    }
    run_plain_to(interrupted_at);
    EXPECT_EQ(capture(), debugged[4]) << describe(capture()) << " / " << describe(debugged[4]);
    run_plain_to(waiting_at);
    EXPECT_EQ(capture(), in_wait) << describe(capture()) << " / " << describe(in_wait);
    ASSERT_TRUE(cpu_events & EV_STOPPED);
    cpu_step();  // the wait, to its end
    cpu_step();  // one instruction
    EXPECT_EQ(capture(), out_of_wait) << describe(capture()) << " / " << describe(out_of_wait);
    mem_write16(LOOP, 0x60FE);
    set_pc(LOOP);
    run_plain_to(busy_at);
    EXPECT_EQ(capture(), busy) << describe(capture()) << " / " << describe(busy);
    for (const auto& [at, word] : {std::pair{FAULT, 0x46FC}, {FAULT + 2, 0x2000}, {FAULT + 4, 0x4AFC}})
        mem_write16(at, static_cast<uint16_t>(word));
    set_pc(FAULT);
    run_plain_to(faulted_at);
    EXPECT_EQ(capture(), faulted) << describe(capture()) << " / " << describe(faulted);
}

// Each watchpoint stops once the access has been made, just after the
// instruction that made it; the stop names the watched address.
TEST_F(GdbDemo, WatchpointsStopAfterTheInstructionThatAccessed) {
    struct Case {
        int type;
        uint32_t addr, length;
        const char* reason;
        bool write;  // the access was a write
    } cases[] = {
        {2, COUNTER, 2, "watch", true},        // addq.w #1,counter, the handler's first instruction
        {2, COUNTER + 1, 1, "watch", true},    // its low byte is part of the word written
        {3, DIRTY, 1, "rwatch", false},        // tst.b dirty in the idle loop, after the return
        {4, DIRTY, 1, "awatch", false},        // st dirty, the handler's second
        {2, COUNTER - 0x10, 0x11, "watch", true},  // a range ending at the counter's first byte
        {2, COUNTER + ram_size, 2, "watch", true},  // the counter through RAM's first mirror
        {4, DIRTY + 3 * ram_size, 1, "awatch", false},  // and a later one
    };
    for (const Case& c : cases) {
        // From the timer handler's first stop, past the start-up code that
        // clears the variables.
        reboot();
        ask("Z0," + hex(demo_vector(29)) + ",2");
        cont();
        ask("z0," + hex(demo_vector(29)) + ",2");
        const std::string z = hex(static_cast<uint32_t>(c.type)) + "," + hex(c.addr) + "," + hex(c.length);
        ASSERT_EQ(ask("Z" + z), "OK");
        const std::string reply = cont();
        EXPECT_EQ(reply.substr(0, 3 + std::strlen(c.reason) + 1), std::string("T05") + c.reason + ":") << z;
        EXPECT_NE(reply.find(":" + hex(c.addr) + ";"), std::string::npos) << z << " " << reply;
        // The instruction before the stop addressed the watched bytes: its
        // last word is their absolute short address.
        const uint32_t pc = get_pc();
        const uint16_t operand = mem_read16(pc - 2);
        EXPECT_TRUE(operand == COUNTER || operand == DIRTY) << z << " pc " << hex(pc);
        if (c.write) {
            EXPECT_EQ(operand, COUNTER) << z;
            EXPECT_EQ(mem_read16(COUNTER), 1) << z << ": stopped after the first write";
        }
        EXPECT_EQ(ask("z" + z), "OK");
    }
    // With the last one removed the map's direct path is back.
    EXPECT_NE(mem_fast.bytes, 0u);
    EXPECT_EQ(mem_watch_hook, nullptr);
}

// Addresses wrap at 24 bits: a watched range from near the top of the
// space goes on at 0, and stops where the same range from 0 stops.
TEST_F(GdbDemo, WatchedRangesWrapAtTheTopOfTheAddressSpace) {
    const uint32_t length = COUNTER + 2;  // from 0 up to the timer count
    struct Case {
        const char* what;
        uint32_t addr, length;
    } cases[] = {
        {"from 0", 0, length},
        {"from 0xfffff0, through the registers", 0xFFFFF0, 0x10 + length},
        {"longer than the address space", 0x5C02, 0xFFFFFFFF},
    };
    struct Stopped {
        std::string why;
        uint32_t pc;
        std::vector<uint8_t> ram;
    };
    std::vector<Stopped> stops;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reboot();
        ask("Z0," + hex(demo_vector(29)) + ",2");
        cont();
        ask("z0," + hex(demo_vector(29)) + ",2");
        const std::string z = "2," + hex(c.addr) + "," + hex(c.length);
        ASSERT_EQ(ask("Z" + z), "OK");
        // A watchpoint that never fires ends the run at a limit instead.
        static uint64_t limit;
        limit = hw_tick_total + 64 * 16 * 5;
        ASSERT_TRUE(gdb_resume(GdbResume::CONTINUE, [] { return hw_tick_total > limit; })) << "never stopped";
        const std::string reply = gdb_stop_reply();
        EXPECT_EQ(reply.rfind("T05watch:" + hex(c.addr) + ";", 0), 0u) << reply;
        stops.push_back({reply.substr(reply.find(';')), get_pc(), std::vector<uint8_t>(ram, ram + ram_size)});
        EXPECT_EQ(ask("z" + z), "OK");
    }
    ASSERT_EQ(stops.size(), std::size(cases));
    for (size_t i = 1; i < stops.size(); i++) {
        EXPECT_EQ(stops[i].why, stops[0].why) << cases[i].what;
        EXPECT_EQ(stops[i].pc, stops[0].pc) << cases[i].what;
        EXPECT_TRUE(stops[i].ram == stops[0].ram) << cases[i].what;
    }
}

// Program faults stop as the exception is taken, at the handler; the
// calculator's own uses of exceptions (TRAP, line A and F) do not. The
// code runs from RAM with interrupts masked.
TEST_F(GdbDemo, FaultsStopWithTheirSignalsAndSystemCallsDoNot) {
    constexpr uint32_t CODE = 0x1000;
    struct Case {
        const char* name;
        std::vector<uint8_t> code;
        uint32_t sr;
        int vector;      // whose handler the machine reaches; -1: none, the next instruction
        const char* signal;  // the stop reply's start
    } cases[] = {
        {"ILLEGAL", {0x4A, 0xFC}, 0x2700, 4, "T04"},
        {"move.w (a0),d0 at an odd address", {0x30, 0x10}, 0x2700, 3, "T0a"},
        {"divu.w d1,d0 by zero", {0x80, 0xC1}, 0x2700, -1, "T08"},
        {"chk.w d1,d0 out of bounds", {0x41, 0x81}, 0x2700, 6, "T08"},
        {"trapv with V", {0x4E, 0x76}, 0x2702, 7, "T08"},
        {"move #$2700,sr in user mode", {0x46, 0xFC, 0x27, 0x00}, 0x0700, 8, "T04"},
        {"trap #0", {0x4E, 0x40}, 0x2700, 32, "T05swbreak"},
        {"line A", {0xA0, 0x00}, 0x2700, 10, "T05swbreak"},
        {"line F 0xF200", {0xF2, 0x00}, 0x2700, 11, "T05swbreak"},
    };
    // Past the start, where the demo has its vectors in RAM.
    ask("Z0," + hex(demo_vector(29)) + ",2");
    cont();
    ask("z0," + hex(demo_vector(29)) + ",2");
    const MachineState start = capture();
    for (const Case& c : cases) {
        std::string bytes = "M" + hex(CODE) + "," + hex(static_cast<uint32_t>(c.code.size())) + ":" +
                            gdb_hex(c.code.data(), c.code.size());
        ASSERT_EQ(ask(bytes), "OK") << c.name;
        ask("P0=00000005");   // d0: a dividend, and over CHK's bound
        ask("P1=00000000");   // d1: zero
        ask("P8=00001001");   // a0: odd
        ask("P10=" + gdb_hex32(c.sr));
        ask("P11=" + gdb_hex32(CODE));
        const uint32_t handler = c.vector >= 0 ? mem_read32(static_cast<uint32_t>(c.vector) * 4) & 0xFFFFFF : 0;
        if (c.vector >= 0) ask("Z0," + hex(handler) + ",2");
        // A breakpoint after the code for the case that reaches no handler.
        ask("Z0," + hex(CODE + static_cast<uint32_t>(c.code.size())) + ",2");
        const std::string reply = cont();
        EXPECT_EQ(reply.substr(0, std::strlen(c.signal)), c.signal) << c.name << ": " << reply;
        EXPECT_EQ(get_pc(), c.vector >= 0 ? handler : CODE + c.code.size()) << c.name;
        if (c.vector >= 0) ask("z0," + hex(handler) + ",2");
        ask("z0," + hex(CODE + static_cast<uint32_t>(c.code.size())) + ",2");
        // Back to the same start for the next case.
        ask("P10=00002700");
        std::memcpy(ram, start.ram.data(), ram_size);
        std::memcpy(cpu.a, start.a, sizeof cpu.a);
        cpu.other_sp = start.other_sp;
    }
}

// --- The program, over TCP ---------------------------------------------------

const fs::path RUN = GRAPHITE_RUN_DIR;

// A TCP client of the program's server.
class Client {
public:
    explicit Client(int port) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~Client() {
        if (fd_ >= 0) close(fd_);
    }
    bool connected() const { return fd_ >= 0; }
    bool send_bytes(std::string_view s) {
        size_t done = 0;
        while (done < s.size()) {
            // Whatever the server answers is read as it comes, so that it
            // never waits on a full socket because of this client.
            drain(0ms);
            const ssize_t n = ::send(fd_, s.data() + done, s.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                std::fprintf(stderr, "send after %zu bytes: %s\n", done, std::strerror(errno));
                return false;
            }
            if (n > 0) done += static_cast<size_t>(n);
        }
        return true;
    }
    // Reads for up to `wait`; false once the server has closed.
    bool drain(std::chrono::milliseconds wait) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(wait.count())) <= 0) return true;
        char buf[65536];
        const ssize_t n = recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
        if (n == 0) return false;
        if (n > 0) received_.append(buf, static_cast<size_t>(n));
        return true;
    }
    // Sends a packet and waits for a reply packet's payload ("" on timeout).
    std::string request(const std::string& body, std::chrono::milliseconds limit = 20s) {
        received_.clear();
        if (!send_bytes(gdb_frame(body))) return "";
        return reply(limit);
    }
    std::string reply(std::chrono::milliseconds limit = 20s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            const size_t start = received_.find('$');
            const size_t hash = start == std::string::npos ? start : received_.find('#', start);
            if (hash != std::string::npos && received_.size() >= hash + 3) {
                const std::string body = received_.substr(start + 1, hash - start - 1);
                received_.erase(0, hash + 3);
                return body;
            }
            if (!drain(50ms)) break;
        }
        return "";
    }
    // Sends raw bytes and returns what comes back within `limit`, once at
    // least `want` bytes have.
    std::string exchange(std::string_view bytes, size_t want, std::chrono::milliseconds limit = 10s) {
        received_.clear();
        send_bytes(bytes);
        const auto end = std::chrono::steady_clock::now() + limit;
        while (received_.size() < want && std::chrono::steady_clock::now() < end)
            if (!drain(50ms)) break;
        return received_;
    }
    bool closed_by_server(std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end)
            if (!drain(50ms)) return true;
        return false;
    }

private:
    int fd_ = -1;
    std::string received_;
};

// The port a server said it listens on, in its captured output.
int port_said(const std::string& out) { return static_cast<int>(number_after(out, "listening on 127.0.0.1:")); }

// A server that other machines can reach says so, in one line of its own.
TEST(GdbListen, WarnsWhenOtherMachinesCanConnect) {
    struct Case {
        const char* host;
        bool warned;
    } cases[] = {{"127.0.0.1", false}, {"127.0.0.2", false}, {"localhost", false}, {"0.0.0.0", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        GdbEndpoint at;
        at.host = c.host;
        std::string error;
        testing::internal::CaptureStdout();
        const bool listening = gdb_listen(at, error);
        const std::string out = testing::internal::GetCapturedStdout();
        gdb_reset();
        ASSERT_TRUE(listening) << error;
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), c.warned ? 2 : 1) << out;
        EXPECT_EQ(out.find("gdb: warning: ") != std::string::npos, c.warned) << out;
    }
}

// A screen opened inside a frame (the main menu at the first frame, here
// one that waits on the pad as every screen does: a poll, then a pause)
// holds the program. A debugger that connects meanwhile finds the
// calculator halted, a stop asked for is made at once, every request is
// answered by the screen's next poll or the one after, and the calculator
// is still halted when the screen closes.
struct ScreenVisit {
    int port = 0;
    std::unique_ptr<Client> client;
    std::vector<std::string> answers;  // to each request, "" when none came
    uint64_t ticks_at_close = 0;
};
ScreenVisit* visit;

int debugged_screen() {
    const struct {
        std::string bytes;
        bool answered;
    } requests[] = {
        {gdb_frame("?"), true}, {gdb_frame("m5c00,2"), true}, {gdb_frame("c"), false},
        {"\x03", true},       {gdb_frame("?"), true},
    };
    visit->client = std::make_unique<Client>(visit->port);
    for (const auto& r : requests) {
        visit->client->send_bytes(r.bytes);
        std::string answer;
        for (int poll = 0; poll < 2 && answer.empty(); poll++) {
            PadState pad;
            poll_pad(&pad);
            platform_sleep_us(PAD_IDLE_US);
            if (r.answered) answer = visit->client->reply(100ms);
        }
        if (r.answered) visit->answers.push_back(answer);
    }
    visit->ticks_at_close = hw_tick_total;
    return 1;
}

TEST_F(GdbDemo, ScreenHoldingTheProgramIsServedFromItsPolls) {
    testing::internal::CaptureStdout();
    GdbEndpoint at;
    std::string error;
    const bool listening = gdb_listen(at, error);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(listening) << error;
    ScreenVisit v;
    visit = &v;
    v.port = port_said(out);
    open_main_menu = debugged_screen;
    // From start-up, continued with no debugger yet: the first frame opens
    // the screen. Should the screen be left unserved, the run would go on
    // for ever; a limit ends it.
    static uint64_t limit;
    limit = hw_tick_total + 64 * 16 * 5;
    const bool stopped = gdb_resume(GdbResume::CONTINUE, [] { return hw_tick_total > limit; });
    ASSERT_EQ(v.answers.size(), 4u);
    EXPECT_EQ(v.answers[0].substr(0, 3), "T05") << "a debugger that connects finds it halted";
    EXPECT_EQ(v.answers[1].size(), 4u) << "memory read: " << v.answers[1];
    EXPECT_EQ(v.answers[2].substr(0, 3), "T02") << "stopped at once";
    EXPECT_EQ(v.answers[3].substr(0, 3), "T02");
    EXPECT_TRUE(stopped) << "the run went on after the screen closed";
    EXPECT_TRUE(gdb_halted());
    EXPECT_EQ(hw_tick_total, v.ticks_at_close) << "the calculator ran on after the screen";
    EXPECT_EQ(gdb_stop_reply().substr(0, 3), "T02");
    visit = nullptr;
}

// The program with --headless --gdb in a folder of its own, and the port
// it said it listens on.
class GdbProgram : public testing::Test {
protected:
    ChildProcess program;
    std::string dir;
    int port = 0;

    void SetUp() override {
        GRAPHITE_SKIP_UNLESS_EXEC();
        if (!fs::exists(RUN / "ti92.rom")) GTEST_SKIP() << "no demo ROM (m68k cross tools missing)";
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        dir = make_temp_dir(std::string("gdb_") + info->name());
        fs::copy_file(RUN / "ti92.rom", fs::path(dir) / "ti92.rom");
        ChildLaunch l;
        l.argv = {GRAPHITE_EXE, "--headless", "--fresh", "--gdb", "127.0.0.1:0", "--save", "--lcd-shot", "shot.png"};
        l.cwd = dir;
        l.env = {"SDL_VIDEODRIVER=dummy"};
        l.output = dir + "/output.txt";
        ASSERT_TRUE(program.start(l)) << program.error();
        ASSERT_TRUE(poll_until([&] { return listening_port(dir + "/output.txt", port); }, 60s))
            << read_file_text(dir + "/output.txt");
    }
};

// A client the server has taken as its debugger. The server may still be
// reading what the last one left behind; until it has, a new client is a
// second one and is closed at once, so this tries again.
std::unique_ptr<Client> attach(int port) {
    std::unique_ptr<Client> c;
    poll_until(
        [&] {
            c = std::make_unique<Client>(port);
            return c->connected() && c->request("?", 2s).substr(0, 3) == "T05";
        },
        30s);
    return c;
}

TEST_F(GdbProgram, HostileClientsLeaveItServingAndRunning) {
    {
        auto c = attach(port);
        c->send_bytes("$m5c00,");  // and gone, mid-packet
    }
    {
        // A megabyte of noise, packets and broken packets among it.
        auto c = attach(port);
        std::mt19937 rng(22);
        std::string noise;
        while (noise.size() < (1u << 20)) {
            const int pick = static_cast<int>(rng() % 16);
            if (pick == 0) noise += gdb_frame("m0," + std::to_string(rng() % 0x3000));
            else if (pick == 1) noise += "$" + std::string(rng() % 40000, 'Z') + "#00";
            else if (pick == 2) noise += "-";
            else noise += static_cast<char>(rng());
        }
        EXPECT_TRUE(c->send_bytes(noise));
    }
    EXPECT_TRUE(program.running()) << program.describe_end() << read_file_text(dir + "/output.txt");

    // One debugger at a time: the second is closed, the first keeps working.
    auto attached = attach(port);
    Client& first = *attached;
    Client second(port);
    EXPECT_TRUE(second.closed_by_server(10s));

    // Acknowledgements: '+' for a packet taken, '-' for a broken one; a '-'
    // from the client brings the last reply again. Without them after
    // QStartNoAckMode.
    const std::vector<uint8_t> image = read_bytes(dir + "/ti92.rom");
    ASSERT_FALSE(image.empty());
    const std::string reply = gdb_frame(gdb_hex(image.data(), 1));
    EXPECT_EQ(first.exchange(gdb_frame("m200000,1"), 1 + reply.size()), "+" + reply);
    EXPECT_EQ(first.exchange("$m200000,1#00", 1), "-");
    EXPECT_EQ(first.exchange("-", reply.size()), reply);
    // A flood of '-' brings the reply back a few times, then no more.
    const std::string flood_back = first.exchange(std::string(200000, '-'), SIZE_MAX, 1s);
    EXPECT_LE(flood_back.size(), 4 * reply.size()) << "bytes out for 200,000 '-' in";
    EXPECT_EQ(first.exchange(gdb_frame("m200000,1"), 1 + reply.size()), "+" + reply);
    EXPECT_EQ(first.exchange(gdb_frame("QStartNoAckMode"), 7), "+$OK#9a");
    EXPECT_EQ(first.exchange(gdb_frame("m200000,1"), reply.size()), reply);

    // The calculator runs while continued, and the interrupt byte stops it.
    const std::string before = first.request("m5c00,2");
    first.send_bytes(gdb_frame("c"));
    std::this_thread::sleep_for(300ms);
    first.send_bytes("\x03");
    EXPECT_EQ(first.reply().substr(0, 3), "T02");
    const std::string after = first.request("m5c00,2");
    EXPECT_NE(after, before) << "the timer count moved";

    // A watched range that wraps past 0xffffff: from the top of the space,
    // through the registers, on to the timer count at 0x5c00.
    const std::string wrapped = "2,fffff0," + hex_of(0x10 + 0x5C02);
    EXPECT_EQ(first.request("Z" + wrapped), "OK");
    first.send_bytes(gdb_frame("c"));
    const std::string watched = first.reply(10s);
    EXPECT_EQ(watched.rfind("T05watch:fffff0;", 0), 0u) << watched;
    if (watched.empty()) {
        first.send_bytes("\x03");
        first.reply();
    }
    EXPECT_EQ(first.request("z" + wrapped), "OK");

    // Detached, it runs on; the next debugger finds it further on.
    EXPECT_EQ(first.request("D"), "OK");
    EXPECT_TRUE(first.closed_by_server(10s));
    std::this_thread::sleep_for(200ms);
    auto next = attach(port);
    Client& third = *next;
    EXPECT_EQ(third.request("?").substr(0, 3), "T05") << "a debugger that connects finds it stopped";
    EXPECT_NE(third.request("m5c00,2"), after);

    // k ends the run as the end of its ticks does: the LCD's picture and
    // the memory file written, the exit code told to the debugger before
    // its connection closes, and the same code for the process.
    EXPECT_FALSE(fs::exists(fs::path(dir) / "ti92.mem"));
    third.send_bytes(gdb_frame("k"));
    EXPECT_EQ(third.reply(30s), "W09");
    EXPECT_TRUE(third.closed_by_server(10s));
    ASSERT_TRUE(program.wait_for(30s));
    EXPECT_EQ(program.exit_code(), 9) << program.describe_end();
    EXPECT_GT(fs::file_size(fs::path(dir) / "ti92.mem"), 0u);
    EXPECT_EQ(read_file_text(dir + "/shot.png").substr(1, 3), "PNG");
}

// The program with its window (on SDL's dummy driver), where the first
// continue opens the start-up main menu and nobody leaves it: the server
// answers all the same, whoever connects. Its launcher lists the
// descriptors it was handed: the debugger's connection is not among them,
// whether the debugger's kill ends the program or a SIGTERM from outside
// does while the debugger is attached; either way the debugger is told the
// exit code first.
class GdbWindow : public testing::Test {
protected:
    ChildProcess program;
    std::string dir;
    int port = 0;

    void SetUp() override {
        GRAPHITE_SKIP_UNLESS_EXEC();
        if (!fs::exists(RUN / "ti92.rom")) GTEST_SKIP() << "no demo ROM (m68k cross tools missing)";
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        dir = make_temp_dir(std::string("gdb_") + info->name());
        fs::copy(RUN, dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        for (const char* f : {"ti92.mem", "ti92.mem.rom", "ti92.cfg", "default.kbd"}) fs::remove(fs::path(dir) / f);
        ChildLaunch l;
        // Started with nothing open past standard error, whatever this
        // process holds: every descriptor its launcher is handed, the
        // program opened.
        l.argv = {"bash", "-c",
                  "i=3; while [ $i -lt 1024 ]; do eval \"exec $i<&-\"; i=$((i+1)); done; exec \"$0\" \"$@\"",
                  GRAPHITE_FDLIST_EXE, "--gdb", "127.0.0.1:0"};
        l.cwd = dir;
        l.env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "GRAPHITE_LAUNCH_LOG=" + dir + "/launched.log"};
        l.output = dir + "/output.txt";
        ASSERT_TRUE(program.start(l)) << program.error();
        ASSERT_TRUE(poll_until([&] { return listening_port(dir + "/output.txt", port); }, 60s))
            << read_file_text(dir + "/output.txt");
    }

    // The end: the exit code of the save and exit told to the debugger,
    // the memory file saved, and the launcher started with nothing of the
    // program's.
    void expect_the_end(Client& debugger) {
        EXPECT_EQ(debugger.reply(30s), "W00");
        EXPECT_TRUE(debugger.closed_by_server(10s));
        ASSERT_TRUE(program.wait_for(30s));
        EXPECT_EQ(program.exit_code(), 42) << "the launcher's code: " << program.describe_end();
        EXPECT_TRUE(fs::exists(fs::path(dir) / "ti92.mem")) << "saved on the way out";
        ASSERT_TRUE(fs::exists(fs::path(dir) / "launched.log")) << "the launcher never ran";
        std::stringstream lines(read_file_text(dir + "/launched.log"));
        std::string line;
        while (std::getline(lines, line)) EXPECT_LT(std::stoi(line), 3) << "handed to the launcher: " << line;
    }
};

TEST_F(GdbWindow, HostileClientsAreAnsweredWhileAMenuIsOpen) {
    auto attached = attach(port);
    Client& first = *attached;
    first.send_bytes(gdb_frame("c"));
    std::this_thread::sleep_for(500ms);  // the menu is up
    first.send_bytes("\x03");
    EXPECT_EQ(first.reply(2s).substr(0, 3), "T02") << "the stop, with the menu open";
    EXPECT_EQ(first.request("?", 2s).substr(0, 3), "T02");
    EXPECT_EQ(first.request("m5c00,2", 2s).size(), 4u);
    EXPECT_EQ(first.request("D", 2s), "OK");
    EXPECT_TRUE(first.closed_by_server(10s));

    // A new debugger, the menu still open: halted as it connects.
    const auto start = std::chrono::steady_clock::now();
    auto next = attach(port);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    Client& second = *next;
    EXPECT_EQ(second.request("?", 2s).substr(0, 3), "T05");
    second.send_bytes(gdb_frame("k"));
    expect_the_end(second);
}

TEST_F(GdbWindow, SigtermWithADebuggerAttachedLeavesItNothing) {
    auto attached = attach(port);
    ASSERT_EQ(kill(program.pid(), SIGTERM), 0);
    expect_the_end(*attached);
}

std::string find_gdb() {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    std::string d;
    while (std::getline(dirs, d, ':')) {
        const fs::path p = fs::path(d) / "gdb-multiarch";
        if (access(p.c_str(), X_OK) == 0) return p.string();
    }
    return "";
}

// gdb's own text for the register lines: "d0             0x8                 8".
std::map<std::string, uint32_t> registers_in(const std::string& text) {
    static const std::vector<std::string> known = {"d0", "d1", "d2", "d3", "d4", "d5", "d6", "d7", "a0",
                                                   "a1", "a2", "a3", "a4", "a5", "fp", "sp", "ps", "pc"};
    std::map<std::string, uint32_t> regs;
    std::stringstream in(text);
    std::string name, value;
    std::string l;
    while (std::getline(in, l)) {
        std::stringstream words(l);
        if (!(words >> name >> value)) continue;
        if (std::find(known.begin(), known.end(), name) == known.end() || value.rfind("0x", 0) != 0) continue;
        regs[name] = static_cast<uint32_t>(std::stoul(value.substr(2), nullptr, 16));
    }
    return regs;
}

// The real debugger, as a calculator programmer uses it, against the
// program; its view checked against the machine run here in this process
// from the same start.
class GdbRealDebugger : public DemoMachine {};

TEST_F(GdbRealDebugger, BreaksStepsWatchesWritesAndDetaches) {
    const std::string gdb = find_gdb();
    if (gdb.empty()) GTEST_SKIP() << "gdb-multiarch not installed: the real-debugger test is skipped";
    GRAPHITE_SKIP_UNLESS_EXEC();
    const fs::path elf = RUN / "demo.elf";
    ASSERT_TRUE(fs::exists(elf)) << "the build keeps the demo's ELF beside the ROM";

    const std::string work = make_temp_dir("gdb_real");
    fs::copy_file(RUN / "ti92.rom", fs::path(work) / "ti92.rom");
    ChildProcess program;
    ChildLaunch l;
    l.argv = {GRAPHITE_EXE, "--headless", "--fresh", "--gdb", "127.0.0.1:0"};
    l.cwd = work;
    l.env = {"SDL_VIDEODRIVER=dummy"};
    l.output = work + "/output.txt";
    ASSERT_TRUE(program.start(l)) << program.error();
    int port = 0;
    ASSERT_TRUE(poll_until([&] { return listening_port(work + "/output.txt", port); }, 60s));

    const std::string target = "target remote 127.0.0.1:" + std::to_string(port) + "\n";
    const std::string session =
        "set architecture m68k:68000\n" + target +
        "break irq_timer\n"
        "continue\n"
        "echo @regs\\n\n"
        "info registers\n"
        "echo @ram\\n\n"
        "x/4xh 0x5c00\n"
        "stepi\n"
        "stepi\n"
        "printf \"@stepped %x\\n\", (int)$pc\n"
        "delete\n"
        "watch *(short*)0x5c00\n"
        "continue\n"
        "printf \"@watched %x\\n\", (int)$pc\n"
        "delete\n"
        "set var *(short*)0x5c00 = 1000\n"
        "break irq_timer\n"
        "continue\n"
        "stepi\n"
        "printf \"@seen %d\\n\", *(short*)0x5c00\n"
        "delete\n"
        "detach\n";
    write_file_text(work + "/session.gdb", session);
    std::string out;
    const int code = run_child({{gdb, "-batch", "-nx", "-x", work + "/session.gdb", elf.string()}, work, {}, ""},
                               120s, &out);
    EXPECT_EQ(code, 0) << out;
    EXPECT_NE(out.find("start ()"), std::string::npos) << "halted before the first instruction\n" << out;

    // The same machine here, from the same start, run to the same places.
    const uint32_t timer = demo_vector(29);
    run_plain_until_pc(timer);
    const size_t regs_at = out.find("@regs");
    const size_t ram_at = out.find("@ram");
    ASSERT_NE(regs_at, std::string::npos) << out;
    ASSERT_NE(ram_at, std::string::npos) << out;
    const auto shown = registers_in(out.substr(regs_at, ram_at - regs_at));
    ASSERT_EQ(shown.size(), 18u) << out;
    const char* names[] = {"d0", "d1", "d2", "d3", "d4", "d5", "d6", "d7", "a0",
                           "a1", "a2", "a3", "a4", "a5", "fp", "sp"};
    for (int i = 0; i < 8; i++) EXPECT_EQ(shown.at(names[i]), cpu.d[i]) << names[i];
    for (int i = 0; i < 8; i++) EXPECT_EQ(shown.at(names[8 + i]), cpu.a[i]) << names[8 + i];
    make_sr();
    EXPECT_EQ(shown.at("ps"), cpu.sr);
    EXPECT_EQ(shown.at("pc"), timer);
    char ram_line[80];
    std::snprintf(ram_line, sizeof ram_line, "0x5c00:\t0x%04x\t0x%04x\t0x%04x\t0x%04x", mem_read16(0x5C00),
                  mem_read16(0x5C02), mem_read16(0x5C04), mem_read16(0x5C06));
    EXPECT_NE(out.find(ram_line), std::string::npos) << ram_line << "\n" << out;
    cpu_step();
    cpu_step();
    EXPECT_NE(out.find("@stepped " + hex_of(get_pc())), std::string::npos) << out;
    // The store is the handler's first instruction (addq.w #1,counter): the
    // watchpoint stops right after it, with the count one up.
    EXPECT_NE(out.find("@watched " + hex_of(timer + 4)), std::string::npos) << out;
    EXPECT_NE(out.find("Old value = "), std::string::npos) << out;
    EXPECT_NE(out.find("@seen 1001"), std::string::npos) << "the calculator counted on from the value gdb wrote\n"
                                                         << out;
    EXPECT_NE(out.find("(Remote target) detached"), std::string::npos) << out;

    // Detached, the calculator runs on: a second session finds the count
    // further on, then kills it. This one has no ELF file, as the README
    // gives it for a program of one's own: the byte order is set by hand.
    write_file_text(work + "/again.gdb", "set architecture m68k:68000\nset endian big\n" + target +
                                             "printf \"@count %d\\n\", *(short*)0x5c00\n"
                                             "printf \"@pc %u\\n\", (unsigned)$pc\nkill\n");
    std::this_thread::sleep_for(300ms);
    std::string again;
    run_child({{gdb, "-batch", "-nx", "-x", work + "/again.gdb"}, work, {}, ""}, 120s, &again);
    EXPECT_GT(number_after(again, "@count "), 1001) << again;
    const long pc = number_after(again, "@pc ");
    EXPECT_TRUE(pc > 0 && pc <= 0xFFFFFF && pc % 2 == 0) << "a 24-bit even address: " << again;
    EXPECT_TRUE(program.wait_for(30s)) << "killed from gdb";
}

}  // namespace
