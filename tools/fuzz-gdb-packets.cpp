// libFuzzer target: what a debugger client sends to the remote-protocol
// server, byte by byte through the framer, and every whole packet answered
// as the halted machine answers it (registers, memory through the map,
// breakpoints, watchpoints, the target description). Resumes are not run:
// the processor has its own fuzzer. Faults show up through the sanitizers;
// the checks below trap on a broken framer or reply.
//
// A packet gets through the framer only with its checksum right, which a
// fuzzer rarely guesses, so the input is also cut at its newlines and
// every piece answered as a packet body of its own.
//
// Checked for every packet: the body stays within the size limit, the reply
// framed for the wire comes back through a framer as the same payload, and
// nothing that is not a known packet gets more than the empty reply.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "cpu/cpu.h"
#include "hw/machine.h"
#include "hw/memory.h"
#include "link/link.h"
#include "debugger/gdb_packets.h"
#include "debugger/gdb_stub.h"

namespace {

constexpr uint32_t ROM_BYTES = 1 << 20;

// The body of a framed packet with its escapes undone.
std::string unescape(const std::string& body) {
    std::string out;
    for (size_t i = 0; i < body.size(); i++) {
        if (body[i] == '}' && i + 1 < body.size()) {
            out.push_back(static_cast<char>(body[++i] ^ 0x20));
        } else {
            out.push_back(body[i]);
        }
    }
    return out;
}

void check_round_trip(const std::string& payload) {
    const std::string wire = gdb_frame(payload);
    GdbFramer f;
    GdbInput last = GdbInput::NONE;
    for (const char c : wire) last = gdb_feed(f, static_cast<uint8_t>(c));
    // "$", "#" and the two digits around the body.
    if (wire.size() - 4 <= GDB_MAX_PACKET) {
        if (last != GdbInput::PACKET || unescape(f.body) != payload) __builtin_trap();
    }
}

void answer(const std::string& body) {
    const GdbCommand c = gdb_decode(body);
    const GdbAnswer a = gdb_answer(body);
    if (c.kind == GdbKind::UNKNOWN && !a.reply.empty()) __builtin_trap();
    if (a.reply.size() > GDB_MAX_PACKET) __builtin_trap();
    check_round_trip(a.reply);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!mem_init(256, ROM_BYTES)) __builtin_trap();
    cpu_init();
    link_open("");
    if (!std::freopen("/dev/null", "w", stdout)) __builtin_trap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* in, size_t n) {
    machine_reset();
    set_pc(0x200000);
    gdb_reset();
    gdb_attach_machine();
    GdbFramer framer;
    for (size_t i = 0; i < n; i++) {
        if (gdb_feed(framer, in[i]) != GdbInput::PACKET) continue;
        if (framer.body.size() > GDB_MAX_PACKET) __builtin_trap();
        answer(framer.body);
    }
    std::string piece;
    for (size_t i = 0; i <= n; i++) {
        if (i == n || in[i] == '\n') {
            answer(piece);
            piece.clear();
        } else {
            piece.push_back(static_cast<char>(in[i]));
        }
    }
    gdb_reset();
    return 0;
}
