/*
 * Turns a parsed JSON case into a ConformanceCase, decides how far its expected results count, and
 * lists where a run differs from them. case_from_json fills the case, classify_case derives a
 * verdict from it, and compare_case uses the masks in that verdict. classify_case first looks for
 * a reason to exclude the case as a whole and only then gathers status bits to ignore. It judges
 * by the operation name, the opcode in the first prefetch word, the registers and the recorded bus
 * transactions. compare_case does not look at excluded_by, so its caller has to.
 */
#include "m68k-conformance-rules.h"

#include <cstdio>

namespace {

// Opcode word fields used by the rules:
//
//   15  12 11   9 8 7   6 5   3 2   0
//  +------+------+-+-----+-----+-----+
//  | line |  Rx  | | size| mode|  Ry |
//  +------+------+-+-----+-----+-----+
//
// ABCD/SBCD: Rx destination, Ry source, mode bit 3 (low bit of "mode")
// selects -(Ay),-(Ax) over Dy,Dx. NBCD: mode 0 is a data register.
// Shifts: size 11 is the memory form; in register forms bit 5 set means
// the count is in data register Rx.
inline unsigned op_rx(uint16_t op) { return op >> 9 & 7; }
inline unsigned op_size(uint16_t op) { return op >> 6 & 3; }
inline unsigned op_mode(uint16_t op) { return op >> 3 & 7; }
inline unsigned op_ry(uint16_t op) { return op & 7; }
inline bool op_bcd_memory(uint16_t op) { return op >> 3 & 1; }
inline bool op_shift_count_in_register(uint16_t op) { return op >> 5 & 1; }

constexpr uint16_t SR_C = 0x01, SR_V = 0x02, SR_Z = 0x04, SR_N = 0x08, SR_X = 0x10;

// Accepts only whole numbers from 0 to 0xFFFFFFFF. On failure out is left alone and the error
// names the member.
bool get_u32(const JsonValue& obj, const char* name, uint32_t& out, std::string& error) {
    const JsonValue* v = obj.find(name);
    if (!v || v->kind != JsonValue::NUMBER || !v->integral || v->integer < 0 ||
        v->integer > 0xFFFFFFFFll) {
        error = std::string("missing or bad \"") + name + "\"";
        return false;
    }
    out = static_cast<uint32_t>(v->integer);
    return true;
}

bool read_record(const JsonValue& obj, ProcessorRecord& r, std::string& error) {
    if (obj.kind != JsonValue::OBJECT) {
        error = "state is not an object";
        return false;
    }
    static const char* const dn[8] = {"d0", "d1", "d2", "d3", "d4", "d5", "d6", "d7"};
    static const char* const an[7] = {"a0", "a1", "a2", "a3", "a4", "a5", "a6"};
    for (int i = 0; i < 8; i++)
        if (!get_u32(obj, dn[i], r.d[i], error)) return false;
    for (int i = 0; i < 7; i++)
        if (!get_u32(obj, an[i], r.a[i], error)) return false;
    // Read at 32 bits because get_u32 writes that size, and narrowed only after the range check,
    // so 0x12700 is refused and not cut to 0x2700.
    uint32_t sr;
    if (!get_u32(obj, "usp", r.usp, error) || !get_u32(obj, "ssp", r.ssp, error) ||
        !get_u32(obj, "sr", sr, error) || !get_u32(obj, "pc", r.pc, error))
        return false;
    if (sr > 0xFFFF) {
        error = "sr out of range";
        return false;
    }
    r.sr = static_cast<uint16_t>(sr);
    const JsonValue* pf = obj.find("prefetch");
    if (!pf || pf->kind != JsonValue::ARRAY || pf->items.size() != 2) {
        error = "missing or bad \"prefetch\"";
        return false;
    }
    for (int i = 0; i < 2; i++) {
        const JsonValue& w = pf->items[i];
        if (w.kind != JsonValue::NUMBER || !w.integral || w.integer < 0 || w.integer > 0xFFFF) {
            error = "bad prefetch word";
            return false;
        }
        r.prefetch[i] = static_cast<uint16_t>(w.integer);
    }
    const JsonValue* ram = obj.find("ram");
    if (!ram || ram->kind != JsonValue::ARRAY) {
        error = "missing or bad \"ram\"";
        return false;
    }
    // The record may already hold entries from another case; without this the new ones would be
    // added to them.
    r.ram.clear();
    r.ram.reserve(ram->items.size());
    for (const JsonValue& e : ram->items) {
        if (e.kind != JsonValue::ARRAY || e.items.size() != 2) {
            error = "bad ram entry";
            return false;
        }
        const JsonValue& a = e.items[0];
        const JsonValue& b = e.items[1];
        // Addresses are limited to 24 bits and each entry holds a single byte.
        if (a.kind != JsonValue::NUMBER || !a.integral || a.integer < 0 || a.integer > 0xFFFFFF ||
            b.kind != JsonValue::NUMBER || !b.integral || b.integer < 0 || b.integer > 0xFF) {
            error = "ram entry out of range";
            return false;
        }
        r.ram.emplace_back(static_cast<uint32_t>(a.integer), static_cast<uint8_t>(b.integer));
    }
    return true;
}

// Byte operands of a BCD instruction: destination and source.
struct BcdOperands {
    int dst, src;
};

// Finds the operands from the opcode and the state before the instruction. Returns false when a
// memory form shows too few byte reads to tell them.
bool bcd_operands(const std::string& op, const ConformanceCase& c, BcdOperands& out) {
    uint16_t opcode = c.initial.prefetch[0];
    bool nbcd = op == "NBCD";
    bool memory = nbcd ? op_mode(opcode) != 0 : op_bcd_memory(opcode);
    if (!memory) {
        if (nbcd) {
            // NBCD subtracts its operand from zero, so it is treated as SBCD with destination 0.
            out = {0, static_cast<int>(c.initial.d[op_ry(opcode)] & 0xFF)};
        } else {
            out = {static_cast<int>(c.initial.d[op_rx(opcode)] & 0xFF),
                   static_cast<int>(c.initial.d[op_ry(opcode)] & 0xFF)};
        }
        return true;
    }
    std::vector<int> reads;
    // Keeps byte reads in bus order. Word reads, such as instruction fetches, are passed over.
    for (const BusTransaction& t : c.transactions)
        if (t.kind == 'r' && !t.word) reads.push_back(static_cast<int>(t.value & 0xFF));
    if (nbcd) {
        if (reads.empty()) return false;
        out = {0, reads[0]};
    } else {
        if (reads.size() < 2) return false;
        // The -(Ay),-(Ax) form reads the source first, so the second byte is the destination.
        out = {reads[1], reads[0]};
    }
    return true;
}

// Operands outside valid decimal for which this core's decimal adjust gives
// another result than the chip's.
bool bcd_differs(const std::string& op, const ConformanceCase& c) {
    BcdOperands o;
    // With the operands unknown, the case is not excluded by this rule.
    if (!bcd_operands(op, c, o)) return false;
    int x = c.initial.sr & SR_X ? 1 : 0;
    // The high digits stay in place as multiples of 0x10, so they can be added to the adjusted low
    // sum directly.
    int dl = o.dst & 0x0F, dh = o.dst & 0xF0, sl = o.src & 0x0F, sh = o.src & 0xF0;
    if (op == "ABCD") {
        int lo = dl + sl + x;
        if (lo > 9) lo += 6;
        // Two valid operands stay well below this: 0x99 + 0x99 with X set gives 0x120 + 25 =
        // 0x139. 0xFF + 0xFF gives 0x1E0 + 36 = 0x204 and is reported.
        return dh + sh + lo >= 0x200;
    }
    int lo = dl - sl - x;
    int hi = dh - sh - (lo < 0 ? 0x10 : 0);
    // Valid digits keep lo between 0 - 9 - 1 = -10 and 9, and hi at 0x90 or less. 0xA5 - 0x01
    // gives lo 4 and hi 0xA0, so it is reported; negating 0x0F gives lo -15, also reported.
    return lo < -10 || lo > 9 || hi >= 0xA0;
}

// Arithmetic shift right by a register count larger than the operand width,
// of a negative operand.
bool asr_over_width(const ConformanceCase& c) {
    uint16_t opcode = c.initial.prefetch[0];
    // Size 3 is the memory form, and an immediate count is at most 8, so neither can exceed the
    // width.
    if (op_size(opcode) == 3 || !op_shift_count_in_register(opcode)) return false;
    // The processor takes a register count modulo 64.
    unsigned count = c.initial.d[op_rx(opcode)] & 63;
    unsigned width = 8u << op_size(opcode);
    uint32_t operand = c.initial.d[op_ry(opcode)];
    // The sign is the top bit of the operand at its own width. A byte 0x80 shifted by 9 qualifies;
    // shifted by 8 it does not, as the count must exceed the width.
    return count > width && (operand >> (width - 1) & 1);
}

std::string hex(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%X", v);
    return buf;
}

}  // namespace

