#include "debugger/gdb_stub.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <vector>

#include "base/platform.h"
#include "cpu/cpu.h"
#include "hw/machine.h"
#include "hw/memory.h"
#include "hw/tick.h"
#include "debugger/gdb_packets.h"

namespace {

// Signal numbers as the remote protocol carries them (gdb's own
// numbering, not the host's).
constexpr int SIG_INT = 2;
constexpr int SIG_ILL = 4;
constexpr int SIG_TRAP = 5;
constexpr int SIG_FPE = 8;
constexpr int SIG_BUS = 10;

// d0-d7, a0-a6 (a6 named fp), sp, ps, pc: 32 bits each.
constexpr int REG_SP = 15, REG_PS = 16, REG_PC = 17, REG_COUNT = 18;
// Bits of the status register that exist on the 68000.
constexpr uint32_t SR_BITS = 0xA71F;

// Limits that keep a client from growing the stub's memory without end.
constexpr size_t MAX_POINTS = 64;
constexpr size_t MAX_QUEUED = 16;
// Past OUTPUT_HIGH bytes waiting for the client nothing more is read from
// it until it has taken them (a '-' costs one byte and answers with a whole
// packet); past MAX_OUTPUT it is dropped.
constexpr size_t OUTPUT_HIGH = 64 * 1024;
constexpr size_t MAX_OUTPUT = 1 << 20;
constexpr size_t MAX_READ_BYTES = (GDB_MAX_PACKET - 4) / 2;
// A reply the client keeps refusing ('-') is sent again this often, then
// dropped: a flood of '-' costs a few packets, not one per byte.
constexpr int MAX_RESENDS = 4;
// The whole 24-bit address space: a watched range longer wraps onto itself.
constexpr uint64_t ADDRESS_SPACE = uint64_t{MEM_ADDRESS_MASK} + 1;

// The target description: the 68000's registers under the feature gdb's
// m68k support looks for, in the order of the g packet.
constexpr const char TARGET_XML[] =
    "<?xml version=\"1.0\"?>\n"
    "<!DOCTYPE target SYSTEM \"gdb-target.dtd\">\n"
    "<target version=\"1.0\">\n"
    "  <architecture>m68k:68000</architecture>\n"
    "  <feature name=\"org.gnu.gdb.m68k.core\">\n"
    "    <reg name=\"d0\" bitsize=\"32\"/>\n"
    "    <reg name=\"d1\" bitsize=\"32\"/>\n"
    "    <reg name=\"d2\" bitsize=\"32\"/>\n"
    "    <reg name=\"d3\" bitsize=\"32\"/>\n"
    "    <reg name=\"d4\" bitsize=\"32\"/>\n"
    "    <reg name=\"d5\" bitsize=\"32\"/>\n"
    "    <reg name=\"d6\" bitsize=\"32\"/>\n"
    "    <reg name=\"d7\" bitsize=\"32\"/>\n"
    "    <reg name=\"a0\" bitsize=\"32\" type=\"data_ptr\"/>\n"
    "    <reg name=\"a1\" bitsize=\"32\" type=\"data_ptr\"/>\n"
    "    <reg name=\"a2\" bitsize=\"32\" type=\"data_ptr\"/>\n"
    "    <reg name=\"a3\" bitsize=\"32\" type=\"data_ptr\"/>\n"
    "    <reg name=\"a4\" bitsize=\"32\" type=\"data_ptr\"/>\n"
    "    <reg name=\"a5\" bitsize=\"32\" type=\"data_ptr\"/>\n"
    "    <reg name=\"fp\" bitsize=\"32\" type=\"data_ptr\"/>\n"
    "    <reg name=\"sp\" bitsize=\"32\" type=\"data_ptr\"/>\n"
    "    <reg name=\"ps\" bitsize=\"32\"/>\n"
    "    <reg name=\"pc\" bitsize=\"32\" type=\"code_ptr\"/>\n"
    "  </feature>\n"
    "</target>\n";

constexpr const char SUPPORTED[] =
    "PacketSize=4000;QStartNoAckMode+;qXfer:features:read+;swbreak+;hwbreak+;vContSupported+";
static_assert(GDB_MAX_PACKET == 0x4000, "PacketSize above is GDB_MAX_PACKET in hex");

enum class Why { PLAIN, SWBREAK, HWBREAK, WATCH, RWATCH, AWATCH };

struct Stop {
    int signal = SIG_TRAP;
    Why why = Why::PLAIN;
    uint32_t addr = 0;  // the watched address
};

struct Breakpoint {
    uint32_t addr;
    bool hardware;
};

// Where the watched bytes live in the host's buffers. The memory map
// mirrors RAM and ROM over their regions, so the calculator reaches one
// byte through several addresses; a watchpoint follows the byte, whatever
// address the program uses. The registers have no mirrors worth following
// and are matched by address.
struct HostSpan {
    const uint8_t* start;
    const uint8_t* end;
};

struct Watchpoint {
    uint32_t addr;
    uint32_t length;
    int type;  // 2 write, 3 read, 4 access
    std::vector<HostSpan> spans;  // the part below the registers
};

struct Stub {
    int listen_fd = -1;
    int client_fd = -1;
    GdbFramer framer;
    bool no_ack = false;
    std::string output;       // bytes not yet taken by the socket
    std::string last_packet;  // framed, for a '-' from the client
    int resends = 0;          // of last_packet
    std::deque<std::string> queued;  // packets that arrived while running

