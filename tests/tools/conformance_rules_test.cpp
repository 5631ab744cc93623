/*
 * These tests pin down how recorded 68000 test cases are read from JSON, sorted into usable and
 * excluded ones, and compared with a processor's result. Text becomes a value tree, the tree
 * becomes a case with initial state, final state and bus transactions, and the classifier turns
 * the case into a verdict. The comparison then needs that verdict, because it names the status
 * bits to ignore. Most rule tests skip the JSON stage and build their cases by hand from an almost
 * empty one, changing just what the rule looks at.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "m68k-conformance-json.h"
#include "m68k-conformance-rules.h"

namespace {

TEST(ConformanceJson, ReadsNestedDocuments) {
    JsonValue v;
    std::string err;
    ASSERT_TRUE(json_parse(R"( {"a": [1, -2, 4294967295, [] ], "s": "x\"\u00e9\n", "e": {},
                                "f": 1.5e2, "t": true, "n": null} )",
                           v, err))
        << err;
    const JsonValue* a = v.find("a");
    ASSERT_TRUE(a && a->kind == JsonValue::ARRAY);
    ASSERT_EQ(a->items.size(), 4u);
    EXPECT_EQ(a->items[1].integer, -2);
    EXPECT_EQ(a->items[2].integer, 4294967295ll);
    EXPECT_EQ(a->items[3].kind, JsonValue::ARRAY);
    EXPECT_EQ(v.find("s")->string, "x\"\xC3\xA9\n");
    EXPECT_EQ(v.find("e")->kind, JsonValue::OBJECT);
    EXPECT_FALSE(v.find("f")->integral);
    EXPECT_EQ(v.find("f")->number, 150.0);
    EXPECT_TRUE(v.find("t")->boolean);
    EXPECT_EQ(v.find("n")->kind, JsonValue::NUL);
    EXPECT_EQ(v.find("missing"), nullptr);
}

// Every text must both fail and leave a message. Among them are a complete value with text after
// it, numbers that stop after the sign, point or exponent, and a raw newline inside a string.
TEST(ConformanceJson, RejectsMalformedText) {
    const char* bad[] = {
        "", "[1,]", "[1 2]", "{\"a\" 1}", "{\"a\":1,}", "\"open", "[1]x", "-", "1.", "1e",
        "tru", "\"\\q\"", "\"\\u12\"", "{1:2}", "\"a\nb\"",
        "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]",
    };
    for (const char* text : bad) {
        JsonValue v;
        std::string err;
        EXPECT_FALSE(json_parse(text, v, err)) << text;
        EXPECT_FALSE(err.empty()) << text;
    }
}

TEST(ConformanceJson, StreamsTopLevelArray) {
    JsonReader r(" [ {\"x\":1} , 2 ,[3]] ");
    ASSERT_TRUE(r.begin_array());
    std::vector<JsonValue::Kind> kinds;
    bool more;
    JsonValue v;
    while (r.next_item(more) && more) {
        ASSERT_TRUE(r.read_value(v)) << r.error;
        kinds.push_back(v.kind);
    }
    // The loop stops on an error as well as at the closing bracket, so only the empty error text
    // shows that the array really ended.
    EXPECT_TRUE(r.error.empty()) << r.error;
    EXPECT_EQ(kinds, (std::vector<JsonValue::Kind>{JsonValue::OBJECT, JsonValue::NUMBER,
                                                   JsonValue::ARRAY}));
    EXPECT_TRUE(r.at_end());
}

// A case with opcode `op`, everything else zero; transactions given as
// (kind, word, address, value).
ConformanceCase make_case(uint16_t op, std::vector<BusTransaction> tr = {}) {
    ConformanceCase c{};
    c.name = "case";
    c.initial.prefetch[0] = op;
    // 0x2700 is supervisor mode with interrupt mask 7 and all condition codes clear, so a test can
    // switch on a single flag by OR-ing it in.
    c.initial.sr = c.final.sr = 0x2700;
    c.initial.pc = 0xC00;
    c.final.pc = 0xC02;
    c.initial.ssp = c.final.ssp = 0x800;
    c.transactions = std::move(tr);
    return c;
}

// Reads of vector v's two words, with an idle cycle between them.
std::vector<BusTransaction> vector_fetch(uint32_t v, uint32_t target) {
    // The leading write falls just below the initial ssp of 0x800, as a stack push would. Each
    // vector is a long word at 4 * v, high half first: vector 3 is read at 12 and 14. The idle
    // entry must not count as a break between the two reads.
    return {{'w', true, 0x7FE, 0}, {'r', true, 4 * v, target >> 16}, {'n', false, 0, 0},
            {'r', true, 4 * v + 2, target & 0xFFFF}};
}

TEST(ConformanceRules, VectorFetchNeedsAdjacentReadsAndMatchingPc) {
    // The two words read are 0x1234 and 0x5678, and the final PC must equal the address they form.
    // Vector 4 would need reads at 16 and 18, and a PC one higher no longer matches.
    ConformanceCase c = make_case(0x4E71, vector_fetch(3, 0x12345678));
    c.final.pc = 0x12345678;
    EXPECT_TRUE(took_vector(c, 3));
    EXPECT_FALSE(took_vector(c, 4));
    c.final.pc = 0x12345679;
    EXPECT_FALSE(took_vector(c, 3));
    // A write between the two reads breaks the pair.
    ConformanceCase d = make_case(0x4E71, {{'r', true, 12, 0}, {'w', true, 0x7FE, 0},
                                           {'r', true, 14, 0x400}});
    d.final.pc = 0x400;
    EXPECT_FALSE(took_vector(d, 3));
    // Byte reads do not count.
    ConformanceCase e = make_case(0x4E71, {{'r', false, 12, 0}, {'r', true, 14, 0x400}});
    e.final.pc = 0x400;
    EXPECT_FALSE(took_vector(e, 3));
}

// The expected number is the first rule that applies, and 0 means the case is kept. A TAS case
// that also took vector 3 therefore reports 1, not 2.
TEST(ConformanceRules, ExclusionsInOrder) {
    struct Row {
        const char* what;
        const char* operation;
        ConformanceCase c;
        int excluded_by;
    };
    // Sets the final PC along with the reads, since the vector is only recognised when both agree.
    auto with_vector = [](ConformanceCase c, uint32_t v) {
        c.transactions = vector_fetch(v, 0x1000);
        c.final.pc = 0x1000;
        return c;
    };
    // The known bad cases are matched by name and operation together, so the same name under ASL.w
    // is kept.
    auto named = [](ConformanceCase c, const char* n) {
        c.name = n;
        return c;
    };
    // ABCD D1,D0 (0xC101): destination D0, source D1.
    auto abcd_regs = [](uint8_t dst, uint8_t src, bool x) {
        ConformanceCase c = make_case(0xC101);
        // The upper 24 bits are filled with ones so that a rule using more than the low byte of
        // the register gives a wrong sum.
        c.initial.d[0] = 0xFFFFFF00u | dst;
        c.initial.d[1] = 0xFFFFFF00u | src;
        // X is bit 4 of SR and adds one to the low digit sum.
        if (x) c.initial.sr |= 0x10;
        return c;
    };
    // SBCD -(A1),-(A0) (0x8109): first byte read is the source.
    auto sbcd_mem = [](uint8_t src, uint8_t dst) {
        // The word read comes first but is no operand; taking it for the source would shift both
        // operands by one.
        return make_case(0x8109, {{'r', true, 0xC02, 0}, {'r', false, 0x100, src},
                                  {'r', false, 0x200, dst}});
    };
    // With 0xFF, 0xFF and X the sum is 0x1E0 + 0x25 = 0x205, over the limit; 0xF9 twice without X
    // gives 0x1E0 + 0x18 = 0x1F8, just under it. The valid SBCD computes 0x91 - 0x19: its low
    // digit is 1 - 9 = -8 and its high part 0x80, both within range.
    Row rows[] = {
        {"address error beats TAS", "TAS", with_vector(make_case(0x4AC0), 3), 1},
        {"TAS", "TAS", make_case(0x4AC0), 2},
        {"zero divide", "DIVU", with_vector(make_case(0x80C0), 5), 3},
        {"zero divide vector elsewhere", "MULU", with_vector(make_case(0xC0C0), 5), 0},
        {"bad ASL.b data", "ASL.b", named(make_case(0xE502), "e502 [ASL.b Q, D2] 1583"), 4},
        {"bad ASL.b data 2", "ASL.b", named(make_case(0xE502), "e502 [ASL.b Q, D2] 1761"), 4},
        {"same name in another file", "ASL.w", named(make_case(0xE502), "e502 [ASL.b Q, D2] 1583"), 0},
        // 0xF0 + 0xF0 + (0xF + 0xF + 1 + 6) >= 0x200
        {"ABCD invalid high digits", "ABCD", abcd_regs(0xFF, 0xFF, true), 5},
        {"ABCD just below", "ABCD", abcd_regs(0xF9, 0xF9, false), 0},
        {"ABCD valid", "ABCD", abcd_regs(0x99, 0x99, true), 0},
        // lo = 0 - 0xF = -15 < -10
        {"SBCD low digit underflow", "SBCD", sbcd_mem(0x0F, 0x00), 5},
        // operands swapped: lo = 0xF - 0 = 15 > 9
        {"SBCD order of reads", "SBCD", sbcd_mem(0x00, 0x0F), 5},
        // hi = 0xA0 - 0 = 0xA0
        {"SBCD high digit", "SBCD", sbcd_mem(0x00, 0xA0), 5},
        {"SBCD valid", "SBCD", sbcd_mem(0x19, 0x91), 0},
    };
    for (const Row& r : rows)
        EXPECT_EQ(classify_case(r.operation, r.c).excluded_by, r.excluded_by) << r.what;

    // NBCD D3 (0x4803): destination 0, source D3; X counts in the low digit.
    ConformanceCase n = make_case(0x4803);
    n.initial.d[3] = 0x0A;
    // 0 - 0xA = -10 is still allowed; X lowers it to -11, which is excluded.
    EXPECT_EQ(classify_case("NBCD", n).excluded_by, 0);
    n.initial.sr |= 0x10;
    EXPECT_EQ(classify_case("NBCD", n).excluded_by, 5);
    // NBCD (A0) (0x4810): the operand is the only byte read.
    ConformanceCase m = make_case(0x4810, {{'r', false, 0x300, 0x0B}, {'r', true, 0xC02, 0}});
    // 0 - 0xB = -11 is out of range even without X.
    EXPECT_EQ(classify_case("NBCD", m).excluded_by, 5);
}

// The mask holds the SR bits to ignore: C is 0x01, V 0x02, Z 0x04, N 0x08 and X 0x10. Each case
// here must also stay unexcluded.
TEST(ConformanceRules, RelaxedFields) {
    struct Row {
        const char* what;
        const char* operation;
        ConformanceCase c;
        uint16_t sr_ignore;
    };
    // Overflow is read from the V bit of the recorded final SR: 0x2702 has it set, while 0x2708
    // has only N.
    auto div_v = [](uint16_t final_sr) {
        ConformanceCase c = make_case(0x80C1);
        c.final.sr = final_sr;
        return c;
    };
    // ASR.B D1,D0 (0xE220): count in D1, operand D0.
    auto asr = [](uint16_t op, uint32_t count, uint32_t operand) {
        ConformanceCase c = make_case(op);
        c.initial.d[1] = count;
        c.initial.d[0] = operand;
        return c;
    };
    // ASR is relaxed in X and C only when the register count, modulo 64, exceeds the operand width
    // and the operand's top bit is set. 64 + 9 acts as 9, which is over 8. Opcode 0xE200 carries
    // its own count of 1, so the 9 in D1 has no effect.
    Row rows[] = {
        {"ABCD", "ABCD", make_case(0xC101), 0x02},
        {"NBCD", "NBCD", make_case(0x4800), 0x0A},
        {"CHK", "CHK", make_case(0x4181), 0x07},
        {"DIVS overflow", "DIVS", div_v(0x2702), 0x09},
        {"DIVS no overflow", "DIVS", div_v(0x2708), 0},
        {"ASR.b over width, negative", "ASR.b", asr(0xE220, 9, 0x80), 0x11},
        {"ASR.b over width, count modulo 64", "ASR.b", asr(0xE220, 64 + 9, 0x80), 0x11},
        {"ASR.b count equal to width", "ASR.b", asr(0xE220, 8, 0x80), 0},
        {"ASR.b positive", "ASR.b", asr(0xE220, 9, 0x7F), 0},
        {"ASR.w top bit of the word", "ASR.w", asr(0xE260, 17, 0x8000), 0x11},
        {"ASR.w bit 7 is not the top", "ASR.w", asr(0xE260, 17, 0x80), 0},
        {"ASR.l", "ASR.l", asr(0xE2A0, 33, 0x80000000), 0x11},
        {"ASR quick count", "ASR.b", asr(0xE200, 9, 0x80), 0},
        {"ASL not relaxed", "ASL.b", asr(0xE320, 9, 0x80), 0},
    };
    for (const Row& r : rows) {
        CaseVerdict v = classify_case(r.operation, r.c);
        EXPECT_EQ(v.excluded_by, 0) << r.what;
        EXPECT_EQ(v.sr_ignore, r.sr_ignore) << r.what;
    }
}

uint8_t memory[0x1000];
// The mask keeps any address inside the 4 KiB array, so addresses 0x1000 apart share a byte.
uint8_t read_memory(uint32_t a) { return memory[a & 0xFFF]; }

// Builds a result that agrees with the case in every register, so a test's differences come only
// from the fields it changes afterwards.
ProcessorResult result_of(const ConformanceCase& c) {
    ProcessorResult r;
    std::memcpy(r.d, c.final.d, sizeof r.d);
    std::memcpy(r.a, c.final.a, sizeof r.a);
    r.usp = c.final.usp;
    r.ssp = c.final.ssp;
    r.sr = c.final.sr;
    r.pc = c.final.pc;
    return r;
}

TEST(ConformanceRules, ComparisonHonoursMasks) {
    // CHK that took vector 6: the stacked SR sits at final ssp.
    ConformanceCase c = make_case(0x4181, vector_fetch(6, 0x1000));
    c.final.pc = 0x1000;
    // Six bytes below 0x800, the size of a 68000 frame with a two-byte SR and a four-byte PC. The
    // low byte of the stacked SR is thus at 0x7FB.
    c.final.ssp = 0x7FA;
    c.final.sr = 0x2708;
    c.final.ram = {{0x7FA, 0x27}, {0x7FB, 0x05}};
    std::memset(memory, 0, sizeof memory);
    memory[0x7FA] = 0x27;
    memory[0x7FB] = 0x02;  // differs only in Z, V, C
    CaseVerdict v = classify_case("CHK", c);
    ProcessorResult r = result_of(c);
    // Differs from 0x2708 only in the three low bits, which the CHK mask 0x07 hides.
    r.sr = 0x270F;
    r.pc = 0xFF001000;  // equal modulo 2^24
    EXPECT_TRUE(compare_case(c, v, r, read_memory).empty());

    memory[0x7FB] = 0x0D;  // N differs
    r.sr = 0x2700;         // N differs
    r.d[5] = 1;
    r.pc = 0x1002;
    std::vector<std::string> d = compare_case(c, v, r, read_memory);
    // Differences come in a fixed order, registers, SR, PC, then memory, and show whole values
    // rather than masked ones.
    std::vector<std::string> want = {"d5 expected 0x0 got 0x1", "sr expected 0x2708 got 0x2700",
                                     "pc expected 0x1000 got 0x1002",
                                     "ram[0x7FB] expected 0x5 got 0xD"};
    EXPECT_EQ(d, want);

    // Without the vector the stacked byte is compared in full.
    ConformanceCase plain = make_case(0x4181);
    plain.final.ram = {{0x7FB, 0x05}};
    memory[0x7FB] = 0x02;
    // 0x05 against 0x02 differs only in the bits ignored above, yet now counts as the single
    // difference.
    EXPECT_EQ(compare_case(plain, classify_case("CHK", plain), result_of(plain), read_memory).size(),
              1u);
}

TEST(ConformanceRules, CaseFromJson) {
    JsonValue v;
    std::string err;
    // JSON has no hexadecimal, so 9984 is SR 0x2700, 20081 is the NOP word 0x4E71, and 78 and 113
    // are its two bytes.
    const char* text = R"({"name": "4e71 [NOP] 1",
      "initial": {"d0": 1, "d1": 2, "d2": 3, "d3": 4, "d4": 5, "d5": 6, "d6": 7, "d7": 8,
        "a0": 9, "a1": 10, "a2": 11, "a3": 12, "a4": 13, "a5": 14, "a6": 4294967295,
        "usp": 100, "ssp": 2048, "sr": 9984, "pc": 3072, "prefetch": [20081, 20081],
        "ram": [[3076, 78], [3077, 113]]},
      "final": {"d0": 1, "d1": 2, "d2": 3, "d3": 4, "d4": 5, "d5": 6, "d6": 7, "d7": 8,
        "a0": 9, "a1": 10, "a2": 11, "a3": 12, "a4": 13, "a5": 14, "a6": 4294967295,
        "usp": 100, "ssp": 2048, "sr": 9984, "pc": 3074, "prefetch": [20081, 20081],
        "ram": [[3076, 78], [3077, 113]]},
      "length": 4, "transactions": [["r", 4, 6, 3076, ".w", 20081], ["n", 2]]})";
    ASSERT_TRUE(json_parse(text, v, err)) << err;
    ConformanceCase c;
    ASSERT_TRUE(case_from_json(v, c, err)) << err;
    EXPECT_EQ(c.name, "4e71 [NOP] 1");
    EXPECT_EQ(c.initial.a[6], 0xFFFFFFFFu);
    EXPECT_EQ(c.initial.prefetch[0], 0x4E71);
    EXPECT_EQ(c.final.pc, 3074u);
    ASSERT_EQ(c.initial.ram.size(), 2u);
    EXPECT_EQ(c.initial.ram[1], (std::pair<uint32_t, uint8_t>(3077, 113)));
    ASSERT_EQ(c.transactions.size(), 2u);
    EXPECT_TRUE(c.transactions[0].word);
    EXPECT_EQ(c.transactions[0].address, 3076u);
    EXPECT_EQ(c.transactions[1].kind, 'n');

    // A missing register or an out-of-range byte is an error, not a zero.
    for (const char* broken : {R"("d7": 8,)", R"([3077, 113])"}) {
        std::string t = text;
        // Finds the first occurrence, so only the initial state is damaged and the final one stays
        // whole.
        size_t at = t.find(broken);
        // Both edits leave valid JSON, so the parse succeeds and the failure must come from
        // building the case. 256 is the smallest value that does not fit a byte.
        std::string repl = broken[0] == '[' ? "[3077, 256]" : "";
        t.replace(at, std::strlen(broken), repl);
        ASSERT_TRUE(json_parse(t, v, err)) << err;
        EXPECT_FALSE(case_from_json(v, c, err)) << broken;
    }
    // The folder and the .json or .json.gz ending are dropped, but the dot inside ASR.b stays.
    EXPECT_EQ(file_operation("/x/y/ASR.b.json.gz"), "ASR.b");
    EXPECT_EQ(file_operation("DIVU.json"), "DIVU");
}

}  // namespace