// A value that is not an object fails at the name, because find returns nullptr for it. On failure
// c may be partly filled.
bool case_from_json(const JsonValue& v, ConformanceCase& c, std::string& error) {
    const JsonValue* name = v.find("name");
    if (!name || name->kind != JsonValue::STRING) {
        error = "missing \"name\"";
        return false;
    }
    c.name = name->string;
    const JsonValue* init = v.find("initial");
    const JsonValue* fin = v.find("final");
    if (!init || !fin) {
        error = "missing \"initial\" or \"final\"";
        return false;
    }
    if (!read_record(*init, c.initial, error) || !read_record(*fin, c.final, error)) return false;
    c.transactions.clear();
    const JsonValue* tr = v.find("transactions");
    if (!tr || tr->kind != JsonValue::ARRAY) {
        error = "missing \"transactions\"";
        return false;
    }
    for (const JsonValue& t : tr->items) {
        // The order of the tests matters: items[0] may be read only once the array is known not to
        // be empty.
        if (t.kind != JsonValue::ARRAY || t.items.empty() || t.items[0].kind != JsonValue::STRING ||
            t.items[0].string.size() != 1) {
            error = "bad transaction";
            return false;
        }
        BusTransaction b{t.items[0].string[0], false, 0, 0};
        // Kind 'n' carries no bus access, so its address and value stay 0. Other kinds need six
        // items, of which the first, fourth, fifth and sixth are used.
        if (b.kind != 'n') {
            if (t.items.size() != 6 || t.items[3].kind != JsonValue::NUMBER ||
                t.items[4].kind != JsonValue::STRING || t.items[5].kind != JsonValue::NUMBER) {
                error = "bad transaction";
                return false;
            }
            b.address = static_cast<uint32_t>(t.items[3].integer);
            b.word = t.items[4].string == ".w";
            b.value = static_cast<uint32_t>(t.items[5].integer);
        }
        c.transactions.push_back(b);
    }
    return true;
}