    bool attached = false;    // the hooks are installed
    bool halted = false;
    Stop stop;
    bool halt_requested = false;
    Stop requested;
    bool watch_hit = false;
    Stop hit;
    bool awaiting_stop = false;  // the client resumed the machine and waits for its stop
    // A screen (the main menu and what it opens) holds the program inside a
    // frame: the pad's polls after the frame's own are the screen's.
    bool in_frame = false;
    int frame_polls = 0;
    // A continue or step the client asked for while a screen was open, run
    // once the screen has closed and the run has come back to the stub.
    GdbResume screen_resume = GdbResume::NONE;

    std::vector<Breakpoint> breakpoints;
    std::vector<Watchpoint> watchpoints;

    int (*prev_input)() = nullptr;
    void (*prev_fault)(int) = nullptr;
    void (*prev_poll)() = nullptr;
};
Stub stub;

// --- The machine as the debugger sees it -----------------------------------

// A byte written as the calculator writes it (ROM included, registers with
// their effects), unseen by the watchpoints.
void poke(uint32_t addr, uint8_t value) {
    void (*hook)(uint32_t, uint32_t, bool) = mem_watch_hook;
    mem_watch_hook = nullptr;
    mem_write8(addr & MEM_ADDRESS_MASK, value);
    mem_watch_hook = hook;
}

// The processor copies an instruction that straddles the end of a host
// buffer into a scratch buffer; a write over the next instruction's bytes
// (at most ten) must reach that copy too, so the program counter is mapped
// again.
void remap_if_code_written(uint32_t addr, size_t length) {
    const uint32_t pc = get_pc();
    const uint32_t start = addr & MEM_ADDRESS_MASK;
    if (length && start < pc + 10 && pc < start + length) set_pc(pc);
}

uint32_t read_register(int n) {
    if (n < 8) return cpu.d[n];
    if (n < 16) return cpu.a[n - 8];
    if (n == REG_PS) {
        make_sr();
        return cpu.sr;
    }
    return get_pc();
}

void write_register(int n, uint32_t v) {
    if (n < 8) {
        cpu.d[n] = v;
    } else if (n < 16) {
        cpu.a[n - 8] = v;
    } else if (n == REG_PS) {
        // Written as a MOVE to SR would write it, and only when it changes:
        // gdb writes every register back with G.
        make_sr();
        if ((v & SR_BITS) == cpu.sr) return;
        cpu.sr = static_cast<uint16_t>(v & SR_BITS);
        apply_sr();
    } else if (get_pc() != (v & MEM_ADDRESS_MASK)) {
        set_pc(v & MEM_ADDRESS_MASK);
    }
}

uint32_t be32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           p[3];
}

// --- Stops -----------------------------------------------------------------

bool client_attached() { return stub.client_fd >= 0; }

