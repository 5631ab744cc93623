/*
 * Turns the debugger's byte stream into commands and payloads into framed replies. gdb_feed
 * gathers one packet body in the caller's GdbFramer, a byte per call, and once it returns PACKET
 * the body can go to gdb_decode, which walks it with a Reader and returns a GdbCommand by value.
 * In the other direction gdb_hex and gdb_hex32 build payload text and gdb_frame wraps it for the
 * wire. The framer is the only state kept between calls. A recognised packet with bad fields
 * decodes to MALFORMED, an unrecognised one to UNKNOWN.
 */
#include "debugger/gdb_packets.h"

namespace {

constexpr uint8_t INTERRUPT_BYTE = 0x03;
constexpr uint8_t ESCAPE = '}';
constexpr uint8_t ESCAPE_XOR = 0x20;

int hex_digit(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

const char DIGITS[] = "0123456789abcdef";

// A cursor over a packet body; every reader fails (returns false) rather
// than run past the end.
struct Reader {
    std::string_view s;
    size_t i = 0;

    bool done() const { return i >= s.size(); }
    bool take(char c) {
        if (i < s.size() && s[i] == c) {
            i++;
            return true;
        }
        return false;
    }
    bool starts(std::string_view prefix) {
        // The cursor moves only on a match, so query can try one prefix after another from the
        // same place.
        if (s.substr(i).substr(0, prefix.size()) != prefix) return false;
        i += prefix.size();
        return true;
    }
    // One or more hex digits, at most 32 bits of value (leading zeros
    // allowed: gdb pads some numbers).
    bool number(uint32_t& out) {
        uint64_t v = 0;
        size_t start = i;
        while (i < s.size()) {
            const int d = hex_digit(static_cast<uint8_t>(s[i]));
            if (d < 0) break;
            v = v << 4 | static_cast<uint64_t>(d);
            // Checked after each digit, so v cannot grow past 36 bits: "100000000" is refused at
            // its ninth digit, while "0000000001" gives 1. A non-digit ends the number and stays
            // unread for the caller to check.
            if (v > 0xFFFFFFFFu) return false;
            i++;
        }
        out = static_cast<uint32_t>(v);
        return i > start;
    }
    // Exactly n bytes as 2n hex digits.
    bool hex_bytes(size_t n, std::vector<uint8_t>& out) {
        // Halving what is left, rather than doubling n, cannot overflow when n is a length taken
        // from the packet. It also comes before the resize, so a huge length with little data
        // behind it allocates nothing.
        if ((s.size() - i) / 2 < n) return false;
        out.resize(n);
        for (size_t k = 0; k < n; k++) {
            const int hi = hex_digit(static_cast<uint8_t>(s[i]));
            const int lo = hex_digit(static_cast<uint8_t>(s[i + 1]));
            if (hi < 0 || lo < 0) return false;
            out[k] = static_cast<uint8_t>(hi << 4 | lo);
            i += 2;
        }
        return true;
    }
    // The rest as binary data with escapes undone.
    bool binary(std::vector<uint8_t>& out) {
        out.clear();
        while (i < s.size()) {
            uint8_t c = static_cast<uint8_t>(s[i++]);
            if (c == ESCAPE) {
                // An escape as the last byte has nothing to apply to, so the body is refused.
                // Otherwise "}" followed by 0x03 gives 0x03 ^ 0x20 = 0x23, a "#".
                if (i >= s.size()) return false;
                c = static_cast<uint8_t>(s[i++]) ^ ESCAPE_XOR;
            }
            out.push_back(c);
        }
        return true;
    }
};

// A fresh command, so fields filled in before the error do not reach the caller.
GdbCommand malformed() {
    GdbCommand c;
    c.kind = GdbKind::MALFORMED;
    return c;
}

GdbCommand of(GdbKind kind) {
    GdbCommand c;
    c.kind = kind;
    return c;
}

// "addr,length" as m, M, X and Z/z give them.
bool addr_length(Reader& r, GdbCommand& c) { return r.number(c.addr) && r.take(',') && r.number(c.length); }

// c [addr], s [addr], C sig[;addr], S sig[;addr]: the signal is not passed
// on (the calculator has no signals), the address is.
GdbCommand resume(Reader& r, GdbKind kind, bool with_signal) {
    GdbCommand c = of(kind);
    uint32_t sig = 0;
    if (with_signal) {
        if (!r.number(sig) || sig > 0xFF) return malformed();
        if (r.done()) return c;
        if (!r.take(';')) return malformed();
    }
    // "C05;" ends up here too and resumes without an address, whereas "C05;1000" goes on to set
    // addr to 0x1000.
    if (r.done()) return c;
    if (!r.number(c.addr) || !r.done()) return malformed();
    c.has_addr = true;
    return c;
}

// vCont;action[:thread];... One thread only: a step anywhere in the list
// steps it, otherwise it continues. Actions other than c, C, s and S are
// refused.
GdbCommand vcont(Reader& r) {
    GdbCommand c = of(GdbKind::CONTINUE);
    bool any = false;
    while (r.take(';')) {
        // A ';' must be followed by an action; this also keeps the read below inside the body.
        if (r.done()) return malformed();
        const char action = r.s[r.i++];
        if (action == 'C' || action == 'S') {
            uint32_t sig;
            if (!r.number(sig) || sig > 0xFF) return malformed();
        } else if (action != 'c' && action != 's') {
            return malformed();
        }
        // The kind only ever changes towards STEP, so in ";s:1;c" the later c does not undo the
        // step.
        if (action == 's' || action == 'S') c.kind = GdbKind::STEP;
        if (r.take(':')) {
            // A thread id: "-1", "p1.1" or hex; its text is not needed.
            while (!r.done() && r.s[r.i] != ';') r.i++;
        }
        any = true;
    }
    // Text after an action that is neither ':' nor ';' ends the loop early and is caught here, as
    // in ";c5".
    if (!any || !r.done()) return malformed();
    return c;
}

GdbCommand query(Reader& r) {
    if (r.starts("Supported")) return of(GdbKind::SUPPORTED);
    if (r.starts("fThreadInfo")) return of(GdbKind::THREAD_FIRST);
    if (r.starts("sThreadInfo")) return of(GdbKind::THREAD_NEXT);
    if (r.starts("Attached")) return of(GdbKind::ATTACHED);
    // Compared whole, not as a prefix: other queries begin with C too, such as qCRC, and must come
    // out as UNKNOWN.
    if (r.s.substr(r.i) == "C") return of(GdbKind::CURRENT_THREAD);
    if (r.starts("Xfer:features:read:")) {
        GdbCommand c = of(GdbKind::FEATURES);
        // The annex runs up to the next colon: "target.xml:0,fff" gives annex "target.xml", offset
        // 0 and length 0xFFF.
        const size_t colon = r.s.find(':', r.i);
        if (colon == std::string_view::npos) return malformed();
        c.annex = std::string(r.s.substr(r.i, colon - r.i));
        r.i = colon + 1;
        if (!r.number(c.offset) || !r.take(',') || !r.number(c.length) || !r.done()) return malformed();
        return c;
    }
    return of(GdbKind::UNKNOWN);
}

}  // namespace

GdbInput gdb_feed(GdbFramer& f, uint8_t byte) {
    // Leaving the switch by break means that a "$" has just arrived and leads to the reset at the
    // bottom; the other paths return.
    switch (f.state) {
        case GdbFramer::IDLE:
            if (byte == '$') break;
            if (byte == '+') return GdbInput::ACK;
            if (byte == '-') return GdbInput::NACK;
            if (byte == INTERRUPT_BYTE) return GdbInput::INTERRUPT;
            return GdbInput::NONE;
        case GdbFramer::BODY:
            if (byte == '$') break;
            if (byte == '#') {
                f.state = GdbFramer::SUM_HIGH;
                return GdbInput::NONE;
            }
            // The sum covers the bytes as they came, escapes included. Bytes past the size limit
            // are still consumed up to the "#", so the framer stays in step and refuses the packet
            // at its end.
            f.sum = static_cast<uint8_t>(f.sum + byte);
            if (f.body.size() < GDB_MAX_PACKET)
                f.body.push_back(static_cast<char>(byte));
            else
                f.too_long = true;
            return GdbInput::NONE;
        case GdbFramer::SUM_HIGH: {
            const int d = hex_digit(byte);
            if (d < 0) {
                f.state = GdbFramer::IDLE;
                return GdbInput::BAD;
            }
            f.sent_sum = static_cast<uint8_t>(d << 4);
            f.state = GdbFramer::SUM_LOW;
            return GdbInput::NONE;
        }
        case GdbFramer::SUM_LOW: {
            const int d = hex_digit(byte);
            f.state = GdbFramer::IDLE;
            // For the body "g" (0x67) the digits '6' and '7' give 0x60 | 7 = 0x67, which matches.
            // The body stays in the framer until the next "$" clears it.
            if (d < 0 || f.too_long || static_cast<uint8_t>(f.sent_sum | d) != f.sum) return GdbInput::BAD;
            return GdbInput::PACKET;
        }
    }
    // A packet starts.
    f.state = GdbFramer::BODY;
    f.body.clear();
    f.sum = 0;
    f.too_long = false;
    return GdbInput::NONE;
}

std::string gdb_frame(std::string_view payload) {
    std::string out = "$";
    uint8_t sum = 0;
    for (const char ch : payload) {
        const uint8_t c = static_cast<uint8_t>(ch);
        // "*" is escaped because gdb reads a bare one in a reply as a run-length mark.
        if (c == '$' || c == '#' || c == ESCAPE || c == '*') {
            out.push_back(static_cast<char>(ESCAPE));
            out.push_back(static_cast<char>(c ^ ESCAPE_XOR));
            // The checksum counts what is sent, not the original byte: a "#" adds 0x7D + 0x03. A
            // plain payload "OK" sums to 0x9A and becomes "$OK#9a".
            sum = static_cast<uint8_t>(sum + ESCAPE + (c ^ ESCAPE_XOR));
        } else {
            out.push_back(ch);
            sum = static_cast<uint8_t>(sum + c);
        }
    }
    out.push_back('#');
    out.push_back(DIGITS[sum >> 4]);
    out.push_back(DIGITS[sum & 15]);
    return out;
}

std::string gdb_hex(const uint8_t* bytes, size_t n) {
    std::string out(2 * n, '0');
    for (size_t i = 0; i < n; i++) {
        out[2 * i] = DIGITS[bytes[i] >> 4];
        out[2 * i + 1] = DIGITS[bytes[i] & 15];
    }
    return out;
}

std::string gdb_hex32(uint32_t v) {
    // Shifts fix the order whatever the host's own is: 0x1234 becomes "00001234".
    const uint8_t b[4] = {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                          static_cast<uint8_t>(v)};
    return gdb_hex(b, 4);
}

GdbCommand gdb_decode(std::string_view body) {
    Reader r{body};
    if (r.done()) return of(GdbKind::UNKNOWN);
    const char first = body[r.i++];
    GdbCommand c;
    switch (first) {
        case '?':
            return r.done() ? of(GdbKind::STOP_REASON) : malformed();
        case 'g':
            return r.done() ? of(GdbKind::READ_REGS) : malformed();
        case 'G':
            c.kind = GdbKind::WRITE_REGS;
            // An odd digit count is refused first, since the halving would silently drop the last
            // digit. A bare "G" passes with empty data; the caller has to check the size.
            if ((body.size() - r.i) % 2 != 0 || !r.hex_bytes((body.size() - r.i) / 2, c.data)) return malformed();
            return c;
        case 'p':
            c.kind = GdbKind::READ_REG;
            return r.number(c.addr) && r.done() ? c : malformed();
        case 'P':
            c.kind = GdbKind::WRITE_REG;
            if (!r.number(c.addr) || !r.take('=')) return malformed();
            if ((body.size() - r.i) % 2 != 0 || !r.hex_bytes((body.size() - r.i) / 2, c.data)) return malformed();
            return c;
        case 'm':
            c.kind = GdbKind::READ_MEM;
            return addr_length(r, c) && r.done() ? c : malformed();
        case 'M':
            c.kind = GdbKind::WRITE_MEM;
            // The length decides how many bytes are read, and the final done() refuses any surplus
            // digits.
            if (!addr_length(r, c) || !r.take(':') || !r.hex_bytes(c.length, c.data) || !r.done()) return malformed();
            return c;
        case 'X':
            c.kind = GdbKind::WRITE_MEM;
            // Binary data runs to the end of the body, so the length can only be compared
            // afterwards, with each escaped pair counted as one byte.
            if (!addr_length(r, c) || !r.take(':') || !r.binary(c.data) || c.data.size() != c.length)
                return malformed();
            return c;
        case 'c':
            return resume(r, GdbKind::CONTINUE, false);
        case 'C':
            return resume(r, GdbKind::CONTINUE, true);
        case 's':
            return resume(r, GdbKind::STEP, false);
        case 'S':
            return resume(r, GdbKind::STEP, true);
        case 'Z':
        case 'z': {
            c.kind = first == 'Z' ? GdbKind::INSERT : GdbKind::REMOVE;
            uint32_t type;
            // The range is checked while type is still unsigned, before the cast to int.
            if (!r.number(type) || type > 4 || !r.take(',') || !addr_length(r, c)) return malformed();
            c.type = static_cast<int>(type);
            // Conditions and commands after ';' are the target's to run;
            // this one does not, and gdb then evaluates them itself.
            if (!r.done() && !r.take(';')) return malformed();
            return c;
        }
        case 'k':
            return of(GdbKind::KILL);
        case 'D':
            if (r.done() || r.take(';')) return of(GdbKind::DETACH);
            return malformed();
        case 'H':
        case 'T':
            return of(GdbKind::THREAD_OK);
        case 'q':
            return query(r);
        case 'Q':
            if (body == "QStartNoAckMode") return of(GdbKind::NO_ACK);
            return of(GdbKind::UNKNOWN);
        case 'v':
            if (body == "vCont?") return of(GdbKind::VCONT_QUERY);
            if (r.starts("Cont;")) {
                // For "vCont;s" the prefix leaves the cursor at 6, on the 's'; stepping back to 5
                // gives vcont the ';' its loop expects before each action.
                r.i--;  // back onto the ';' the action list starts with
                return vcont(r);
            }
            if (r.starts("Kill")) return of(GdbKind::VKILL);
            return of(GdbKind::UNKNOWN);
        default:
            return of(GdbKind::UNKNOWN);
    }
}
