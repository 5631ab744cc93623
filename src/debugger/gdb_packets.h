// The GDB remote serial protocol as bytes: framing of what a debugger
// sends, the packets decoded into commands, and replies framed for the
// wire. Nothing here touches the machine; the stub (gdb_stub.h) acts on
// the commands.
//
// On the wire a packet is "$" body "#" and two hex digits, the sum of the
// body's bytes modulo 256. The body may hold "}" followed by a byte XOR
// 0x20 (the escape of binary data: "$", "#", "}" and "*"). Outside packets
// "+" and "-" acknowledge or reject the last packet, and the single byte
// 0x03 asks a running target to stop.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The largest body accepted and advertised (qSupported's PacketSize, in
// hex there): longer ones are rejected whole.
constexpr size_t GDB_MAX_PACKET = 0x4000;

enum class GdbInput {
    NONE,       // the byte was taken; nothing complete yet
    PACKET,     // a whole packet with a good checksum: GdbFramer::body
    BAD,        // a packet with a wrong checksum or over the size limit
    INTERRUPT,  // 0x03 outside a packet
    ACK,        // '+'
    NACK,       // '-'
};

struct GdbFramer {
    enum State : uint8_t { IDLE, BODY, SUM_HIGH, SUM_LOW } state = IDLE;
    bool too_long = false;
    uint8_t sum = 0;
    uint8_t sent_sum = 0;
    std::string body;  // the packet's body as received, escapes included
};

// Takes one byte from the debugger. Anything outside a packet other than
// the acknowledgements and 0x03 is ignored; a "$" inside a packet starts
// a new one (the debugger gave up on the old one).
GdbInput gdb_feed(GdbFramer& f, uint8_t byte);

// "$" payload "#" checksum, with "$", "#", "}" and "*" escaped.
std::string gdb_frame(std::string_view payload);

// Hex of bytes, two lower-case digits each; a 32-bit value as eight digits,
// most significant first (the 68000's order).
std::string gdb_hex(const uint8_t* bytes, size_t n);
std::string gdb_hex32(uint32_t v);

enum class GdbKind {
    UNKNOWN,        // answered with the empty reply
    MALFORMED,      // answered with an error
    SUPPORTED,      // qSupported
    NO_ACK,         // QStartNoAckMode
    STOP_REASON,    // ?
    READ_REGS,      // g
    WRITE_REGS,     // G data
    READ_REG,       // p n
    WRITE_REG,      // P n=value
    READ_MEM,       // m addr,length
    WRITE_MEM,      // M addr,length:hex  and  X addr,length:binary
    CONTINUE,       // c [addr], C sig[;addr], vCont with c/C actions only
    STEP,           // s [addr], S sig[;addr], vCont with an s/S action
    VCONT_QUERY,    // vCont?
    INSERT,         // Z type,addr,kind
    REMOVE,         // z type,addr,kind
    FEATURES,       // qXfer:features:read:annex:offset,length
    KILL,           // k
    VKILL,          // vKill;pid (answered, unlike k)
    DETACH,         // D, D;pid
    THREAD_OK,      // H..., T... : the one thread, always there
    THREAD_FIRST,   // qfThreadInfo
    THREAD_NEXT,    // qsThreadInfo
    CURRENT_THREAD, // qC
    ATTACHED,       // qAttached
};

struct GdbCommand {
    GdbKind kind = GdbKind::UNKNOWN;
    uint32_t addr = 0;    // memory address; register number of p and P
    uint32_t length = 0;  // memory length; Z/z kind or watched length; qXfer length
    uint32_t offset = 0;  // qXfer offset
    int type = 0;         // Z/z: 0 software, 1 hardware breakpoint, 2 write, 3 read, 4 access watchpoint
    bool has_addr = false;  // c/s: resume at addr
    std::string annex;      // qXfer annex
    std::vector<uint8_t> data;  // bytes to write (M, X, G, P)
};

// Decodes a packet body (escapes still in). Numbers are hex; addresses
// wider than 32 bits, lengths that do not match the data, bad digits and
// missing fields make MALFORMED.
GdbCommand gdb_decode(std::string_view body);