// Gives the stub control where the current pass ends (or, in a STOP wait,
// where the next waiting pass begins): the run returns there.
void request_halt(const Stop& why) {
    if (stub.halted) return;
    if (!stub.halt_requested) {
        stub.halt_requested = true;
        stub.requested = why;
    }
    machine_stop();
}

// The exceptions that mean the program went wrong, and the signal each is
// reported as; interrupts, trace, TRAP #n and line A/F are the system's own
// business and stop nothing.
//   {vector, signal}  // cause
constexpr struct {
    int vector, signal;
} FAULT_SIGNALS[] = {
    {3, SIG_BUS},  // address error
    {4, SIG_ILL},  // illegal instruction
    {5, SIG_FPE},  // zero divide (noted, never taken here)
    {6, SIG_FPE},  // CHK out of bounds
    {7, SIG_FPE},  // TRAPV with V set
    {8, SIG_ILL},  // privilege violation
};

int fault_signal(int vector) {
    for (const auto& f : FAULT_SIGNALS)
        if (f.vector == vector) return f.signal;
    return 0;
}

void on_fault(int vector) {
    if (stub.prev_fault) stub.prev_fault(vector);
    const int sig = fault_signal(vector);
    if (sig) request_halt({sig, Why::PLAIN, 0});
}

// Addresses wrap at 24 bits, as the processor's do: a range from near the
// top of the space goes on at 0.
bool watches(const Watchpoint& w, uint32_t addr, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes; i++)
        if (((addr + i - w.addr) & MEM_ADDRESS_MASK) < w.length) return true;
    for (uint32_t i = 0; i < bytes; i++) {
        const uint8_t* p = mem_host_byte(addr + i);
        if (!p) continue;
        for (const HostSpan& s : w.spans)
            if (p >= s.start && p < s.end) return true;
    }
    return false;
}

// The watched range below the registers as runs of host bytes, as the
// memory map lays them out: each run ends where the address wraps within
// its mirror or leaves its region. The registers reach up to the top of
// the address space, where a range goes on at 0.
std::vector<HostSpan> host_spans(uint32_t addr, uint32_t length) {
    std::vector<HostSpan> spans;
    const uint64_t end = static_cast<uint64_t>(addr) + length;
    for (uint64_t a = addr; a < end;) {
        const uint32_t a24 = static_cast<uint32_t>(a & MEM_ADDRESS_MASK);
        const uint64_t run = std::min<uint64_t>(end - a, mem_host_run(a24));
        if (run == 0) {
            a = (a | MEM_ADDRESS_MASK) + 1;  // past the registers
            continue;
        }
        const uint8_t* p = mem_host_byte(a24);
        spans.push_back({p, p + run});
        a += run;
    }
    return spans;
}

void on_access(uint32_t addr, uint32_t bytes, bool write) {
    if (stub.watch_hit) return;
    for (const Watchpoint& w : stub.watchpoints) {
        const bool kind = w.type == 4 || (w.type == 2) == write;
        if (kind && watches(w, addr, bytes)) {
            stub.watch_hit = true;
            stub.hit = {SIG_TRAP, w.type == 2 ? Why::WATCH : w.type == 3 ? Why::RWATCH : Why::AWATCH, w.addr};
            return;
        }
    }
}

std::string stop_reply(const Stop& s) {
    char head[4];
    std::snprintf(head, sizeof head, "T%02x", s.signal);
    std::string r = head;
    switch (s.why) {
        case Why::PLAIN:
            break;
        case Why::SWBREAK:
            r += "swbreak:;";
            break;
        case Why::HWBREAK:
            r += "hwbreak:;";
            break;
        case Why::WATCH:
        case Why::RWATCH:
        case Why::AWATCH: {
            r += s.why == Why::WATCH ? "watch:" : s.why == Why::RWATCH ? "rwatch:" : "awatch:";
            char a[12];
            std::snprintf(a, sizeof a, "%x;", s.addr);
            r += a;
            break;
        }
    }
    // The stack pointer and program counter come with the stop, saving the
    // debugger two requests.
    r += "0f:" + gdb_hex32(read_register(REG_SP)) + ";11:" + gdb_hex32(read_register(REG_PC)) + ";";
    return r;
}

// --- The socket --------------------------------------------------------------

void set_nonblocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