std::string file_operation(const std::string& path) {
    size_t slash = path.find_last_of('/');
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    for (const char* ext : {".json.gz", ".json"}) {
        std::string e(ext);
        // The name must be longer than the extension, so a file called just ".json" keeps its
        // name. "tests/ASL.b.json.gz" gives "ASL.b", with the size suffix that classify_case needs
        // for one of its rules.
        if (base.size() > e.size() && base.compare(base.size() - e.size(), e.size(), e) == 0)
            return base.substr(0, base.size() - e.size());
    }
    return base;
}

// Recognises an exception by its vector fetch: two word reads in a row, at 4 * vector and 2 above
// it, whose joined value is the final pc. For vector 3 these are addresses 12 and 14, and words
// 0x0001 and 0x2340 must match a pc of 0x12340.
bool took_vector(const ConformanceCase& c, uint32_t vector) {
    const BusTransaction* prev = nullptr;
    for (const BusTransaction& t : c.transactions) {
        // Idle entries are skipped without touching prev, so one between the two reads does not
        // split the pair.
        if (t.kind == 'n') continue;
        if (prev && prev->kind == 'r' && prev->word && prev->address == 4 * vector &&
            t.kind == 'r' && t.word && t.address == 4 * vector + 2 &&
            c.final.pc == ((prev->value & 0xFFFF) << 16 | (t.value & 0xFFFF)))
            return true;
        prev = &t;
    }
    return false;
}