void close_client() {
    stub.awaiting_stop = false;
    if (stub.client_fd >= 0) close(stub.client_fd);
    stub.client_fd = -1;
    stub.framer = GdbFramer{};
    stub.no_ack = false;
    stub.output.clear();
    stub.last_packet.clear();
    stub.resends = 0;
    stub.queued.clear();
}

// Writes what the socket takes now.
void flush() {
    while (!stub.output.empty() && stub.client_fd >= 0) {
        const ssize_t n = send(stub.client_fd, stub.output.data(), stub.output.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            stub.output.erase(0, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (stub.output.size() > MAX_OUTPUT) close_client();
            return;
        }
        close_client();
    }
}

void send_raw(std::string_view bytes) {
    if (stub.client_fd < 0) return;
    stub.output.append(bytes);
    flush();
}

void send_packet(std::string_view payload) {
    stub.last_packet = gdb_frame(payload);
    stub.resends = 0;
    send_raw(stub.last_packet);
}

void lose_client();

// Everything the client has sent so far, through the framer: packets are
// queued for when the machine is halted, the interrupt byte stops it.
void read_client() {
    uint8_t buf[4096];
    for (;;) {
        if (stub.client_fd < 0 || stub.output.size() >= OUTPUT_HIGH) return;
        const ssize_t n = recv(stub.client_fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n == 0) {
            lose_client();
            return;
        }
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) lose_client();
            return;
        }
        for (ssize_t i = 0; i < n && stub.client_fd >= 0; i++) {
            switch (gdb_feed(stub.framer, buf[i])) {
                case GdbInput::PACKET:
                    if (!stub.no_ack) send_raw("+");
                    if (stub.queued.size() < MAX_QUEUED) stub.queued.push_back(stub.framer.body);
                    break;
                case GdbInput::BAD:
                    if (!stub.no_ack) send_raw("-");
                    break;
                case GdbInput::NACK:
                    // Sent again once what is on its way has gone, a few
                    // times at most.
                    if (stub.no_ack || stub.last_packet.empty() || !stub.output.empty()) break;
                    if (stub.resends++ < MAX_RESENDS)
                        send_raw(stub.last_packet);
                    else
                        stub.last_packet.clear();
                    break;
                case GdbInput::INTERRUPT:
                    request_halt({SIG_INT, Why::PLAIN, 0});
                    break;
                case GdbInput::ACK:
                case GdbInput::NONE:
                    break;
            }
        }
    }
}

void accept_clients() {
    if (stub.listen_fd < 0) return;
    for (;;) {
        // Closed on exec: the launcher the program hands over to at its end
        // must not hold the debugger's connection open.
        const int fd = accept4(stub.listen_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) return;
        if (stub.client_fd >= 0) {
            // One debugger at a time: the one attached keeps the machine.
            close(fd);
            continue;
        }
        const int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        stub.client_fd = fd;
        cpu_fault_hook = on_fault;
        // A debugger expects the target stopped when it connects.
        request_halt({SIG_TRAP, Why::PLAIN, 0});
    }
}

// Accepts, reads and writes what is ready, waiting up to timeout_ms.
void service_socket(int timeout_ms) {
    pollfd fds[2];
    nfds_t n = 0;
    if (stub.listen_fd >= 0) fds[n++] = {stub.listen_fd, POLLIN, 0};
    if (stub.client_fd >= 0) {
        short events = stub.output.size() < OUTPUT_HIGH ? POLLIN : 0;
        if (!stub.output.empty()) events |= POLLOUT;
        fds[n++] = {stub.client_fd, events, 0};
    }
    if (n == 0) return;
    if (poll(fds, n, timeout_ms) <= 0) return;
    // A client that has gone is noticed before a new one is let in.
    flush();
    read_client();
    accept_clients();
}

int on_frame() {
    service_socket(0);
    stub.in_frame = true;
    stub.frame_polls = 0;
    const int result = stub.prev_input ? stub.prev_input() : 0;
    stub.in_frame = false;
    return result;
}

void serve_screen();

// Every pad poll: those of a screen open inside a frame are served.
void on_pad_poll() {
    if (stub.prev_poll) stub.prev_poll();
    if (stub.in_frame && ++stub.frame_polls > 1) serve_screen();
}

// --- Breakpoints and watchpoints --------------------------------------------

bool breakpoint_at(uint32_t pc, Why& why) {
    for (const Breakpoint& b : stub.breakpoints) {
        if (b.addr == pc) {
            why = b.hardware ? Why::HWBREAK : Why::SWBREAK;
            return true;
        }
    }
    return false;
}

bool insert_point(const GdbCommand& c) {
    const uint32_t addr = c.addr & MEM_ADDRESS_MASK;
    if (c.type <= 1) {
        for (const Breakpoint& b : stub.breakpoints)
            if (b.addr == addr) return true;
        if (stub.breakpoints.size() >= MAX_POINTS) return false;
        stub.breakpoints.push_back({addr, c.type == 1});
        return true;
    }
    if (c.length == 0) return false;
    if (stub.watchpoints.size() >= MAX_POINTS) return false;
    const auto length = static_cast<uint32_t>(std::min<uint64_t>(c.length, ADDRESS_SPACE));
    stub.watchpoints.push_back({addr, length, c.type, host_spans(addr, length)});
    return true;
}

void remove_point(const GdbCommand& c) {
    const uint32_t addr = c.addr & MEM_ADDRESS_MASK;
    if (c.type <= 1) {
        std::erase_if(stub.breakpoints, [&](const Breakpoint& b) { return b.addr == addr; });
        return;
    }
    auto same = [&](const Watchpoint& w) { return w.addr == addr && w.length == c.length && w.type == c.type; };
    const auto it = std::find_if(stub.watchpoints.begin(), stub.watchpoints.end(), same);
    if (it != stub.watchpoints.end()) stub.watchpoints.erase(it);
}

// With watchpoints, every data access goes through the full accessors and
// is reported; without, the map is as it always is.
void arm_watchpoints() {
    if (!stub.watchpoints.empty()) {
        mem_watch_hook = on_access;
        mem_fast_off();
    } else if (mem_watch_hook == on_access) {
        mem_watch_hook = nullptr;
        mem_fast_on();
    }
}

void forget_points() {
    stub.breakpoints.clear();
    stub.watchpoints.clear();
    arm_watchpoints();
}

// The client has gone (detached, disconnected, or was dropped): the
// calculator runs on as if no debugger had come.
void lose_client() {
    close_client();
    forget_points();
    cpu_fault_hook = stub.prev_fault;
    stub.halt_requested = false;
    stub.halted = false;
}

// --- Running -----------------------------------------------------------------

void halt(const Stop& s) {
    stub.halted = true;
    stub.halt_requested = false;
    stub.screen_resume = GdbResume::NONE;
    stub.stop = s;
    // A debugger that has just connected asks for the stop itself.
    if (client_attached() && stub.awaiting_stop) send_packet(stop_reply(s));
    stub.awaiting_stop = false;
}

// Full speed: the machine until a stop is asked for or the caller's end
// comes. A run that returns with no stop wanted any more (the client left
// meanwhile) goes on.
bool run_free(bool (*should_end)()) {
    for (;;) {
        machine_run(0);
        // Halted, or resumed in another way, while a screen was open.
        if (stub.halted || stub.screen_resume != GdbResume::NONE) return true;
        if (stub.halt_requested) {
            halt(stub.requested);
            return true;
        }
        if (should_end && should_end()) return false;
    }
}

// Pass by pass, for breakpoints, watchpoints and single steps. The first
// instruction runs even with a breakpoint on it: that is where the last
// stop was. A step in a STOP wait ends once the wait has and one
// instruction has run.
bool run_passes(bool single, bool (*should_end)()) {
    bool first = true;
    for (;;) {
        if (should_end && should_end()) return false;
        const bool waiting = (cpu_events & EV_STOPPED) != 0;
        Why why;
        if (!first && !waiting && breakpoint_at(get_pc(), why)) {
            halt({SIG_TRAP, why, 0});
            return true;
        }
        first = false;
        if (!stub.watchpoints.empty()) mem_fast_off();
        stub.watch_hit = false;
        cpu_step();
        if (stub.halted || stub.screen_resume != GdbResume::NONE) return true;
        if (stub.halt_requested) {
            // A fault or an interrupt: the fault wins over a watchpoint hit
            // in the same instruction, since it is what went wrong.
            halt(stub.requested);
            return true;
        }
        if (stub.watch_hit) {
            halt(stub.hit);
            return true;
        }
        if (single && !waiting) {
            halt({SIG_TRAP, Why::PLAIN, 0});
            return true;
        }
    }
}