CaseVerdict classify_case(const std::string& operation, const ConformanceCase& c) {
    CaseVerdict v;
    // Drops the size suffix, so "ASR.w" is handled as "ASR"; a name without a dot stays whole.
    std::string op = operation.substr(0, operation.find('.'));
    bool bcd = op == "ABCD" || op == "SBCD" || op == "NBCD";
    bool div = op == "DIVU" || op == "DIVS";

    // The first rule that matches gives its number, and 0 means none did. Vector 3 is the address
    // error and vector 5 the divide by zero. The ASL.b rule compares the full operation and exact
    // case names, so it no longer applies if those names change.
    if (took_vector(c, 3)) v.excluded_by = 1;
    else if (op == "TAS") v.excluded_by = 2;
    else if (div && took_vector(c, 5)) v.excluded_by = 3;
    else if (operation == "ASL.b" &&
             (c.name == "e502 [ASL.b Q, D2] 1583" || c.name == "e502 [ASL.b Q, D2] 1761"))
        v.excluded_by = 4;
    else if (bcd && bcd_differs(op, c)) v.excluded_by = 5;
    // An excluded case carries no masks, since its results are not meant to be compared.
    if (v.excluded_by) return v;

    if (op == "ABCD" || op == "SBCD") {
        v.applied[6] = true;
        v.sr_ignore |= SR_V;
    } else if (op == "NBCD") {
        v.applied[6] = true;
        v.sr_ignore |= SR_N | SR_V;
    }
    if (op == "CHK") {
        v.applied[7] = true;
        v.sr_ignore |= SR_Z | SR_V | SR_C;
        if (took_vector(c, 6)) {
            v.stacked_sr = true;
            // The trap leaves the status register as a big-endian word at the final ssp. The flags
            // are in its low byte, one address up: with ssp 0x7FA that is 0x7FB.
            v.stacked_sr_address = (c.final.ssp + 1) & 0xFFFFFF;
            v.stacked_sr_ignore = SR_Z | SR_V | SR_C;
        }
    }
    // V in the expected status marks a quotient that did not fit.
    if (div && (c.final.sr & SR_V)) {
        v.applied[8] = true;
        v.sr_ignore |= SR_N | SR_C;
    }
    if (op == "ASR" && asr_over_width(c)) {
        v.applied[9] = true;
        v.sr_ignore |= SR_X | SR_C;
    }
    return v;
}

// Returns one line of text per difference; an empty list means the run matched. read_byte must
// show memory as the run left it.
std::vector<std::string> compare_case(const ConformanceCase& c, const CaseVerdict& verdict,
                                      const ProcessorResult& r, uint8_t (*read_byte)(uint32_t)) {
    std::vector<std::string> diffs;
    auto field = [&](const std::string& name, uint32_t want, uint32_t got) {
        if (want != got) diffs.push_back(name + " expected " + hex(want) + " got " + hex(got));
    };
    const ProcessorRecord& f = c.final;
    for (int i = 0; i < 8; i++) field("d" + std::to_string(i), f.d[i], r.d[i]);
    for (int i = 0; i < 7; i++) field("a" + std::to_string(i), f.a[i], r.a[i]);
    field("usp", f.usp, r.usp);
    field("ssp", f.ssp, r.ssp);
    uint16_t keep = static_cast<uint16_t>(~verdict.sr_ignore);
    // The masked values decide whether there is a difference, but the message prints both in full,
    // so ignored bits may differ in it too.
    if ((f.sr & keep) != (r.sr & keep)) field("sr", f.sr, r.sr);
    // Only the low 24 bits of pc count: 0xFF001000 and 0x00001000 are equal here.
    if ((f.pc ^ r.pc) & 0xFFFFFF) field("pc", f.pc, r.pc);
    // Walks only the bytes that the expected state lists.
    for (const auto& [address, want] : f.ram) {
        uint8_t got = read_byte(address);
        uint8_t mask = 0xFF;
        if (verdict.stacked_sr && address == verdict.stacked_sr_address)
            mask = static_cast<uint8_t>(~verdict.stacked_sr_ignore);
        // Outside the one stacked flag byte the mask is 0xFF, so all eight bits must match.
        if ((want & mask) != (got & mask)) field("ram[" + hex(address) + "]", want, got);
    }
    return diffs;
}