void answer_and_send(std::string_view body, bool (*should_end)(), bool& ended);

}  // namespace

// --- Packets -----------------------------------------------------------------

GdbAnswer gdb_answer(std::string_view body) {
    const GdbCommand c = gdb_decode(body);
    GdbAnswer a;
    const std::string error = "E01";
    switch (c.kind) {
        case GdbKind::UNKNOWN:
            break;
        case GdbKind::MALFORMED:
            a.reply = error;
            break;
        case GdbKind::SUPPORTED:
            a.reply = SUPPORTED;
            break;
        case GdbKind::NO_ACK:
            a.reply = "OK";
            break;
        case GdbKind::STOP_REASON:
            a.reply = stop_reply(stub.stop);
            break;
        case GdbKind::READ_REGS:
            for (int n = 0; n < REG_COUNT; n++) a.reply += gdb_hex32(read_register(n));
            break;
        case GdbKind::WRITE_REGS:
            if (c.data.size() != REG_COUNT * 4) {
                a.reply = error;
                break;
            }
            for (int n = 0; n < REG_COUNT; n++) write_register(n, be32(&c.data[static_cast<size_t>(n) * 4]));
            a.reply = "OK";
            break;
        case GdbKind::READ_REG:
            a.reply = c.addr < REG_COUNT ? gdb_hex32(read_register(static_cast<int>(c.addr))) : error;
            break;
        case GdbKind::WRITE_REG:
            if (c.addr >= REG_COUNT || c.data.size() != 4) {
                a.reply = error;
                break;
            }
            write_register(static_cast<int>(c.addr), be32(c.data.data()));
            a.reply = "OK";
            break;
        case GdbKind::READ_MEM: {
            // A shorter reply than asked for is allowed; gdb asks again for
            // the rest.
            const uint32_t n = std::min<uint32_t>(c.length, MAX_READ_BYTES);
            std::vector<uint8_t> bytes(n);
            for (uint32_t i = 0; i < n; i++) bytes[i] = mem_peek8(c.addr + i);
            a.reply = gdb_hex(bytes.data(), bytes.size());
            break;
        }
        case GdbKind::WRITE_MEM:
            for (size_t i = 0; i < c.data.size(); i++) poke(c.addr + static_cast<uint32_t>(i), c.data[i]);
            remap_if_code_written(c.addr, c.data.size());
            a.reply = "OK";
            break;
        case GdbKind::CONTINUE:
        case GdbKind::STEP:
            if (c.has_addr) set_pc(c.addr & MEM_ADDRESS_MASK);
            a.has_reply = false;
            a.resume = c.kind == GdbKind::STEP ? GdbResume::STEP : GdbResume::CONTINUE;
            break;
        case GdbKind::VCONT_QUERY:
            a.reply = "vCont;c;C;s;S";
            break;
        case GdbKind::INSERT:
            a.reply = insert_point(c) ? "OK" : error;
            arm_watchpoints();
            break;
        case GdbKind::REMOVE:
            remove_point(c);
            arm_watchpoints();
            a.reply = "OK";
            break;
        case GdbKind::FEATURES: {
            if (c.annex != "target.xml") {
                a.reply = "E00";
                break;
            }
            const std::string_view xml(TARGET_XML, sizeof TARGET_XML - 1);
            if (c.offset >= xml.size()) {
                a.reply = "l";
                break;
            }
            const size_t n = std::min<size_t>({c.length, xml.size() - c.offset, GDB_MAX_PACKET / 2});
            a.reply = (c.offset + n < xml.size() ? "m" : "l") + std::string(xml.substr(c.offset, n));
            break;
        }
        case GdbKind::KILL:
            a.has_reply = false;
            a.resume = GdbResume::KILL;
            break;
        case GdbKind::VKILL:
            a.reply = "OK";
            a.resume = GdbResume::KILL;
            break;
        case GdbKind::DETACH:
            a.reply = "OK";
            a.resume = GdbResume::DETACH;
            break;
        case GdbKind::THREAD_OK:
            a.reply = "OK";
            break;
        case GdbKind::THREAD_FIRST:
            a.reply = "m1";
            break;
        case GdbKind::THREAD_NEXT:
            a.reply = "l";
            break;
        case GdbKind::CURRENT_THREAD:
            a.reply = "QC1";
            break;
        case GdbKind::ATTACHED:
            a.reply = "1";
            break;
    }
    return a;
}

bool gdb_resume(GdbResume how, bool (*should_end)()) {
    for (;;) {
        stub.halted = false;
        stub.halt_requested = false;
        stub.screen_resume = GdbResume::NONE;
        arm_watchpoints();
        bool stopped;
        if (how == GdbResume::STEP)
            stopped = run_passes(true, should_end);
        else if (stub.breakpoints.empty() && stub.watchpoints.empty())
            stopped = run_free(should_end);
        else
            stopped = run_passes(false, should_end);
        // A screen that was open when the machine stopped has closed: what
        // the client asked for meanwhile runs now, from where it stands.
        if (!stopped || stub.screen_resume == GdbResume::NONE) return stopped;
        how = stub.screen_resume;
    }
}

void gdb_request_interrupt() { request_halt({SIG_INT, Why::PLAIN, 0}); }

std::string gdb_stop_reply() { return stop_reply(stub.stop); }

bool gdb_halted() { return stub.halted; }

void gdb_attach_machine() {
    if (!stub.attached) {
        stub.prev_input = hw_frame_hooks.input;
        stub.prev_fault = cpu_fault_hook;
        hw_frame_hooks.input = on_frame;
        stub.prev_poll = pad_poll_hook;
        pad_poll_hook = on_pad_poll;
        stub.attached = true;
    }
    // Faults stop the machine while a debugger drives it: from here until a
    // client leaves, and again once one connects.
    cpu_fault_hook = on_fault;
    stub.halted = true;
    stub.stop = Stop{};
}

void gdb_detach_machine() {
    if (!stub.attached) return;
    hw_frame_hooks.input = stub.prev_input;
    cpu_fault_hook = stub.prev_fault;
    pad_poll_hook = stub.prev_poll;
    stub.attached = false;
    stub.in_frame = false;
    stub.screen_resume = GdbResume::NONE;
    stub.halted = false;
    stub.halt_requested = false;
    forget_points();
}

namespace {

// The program ends as a SIGTERM ends it: the headless runner as at the end
// of its ticks, the window with the save and exit of its next event poll.
// The connection stays open for the exit reply the program's end sends
// (gdb_exit_reply).
void kill_program() {
    flush();
    std::raise(SIGTERM);
}

// Sends one packet's reply (and takes up no-ack mode); returns what the
// packet asks of the machine.
GdbResume send_reply(std::string_view body) {
    const GdbAnswer a = gdb_answer(body);
    if (a.has_reply) send_packet(a.reply);
    if (gdb_decode(body).kind == GdbKind::NO_ACK) stub.no_ack = true;
    return a.resume;
}

// Acts on one packet; a continue or step runs here until the machine stops
// (or the caller's end comes: `ended`).
void answer_and_send(std::string_view body, bool (*should_end)(), bool& ended) {
    const GdbResume resume = send_reply(body);
    switch (resume) {
        case GdbResume::NONE:
            break;
        case GdbResume::CONTINUE:
        case GdbResume::STEP:
            stub.awaiting_stop = true;
            if (!gdb_resume(resume, should_end)) ended = true;
            break;
        case GdbResume::KILL:
            kill_program();
            break;
        case GdbResume::DETACH:
            flush();
            lose_client();
            if (!gdb_resume(GdbResume::CONTINUE, should_end)) ended = true;
            break;
    }
}

// While a screen holds the program inside a frame the calculator does not
// run: a stop asked for is made at once, and the client's packets are
// answered here, within one pause of the screen. The run is asked to end
// (request_halt), so when the screen closes the machine comes back to the
// stub still halted; a continue or step asked for meanwhile is run then.
void serve_screen() {
    service_socket(0);
    if (stub.halt_requested && !stub.halted) halt(stub.requested);
    while (stub.halted && !stub.queued.empty()) {
        const std::string body = std::move(stub.queued.front());
        stub.queued.pop_front();
        const GdbResume resume = send_reply(body);
        switch (resume) {
            case GdbResume::NONE:
                break;
            case GdbResume::CONTINUE:
            case GdbResume::STEP:
                stub.halted = false;
                stub.awaiting_stop = true;
                stub.screen_resume = resume;
                break;
            case GdbResume::KILL:
                kill_program();
                break;
            case GdbResume::DETACH:
                flush();
                lose_client();
                break;
        }
    }
}

}  // namespace

void gdb_run(bool (*should_end)(), void (*idle)()) {
    gdb_attach_machine();
    bool ended = false;
    while (!ended && !(should_end && should_end())) {
        if (!stub.halted) {
            // A client that went away while the machine was halted, unless
            // the next one came in the same poll and wants it halted.
            if (stub.halt_requested) {
                halt(stub.requested);
                continue;
            }
            if (!gdb_resume(GdbResume::CONTINUE, should_end)) break;
            continue;
        }
        while (stub.halted && !stub.queued.empty() && !ended) {
            const std::string body = std::move(stub.queued.front());
            stub.queued.pop_front();
            answer_and_send(body, should_end, ended);
        }
        if (ended || !stub.halted) continue;
        service_socket(idle ? 15 : 500);
        if (idle) idle();
    }
    gdb_detach_machine();
}

bool gdb_parse_endpoint(const char* text, GdbEndpoint& out, std::string& error) {
    out = GdbEndpoint{};
    const std::string s = text;
    const size_t colon = s.rfind(':');
    std::string port = s;
    if (colon != std::string::npos) {
        out.host = s.substr(0, colon);
        port = s.substr(colon + 1);
        if (out.host.empty()) {
            error = "--gdb needs an address before ':'";
            return false;
        }
    }
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(port) > 65535) {
        error = "--gdb needs a port of 0 to 65535, as [ADDRESS:]PORT";
        return false;
    }
    out.port = std::stoi(port);
    return true;
}

// 127.0.0.0/8: only this machine reaches it.
static bool loopback(const in_addr& a) { return (ntohl(a.s_addr) >> 24) == 127; }

bool gdb_listen(const GdbEndpoint& at, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int rc = getaddrinfo(at.host.c_str(), nullptr, &hints, &found);
    if (rc != 0 || !found) {
        error = "cannot find the address " + at.host + ": " + gai_strerror(rc);
        return false;
    }
    sockaddr_in addr;
    std::memcpy(&addr, found->ai_addr, sizeof addr);
    freeaddrinfo(found);
    addr.sin_port = htons(static_cast<uint16_t>(at.port));

    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    if (fd < 0 || setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0 ||
        bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 4) != 0) {
        error = "cannot listen on " + at.host + ":" + std::to_string(at.port) + ": " + std::strerror(errno);
        if (fd >= 0) close(fd);
        return false;
    }
    set_nonblocking(fd);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    char ip[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &addr.sin_addr, ip, sizeof ip);
    if (stub.listen_fd >= 0) close(stub.listen_fd);
    stub.listen_fd = fd;
    std::printf("gdb: listening on %s:%d\n", ip, ntohs(addr.sin_port));
    if (!loopback(addr.sin_addr))
        std::printf("gdb: warning: %s is reachable from other machines: whoever connects controls the calculator\n",
                    ip);
    std::fflush(stdout);
    return true;
}

void gdb_exit_reply(int code) {
    if (stub.client_fd < 0) return;
    char reply[4];
    std::snprintf(reply, sizeof reply, "W%02x", code & 0xFF);
    send_packet(reply);
    // The program is ending: a client slow to take the reply is given a
    // second, no more.
    for (int i = 0; i < 100 && !stub.output.empty() && stub.client_fd >= 0; i++) {
        pollfd p{stub.client_fd, POLLOUT, 0};
        poll(&p, 1, 10);
        flush();
    }
    close_client();
}

void gdb_reset() {
    gdb_detach_machine();
    close_client();
    if (stub.listen_fd >= 0) close(stub.listen_fd);
    stub = Stub{};
}
