/*
 * Expands one-line bit patterns into a table with one description per 16-bit opcode, then groups
 * the opcodes that differ only in a register or immediate field. read_patterns must run first: it
 * clears the shared instruction_table and has expand_row try each combination of a row's variable
 * bits, with parse_operand reading the row's text to fill in modes, registers and field positions.
 * merge_handlers then uses those positions to link each opcode to one representative of its group.
 * A combination that is no legal encoding is skipped and its entry keeps mnemonic 0, while
 * malformed row text aborts the program.
 */
#include "cpu/patterns.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Letters of the variable-bit kinds, indexed by kind code.
constexpr char kind_letters[FK_COUNT + 1] = "??cCfiIjJsSdDrRz";

// Gives the kind code of a pattern letter, which is its index in kind_letters.
constexpr uint8_t kind_of(char letter) {
    // The search starts at 2 to pass the two '?' placeholders, so a result of 0 can only mean that
    // the letter is unknown.
    for (uint8_t k = 2; k < FK_COUNT; ++k)
        if (kind_letters[k] == letter) return k;
    return 0;
}

// Turns a bit pattern written from bit 15 to bit 0 ("0101 jjj0 zzdd dDDD",
// spaces ignored) into the fixed bits, fixed mask and the kinds of the
// variable bits from the top down.
constexpr InstructionPattern row(const char* pattern, uint32_t privilege, const char* text) {
    InstructionPattern p{};
    // Each character other than a space takes one bit, so a pattern needs exactly 16 of them.
    // "0101 jjj0 zzdd dDDD" gives fixed_mask 0xF100, bits 0x5000 and 11 variable bits: three j,
    // two z, three d and three D.
    int bit = 15;
    for (const char* c = pattern; *c; ++c) {
        if (*c == ' ') continue;
        if (*c == '0' || *c == '1') {
            p.fixed_mask |= 1u << bit;
            if (*c == '1') p.bits |= 1u << bit;
        } else {
            // One entry is stored per bit, not per field; expand_row later joins neighbouring
            // equal kinds into one field.
            p.field_kinds[p.variable_count++] = kind_of(*c);
        }
        --bit;
    }
    p.privilege = privilege;
    p.text = text;
    return p;
}

}  // namespace

// One row per line: bit pattern (bit 15 first; 0/1 fixed, letters are
// variable fields: c Scc/DBcc condition, C Bcc condition, f direction,
// i MOVEQ byte, I branch byte, j quick value, J trap number, s/S source
// mode/register, d/D destination mode/register, r/R register fields, z size),
// privilege (0 user, 1/2 privileged variants), text. The comment is the row
// number.
const InstructionPattern instruction_patterns[] = {
    row("0000 0000 0011 1100", 0, "ORSR.B  #1"),  // 0
    row("0000 0000 0111 1100", 2, "ORSR.W  #1"),  // 1
    row("0000 0000 zzdd dDDD", 0, "OR.z    #z,d[!Areg]"),  // 2
    row("0000 0010 0011 1100", 0, "ANDSR.B #1"),  // 3
    row("0000 0010 0111 1100", 2, "ANDSR.W #1"),  // 4
    row("0000 0010 zzdd dDDD", 0, "AND.z   #z,d[!Areg]"),  // 5
    row("0000 0100 zzdd dDDD", 0, "SUB.z   #z,d[!Areg]"),  // 6
    row("0000 0110 zzdd dDDD", 0, "ADD.z   #z,d[!Areg]"),  // 7
    row("0000 1000 00ss sSSS", 0, "BTST    #1,s[!Areg]"),  // 8
    row("0000 1000 01ss sSSS", 0, "BCHG    #1,s[!Areg,Immd]"),  // 9
    row("0000 1000 10ss sSSS", 0, "BCLR    #1,s[!Areg,Immd]"),  // 10
    row("0000 1000 11ss sSSS", 0, "BSET    #1,s[!Areg,Immd]"),  // 11
    row("0000 1010 0011 1100", 0, "EORSR.B #1"),  // 12
    row("0000 1010 0111 1100", 2, "EORSR.W #1"),  // 13
    row("0000 1010 zzdd dDDD", 0, "EOR.z   #z,d[!Areg]"),  // 14
    row("0000 1100 zzdd dDDD", 0, "CMP.z   #z,d[!Areg]"),  // 15
    row("0000 rrr1 00dd dDDD", 0, "MVPMR.W d[Areg-Ad16],Dr"),  // 16
    row("0000 rrr1 01dd dDDD", 0, "MVPMR.L d[Areg-Ad16],Dr"),  // 17
    row("0000 rrr1 10dd dDDD", 0, "MVPRM.W Dr,d[Areg-Ad16]"),  // 18
    row("0000 rrr1 11dd dDDD", 0, "MVPRM.L Dr,d[Areg-Ad16]"),  // 19
    row("0000 rrr1 00ss sSSS", 0, "BTST    Dr,s[!Areg]"),  // 20
    row("0000 rrr1 01ss sSSS", 0, "BCHG    Dr,s[!Areg,Immd]"),  // 21
    row("0000 rrr1 10ss sSSS", 0, "BCLR    Dr,s[!Areg,Immd]"),  // 22
    row("0000 rrr1 11ss sSSS", 0, "BSET    Dr,s[!Areg,Immd]"),  // 23
    row("0001 DDDd ddss sSSS", 0, "MOVE.B  s,d[!Areg]"),  // 24
    row("0010 DDDd ddss sSSS", 0, "MOVEA.L s,d[Areg]"),  // 25
    row("0010 DDDd ddss sSSS", 0, "MOVE.L  s,d[!Areg]"),  // 26
    row("0011 DDDd ddss sSSS", 0, "MOVEA.W s,d[Areg]"),  // 27
    row("0011 DDDd ddss sSSS", 0, "MOVE.W  s,d[!Areg]"),  // 28
    row("0100 0000 zzdd dDDD", 0, "NEGX.z  d[!Areg]"),  // 29
    row("0100 0000 11dd dDDD", 1, "MVSR2.W d[!Areg]"),  // 30
    row("0100 0010 zzdd dDDD", 0, "CLR.z   d[!Areg]"),  // 31
    row("0100 0100 zzdd dDDD", 0, "NEG.z   d[!Areg]"),  // 32
    row("0100 0100 11ss sSSS", 0, "MV2SR.B s[!Areg]"),  // 33
    row("0100 0110 zzdd dDDD", 0, "NOT.z   d[!Areg]"),  // 34
    row("0100 0110 11ss sSSS", 2, "MV2SR.W s[!Areg]"),  // 35
    row("0100 1000 00dd dDDD", 0, "NBCD.B  d[!Areg]"),  // 36
    row("0100 1000 01ss sSSS", 0, "SWAP.L  s[Dreg]"),  // 37
    row("0100 1000 01ss sSSS", 0, "PEA.L   s[!Dreg,Areg,Immd]"),  // 38
    row("0100 1000 10dd dDDD", 0, "EXT.W   d[Dreg]"),  // 39
    row("0100 1000 10dd dDDD", 0, "MVMLE.W d[!Dreg,Areg]"),  // 40
    row("0100 1000 11dd dDDD", 0, "EXT.L   d[Dreg]"),  // 41
    row("0100 1000 11dd dDDD", 0, "MVMLE.L d[!Dreg,Areg]"),  // 42
    row("0100 1010 zzdd dDDD", 0, "TST.z   d"),  // 43
    row("0100 1100 10ss sSSS", 0, "MVMEL.W s[!Dreg,Areg,Immd]"),  // 44
    row("0100 1100 11ss sSSS", 0, "MVMEL.L s[!Dreg,Areg,Immd]"),  // 45
    row("0100 1110 0100 JJJJ", 0, "TRAP    #J"),  // 46
    row("0100 1110 0101 0rrr", 0, "LINK.L  Ar,#1"),  // 47
    row("0100 1110 0101 1rrr", 0, "UNLK.L  Ar"),  // 48
    row("0100 1110 0110 0rrr", 2, "MVR2USP.L Ar"),  // 49
    row("0100 1110 0110 1rrr", 2, "MVUSP2R.L Ar"),  // 50
    row("0100 1110 0111 0000", 2, "RESET"),  // 51
    row("0100 1110 0111 0001", 0, "NOP"),  // 52
    row("0100 1110 0111 0010", 2, "STOP    #1"),  // 53
    row("0100 1110 0111 0011", 2, "RTE"),  // 54
    row("0100 1110 0111 0100", 0, "RTD     #1"),  // 55
    row("0100 1110 0111 0101", 0, "RTS"),  // 56
    row("0100 1110 0111 0110", 0, "TRAPV"),  // 57
    row("0100 1110 0111 0111", 0, "RTR"),  // 58
    row("0100 1110 10ss sSSS", 0, "JSR.L   s[!Dreg,Areg,Immd]"),  // 59
    row("0100 rrr1 10ss sSSS", 0, "CHK.W   s,Dr"),  // 60
    row("0100 1110 11ss sSSS", 0, "JMP.L   s[!Dreg,Areg,Immd]"),  // 61
    row("0100 rrr1 11ss sSSS", 0, "LEA.L   s[!Dreg,Areg,Immd],Ar"),  // 62
    row("0101 jjj0 zzdd dDDD", 0, "ADDA.z  #j,d[Areg]"),  // 63
    row("0101 jjj0 zzdd dDDD", 0, "ADD.z   #j,d[!Areg]"),  // 64
    row("0101 jjj1 zzdd dDDD", 0, "SUBA.z  #j,d[Areg]"),  // 65
    row("0101 jjj1 zzdd dDDD", 0, "SUB.z   #j,d[!Areg]"),  // 66
    row("0101 cccc 1100 1rrr", 0, "DBcc.W  Dr,#1"),  // 67
    row("0101 cccc 11dd dDDD", 0, "Scc.B   d[!Areg]"),  // 68
    row("0110 0001 0000 0000", 0, "BSR.W   #1"),  // 69
    row("0110 0001 IIII IIII", 0, "BSR.B   #i"),  // 70
    row("0110 CCCC 0000 0000", 0, "Bcc.W   #1"),  // 71
    row("0110 CCCC IIII IIII", 0, "Bcc.B   #i"),  // 72
    row("0111 rrr0 iiii iiii", 0, "MOVE.L  #i,Dr"),  // 73
    row("1000 rrr0 zzss sSSS", 0, "OR.z    s[!Areg],Dr"),  // 74
    row("1000 rrr0 11ss sSSS", 0, "DIVU.W  s[!Areg],Dr"),  // 75
    row("1000 rrr1 00dd dDDD", 0, "SBCD.B  d[Dreg],Dr"),  // 76
    row("1000 rrr1 00dd dDDD", 0, "SBCD.B  d[Areg-Apdi],Arp"),  // 77
    row("1000 rrr1 00dd dDDD", 0, "OR.B    Dr,d[!Areg,Dreg]"),  // 78
    row("1000 rrr1 01dd dDDD", 0, "OR.W    Dr,d[!Areg,Dreg]"),  // 79
    row("1000 rrr1 10dd dDDD", 0, "OR.L    Dr,d[!Areg,Dreg]"),  // 80
    row("1000 rrr1 11ss sSSS", 0, "DIVS.W  s[!Areg],Dr"),  // 81
    row("1001 rrr0 zzss sSSS", 0, "SUB.z   s,Dr"),  // 82
    row("1001 rrr0 11ss sSSS", 0, "SUBA.W  s,Ar"),  // 83
    row("1001 rrr1 zzdd dDDD", 0, "SUBX.z  d[Dreg],Dr"),  // 84
    row("1001 rrr1 zzdd dDDD", 0, "SUBX.z  d[Areg-Apdi],Arp"),  // 85
    row("1001 rrr1 zzdd dDDD", 0, "SUB.z   Dr,d[!Areg,Dreg]"),  // 86
    row("1001 rrr1 11ss sSSS", 0, "SUBA.L  s,Ar"),  // 87
    row("1011 rrr0 zzss sSSS", 0, "CMP.z   s,Dr"),  // 88
    row("1011 rrr0 11ss sSSS", 0, "CMPA.W  s,Ar"),  // 89
    row("1011 rrr1 11ss sSSS", 0, "CMPA.L  s,Ar"),  // 90
    row("1011 rrr1 zzdd dDDD", 0, "CMPM.z  d[Areg-Aipi],ArP"),  // 91
    row("1011 rrr1 zzdd dDDD", 0, "EOR.z   Dr,d[!Areg]"),  // 92
    row("1100 rrr0 zzss sSSS", 0, "AND.z   s[!Areg],Dr"),  // 93
    row("1100 rrr0 11ss sSSS", 0, "MULU.W  s[!Areg],Dr"),  // 94
    row("1100 rrr1 00dd dDDD", 0, "ABCD.B  d[Dreg],Dr"),  // 95
    row("1100 rrr1 00dd dDDD", 0, "ABCD.B  d[Areg-Apdi],Arp"),  // 96
    row("1100 rrr1 00dd dDDD", 0, "AND.B   Dr,d[!Areg,Dreg]"),  // 97
    row("1100 rrr1 01dd dDDD", 0, "EXG.L   Dr,d[Dreg]"),  // 98
    row("1100 rrr1 01dd dDDD", 0, "EXG.L   Ar,d[Areg]"),  // 99
    row("1100 rrr1 01dd dDDD", 0, "AND.W   Dr,d[!Areg,Dreg]"),  // 100
    row("1100 rrr1 10dd dDDD", 0, "EXG.L   Dr,d[Areg]"),  // 101
    row("1100 rrr1 10dd dDDD", 0, "AND.L   Dr,d[!Areg,Dreg]"),  // 102
    row("1100 rrr1 11ss sSSS", 0, "MULS.W  s[!Areg],Dr"),  // 103
    row("1101 rrr0 zzss sSSS", 0, "ADD.z   s,Dr"),  // 104
    row("1101 rrr0 11ss sSSS", 0, "ADDA.W  s,Ar"),  // 105
    row("1101 rrr1 zzdd dDDD", 0, "ADDX.z  d[Dreg],Dr"),  // 106
    row("1101 rrr1 zzdd dDDD", 0, "ADDX.z  d[Areg-Apdi],Arp"),  // 107
    row("1101 rrr1 zzdd dDDD", 0, "ADD.z   Dr,d[!Areg,Dreg]"),  // 108
    row("1101 rrr1 11ss sSSS", 0, "ADDA.L  s,Ar"),  // 109
    row("1110 jjjf zz00 0RRR", 0, "ASf.z   #j,DR"),  // 110
    row("1110 jjjf zz00 1RRR", 0, "LSf.z   #j,DR"),  // 111
    row("1110 jjjf zz01 0RRR", 0, "ROXf.z  #j,DR"),  // 112
    row("1110 jjjf zz01 1RRR", 0, "ROf.z   #j,DR"),  // 113
    row("1110 rrrf zz10 0RRR", 0, "ASf.z   Dr,DR"),  // 114
    row("1110 rrrf zz10 1RRR", 0, "LSf.z   Dr,DR"),  // 115
    row("1110 rrrf zz11 0RRR", 0, "ROXf.z  Dr,DR"),  // 116
    row("1110 rrrf zz11 1RRR", 0, "ROf.z   Dr,DR"),  // 117
    row("1110 000f 11dd dDDD", 0, "ASfW.W  d[!Dreg,Areg,PC8r,PC16]"),  // 118
    row("1110 001f 11dd dDDD", 0, "LSfW.W  d[!Dreg,Areg,PC8r,PC16]"),  // 119
    row("1110 010f 11dd dDDD", 0, "ROXfW.W d[!Dreg,Areg,PC8r,PC16]"),  // 120
    row("1110 011f 11dd dDDD", 0, "ROfW.W  d[!Dreg,Areg,PC8r,PC16]"),  // 121
};
const int instruction_pattern_count = sizeof instruction_patterns / sizeof instruction_patterns[0];
// Catches a row added or dropped without this count being updated; the row comments above run from
// 0 to 121.
static_assert(sizeof instruction_patterns / sizeof instruction_patterns[0] == 122);

// The mnemonic table: id and name, in the table's own order.
const Mnemonic mnemonic_table[] = {
    {0, "ILLEGAL"}, {1, "OR"}, {80, "CHK"}, {2, "AND"}, {3, "EOR"}, {4, "ORSR"}, {5, "ANDSR"},
    {6, "EORSR"}, {7, "SUB"}, {8, "SUBA"}, {9, "SUBX"}, {10, "SBCD"}, {11, "ADD"}, {12, "ADDA"},
    {13, "ADDX"}, {14, "ABCD"}, {15, "NEG"}, {16, "NEGX"}, {17, "NBCD"}, {18, "CLR"},
    {19, "NOT"}, {20, "TST"}, {21, "BTST"}, {22, "BCHG"}, {23, "BCLR"}, {24, "BSET"},
    {25, "CMP"}, {26, "CMPM"}, {27, "CMPA"}, {28, "MVPRM"}, {29, "MVPMR"}, {30, "MOVE"},
    {31, "MOVEA"}, {32, "MVSR2"}, {33, "MV2SR"}, {34, "SWAP"}, {35, "EXG"}, {36, "EXT"},
    {37, "MVMEL"}, {38, "MVMLE"}, {39, "TRAP"}, {40, "MVR2USP"}, {41, "MVUSP2R"}, {42, "RESET"},
    {43, "NOP"}, {44, "STOP"}, {45, "RTE"}, {46, "RTD"}, {47, "LINK"}, {48, "UNLK"},
    {49, "RTS"}, {50, "TRAPV"}, {51, "RTR"}, {52, "JSR"}, {53, "JMP"}, {54, "BSR"}, {55, "Bcc"},
    {56, "LEA"}, {57, "PEA"}, {58, "DBcc"}, {59, "Scc"}, {60, "DIVU"}, {61, "DIVS"},
    {62, "MULU"}, {63, "MULS"}, {64, "ASR"}, {65, "ASL"}, {66, "LSR"}, {67, "LSL"}, {68, "ROL"},
    {69, "ROR"}, {70, "ROXL"}, {71, "ROXR"}, {72, "ASRW"}, {73, "ASLW"}, {74, "LSRW"},
    {75, "LSLW"}, {76, "ROLW"}, {77, "RORW"}, {78, "ROXLW"}, {79, "ROXRW"}, {82, "MOVE2C"},
    {81, "MOVEC2"}, {83, "CAS"}, {85, "MULL"}, {84, "DIVL"},
};
const int mnemonic_count = sizeof mnemonic_table / sizeof mnemonic_table[0];
static_assert(sizeof mnemonic_table / sizeof mnemonic_table[0] == 86);

// Indexed by opcode. It stays null until read_patterns allocates it, and merge_handlers reads it
// without a check.
InstructionDesc* instruction_table;

// A name's index is cast straight to AddrMode in mode_from_name, so the order here must be that of
// the enum.
static const char* const mode_names[12] = {"Dreg", "Areg", "Aind", "Aipi", "Apdi", "Ad16",
                                           "Ad8r", "absw", "absl", "PC16", "PC8r", "Immd"};

// Turns the 3-bit mode and register fields into one mode. Modes 0-6 map directly; under mode 7 the
// register field selects the mode instead, so 7 with 0 is absw and 7 with 4 is Immd. Registers 5-7
// there give BadMode, which makes parse_operand reject the variant.
AddrMode mode_from_mr(int mode, int reg) {
    if (mode < 7) return static_cast<AddrMode>(mode);
    if (reg <= 4) return static_cast<AddrMode>(absw + reg);
    return BadMode;
}

// Every mode name is four letters: compared as one 32-bit word each.
AddrMode mode_from_name(const char* text) {
    // Built once, on the first call. The names are copied as raw bytes, so these words are in the
    // host's byte order.
    static const auto words = [] {
        struct { uint32_t w[12]; } t{};
        for (int m = 0; m < 12; ++m) std::memcpy(&t.w[m], mode_names[m], 4);
        return t;
    }();
    // Collects at most four characters and stops at a terminator, so shorter text is never read
    // past its end. The text may continue after the name, as it does inside "[Areg-Ad16]".
    uint32_t w = 0;
    for (int i = 0; i < 4 && text[i]; ++i) w |= uint32_t{static_cast<uint8_t>(text[i])} << (8 * i);
    uint32_t host;
    // Laying the bytes out in text order before the copy makes host comparable with the table
    // words on either byte order.
    const uint8_t bytes[4] = {static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8),
                              static_cast<uint8_t>(w >> 16), static_cast<uint8_t>(w >> 24)};
    std::memcpy(&host, bytes, 4);
    for (int m = 0; m < 12; ++m)
        if (words.w[m] == host) return static_cast<AddrMode>(m);
    // An unknown name is a mistake in a pattern row, not an illegal opcode, so it stops the
    // program.
    std::abort();
}

// Searches by id rather than indexing, because the table is not in id order (80 stands third). An
// unknown id gives nullptr.
const char* mnemonic_name(uint32_t id) {
    for (int i = 0; i < mnemonic_count; ++i)
        if (mnemonic_table[i].id == id) return mnemonic_table[i].name;
    return nullptr;
}

namespace {

// Value, width and lowest bit position of each field kind in one variant.
struct Fields {
    // Field contents, right-aligned; kinds that the row lacks stay 0.
    uint32_t value[FK_COUNT];
    int count[FK_COUNT];
    // -1 when the row has no field of this kind.
    int pos[FK_COUNT];
};

// The length is compared as well because name is not terminated, and so that "SUB" does not match
// "SUBA". An unknown mnemonic aborts.
uint32_t mnemonic_id(const char* name, size_t len) {
    for (int i = 0; i < mnemonic_count; ++i)
        if (std::strlen(mnemonic_table[i].name) == len &&
            std::strncmp(mnemonic_table[i].name, name, len) == 0)
            return mnemonic_table[i].id;
    std::abort();
}

struct Operand {
    AddrMode mode = NoMode;
    uint8_t reg = 0;
    // Lowest opcode bit of the field that merge_handlers may vary, or -1 if this operand has none.
    int pos = -1;
    // Kind of field at pos: 0 a register, 1 an 8-bit value, 2 a trap number, 3 a quick value.
    // merge_handlers uses it as an index for the field's range and mask.
    int type = 0;
};

// Parses one operand at *p (advancing it). Returns false when this variant
// is not a legal encoding of the operand.
bool parse_operand(const char*& p, const Fields& f, bool first, Operand& o) {
    char c = *p++;
    if (c == 'D' || c == 'A') {
        char which = *p++;
        int kind = which == 'r' ? FK_REG_r : which == 'R' ? FK_REG_R : 0;
        if (!kind) std::abort();
        o.mode = c == 'D' ? Dreg : Areg;
        // A letter after the register changes the mode: "ArP" is Aipi and "Arp" is Apdi, while
        // plain "Ar" remains Areg.
        if (c == 'A' && *p == 'P') o.mode = Aipi, ++p;
        else if (c == 'A' && *p == 'p') o.mode = Apdi, ++p;
        o.reg = static_cast<uint8_t>(f.value[kind]);
        o.pos = f.pos[kind];
    } else if (c == '#') {
        char which = *p++;
        switch (which) {
        // These forms and 'z' take no value from the opcode, so reg stays 0 and pos stays -1.
        case '0': o.mode = Imm0; break;
        case '1': o.mode = Imm1; break;
        case '2': o.mode = Imm2; break;
        case 'z': o.mode = Immd; break;
        case 'i':
            o.mode = ImmQ, o.reg = static_cast<uint8_t>(f.value[FK_IMM8]);
            o.pos = f.pos[FK_IMM8], o.type = 1;
            break;
        case 'J':
            o.mode = ImmQ, o.reg = static_cast<uint8_t>(f.value[FK_TRAP]);
            o.pos = f.pos[FK_TRAP], o.type = 2;
            break;
        case 'j':
            o.mode = ImmQ, o.reg = static_cast<uint8_t>(f.value[FK_QUICK]);
            o.pos = f.pos[FK_QUICK], o.type = 3;
            break;
        default: std::abort();
        }
        // merge_handlers varies a destination over a three-bit field only, so a value in second
        // place must not offer a position.
        if (!first) o.pos = -1;
    } else if (c == 's' || c == 'd') {
        int mk = c == 's' ? FK_SMODE : FK_DMODE, rk = c == 's' ? FK_SREG : FK_DREG;
        o.mode = mode_from_mr(static_cast<int>(f.value[mk]), static_cast<int>(f.value[rk]));
        // Mode 7 with register 5-7 encodes nothing.
        if (o.mode == BadMode) return false;
        o.reg = static_cast<uint8_t>(f.value[rk]);
        o.pos = f.pos[rk];
        // Set once the brackets name the accepted mode outright, which lifts the general limit on
        // d operands below.
        bool accepting = false;
        if (*p == '[') {
            ++p;
            bool reject = *p == '!';
            if (reject) ++p;
            bool listed = false;
            const char* q = p;
            while (*q && *q != ']') ++q;
            // The dash is needed to tell this form from a list, since "Areg,Dreg" is nine
            // characters long too.
            if (q - p == 9 && p[4] == '-') {
                // "Xxxx-Yyyy": requires the first mode and becomes the second.
                if (o.mode != mode_from_name(p)) return false;
                // Only the mode changes; reg and pos still come from the opcode. SBCD's
                // "d[Areg-Apdi]" thus takes the encodings with mode field 1 and records them as
                // Apdi.
                o.mode = mode_from_name(p + 5);
                p = q + 1;
                accepting = true;
            } else {
                // Runs through the whole list even after a match, because p has to end up behind
                // the closing bracket.
                for (;;) {
                    if (mode_from_name(p) == o.mode) listed = true;
                    p += 4;
                    if (*p == ',') { ++p; continue; }
                    if (*p == ']') { ++p; break; }
                    std::abort();
                }
                // With '!' the list names the modes to refuse, without it the only ones to accept.
                if (reject ? listed : !listed) return false;
                accepting = !reject;
            }
        }
        // A d operand refuses PC-relative and immediate modes even when its list does not name
        // them. This keeps OR.z off 0x003C (size 0, mode 7, register 4), which belongs to ORSR.B.
        // The bit instructions write their second operand with s, so for them only the list
        // decides.
        if (c == 'd' && !accepting && (o.mode == PC16 || o.mode == PC8r || o.mode == Immd))
            return false;
    } else {
        std::abort();
    }
    // From absw to Immd the register bits are part of the mode, so they must not count as a
    // variable register number. The range test relies on Dreg to Ad8r being consecutive in the
    // enum.
    bool keeps_pos = (o.mode >= Dreg && o.mode <= Ad8r) || (first && o.mode == ImmQ);
    if (!keeps_pos) o.pos = -1;
    return true;
}

// Fills the table entries of each legal opcode that one row describes. Everything that is the same
// for all variants is worked out before the main loop.
void expand_row(const InstructionPattern& row) {
    const uint32_t n = row.variable_count;
    // Maps the k-th variable bit, counted from the top, to its opcode bit; there are exactly n of
    // them because row() marks each other bit as fixed.
    int var_bit[16];
    for (int b = 15, k = 0; b >= 0; --b)
        if (!(row.fixed_mask >> b & 1)) var_bit[k++] = b;
    bool has[FK_COUNT] = {};
    for (uint32_t k = 0; k < n; ++k) has[row.field_kinds[k]] = true;

    // The variant number v holds the variable bits from the top down. Runs of
    // them that are adjacent in the opcode, and runs of one field kind, are
    // moved as whole bit groups; widths and positions are the same in every
    // variant, so they are set once.
    struct Run {
        uint32_t v_shift, width, mask, to;  // to: opcode bit or field kind
    };
    // For "0101 jjj0 zzdd dDDD" the variable bits form two op_runs, three bits going to bit 9 and
    // eight going to bit 0, but four field_runs: j, z, d and D.
    Run op_runs[16], field_runs[16];
    int op_run_count = 0, field_run_count = 0;
    // The starting state copied for each variant: values of 0, with the widths and positions
    // filled in below.
    Fields empty{};
    for (int k = 0; k < FK_COUNT; ++k) empty.pos[k] = -1;
    // b ends on the last bit of a run, so the next run starts at b + 1. As v holds the topmost
    // variable bit highest, a run ending at b lies n - 1 - b bits up in v.
    for (uint32_t a = 0, b; a < n; a = b + 1) {
        for (b = a; b + 1 < n && var_bit[b + 1] == var_bit[b] - 1; ++b) {}
        op_runs[op_run_count++] = {n - 1 - b, b - a + 1, (1u << (b - a + 1)) - 1,
                                   static_cast<uint32_t>(var_bit[b])};
    }
    for (uint32_t a = 0, b; a < n; a = b + 1) {
        const uint8_t kind = row.field_kinds[a];
        for (b = a; b + 1 < n && row.field_kinds[b + 1] == kind; ++b) {}
        field_runs[field_run_count++] = {n - 1 - b, b - a + 1, (1u << (b - a + 1)) - 1, kind};
        empty.count[kind] += static_cast<int>(b - a + 1);
        empty.pos[kind] = var_bit[b];  // bits come from the top, so the last is the lowest
    }

    // Mnemonic: up to the first white space, size suffix removed, f replaced
    // by the direction letter; then the size letter and the operands. The
    // text is the same for every variant, so it is read once.
    const char* name_end = row.text;
    while (*name_end && *name_end != ' ' && *name_end != '.') ++name_end;
    // The name is assembled in a 16-byte buffer below, so it may have at most 15 characters.
    if (name_end - row.text >= 16) std::abort();
    const char* operands = name_end;
    // Size codes are 0 for none, 1 for byte, 2 for word and 3 for long.
    uint32_t fixed_size = 0;
    bool size_from_field = false;
    if (*operands == '.') {
        ++operands;
        switch (*operands++) {
        case 'B': fixed_size = 1; break;
        case 'W': fixed_size = 2; break;
        case 'L': fixed_size = 3; break;
        case 'z': size_from_field = true; break;
        default: std::abort();
        }
    }
    while (*operands == ' ') ++operands;

    // An s or d operand depends only on its mode and register fields (and
    // the row's text), so each of its 64 forms is parsed once per row.
    struct ParsedOperand {
        // Doubles as the cache key: null, or a different position in the text, means that this
        // form is not parsed yet.
        const char* start = nullptr;
        const char* end = nullptr;
        // A refusal is remembered as well, so illegal forms are not parsed again either.
        bool ok = false;
        Operand o;
    };
    ParsedOperand parsed[2][64];
    // Stands in for parse_operand and advances p in the same way. Slot 0 is the first operand and
    // slot 1 the second, each with its own 64 forms.
    auto operand = [&](int slot, const char*& p, const Fields& f, bool first, Operand& o) {
        const int mk = *p == 's' ? FK_SMODE : FK_DMODE, rk = *p == 's' ? FK_SREG : FK_DREG;
        // Other operands depend on fields outside the cache index, and the width check keeps that
        // index below 64; both cases are parsed directly.
        if ((*p != 's' && *p != 'd') || f.count[mk] != 3 || f.count[rk] != 3)
            return parse_operand(p, f, first, o);
        ParsedOperand& m = parsed[slot][f.value[mk] << 3 | f.value[rk]];
        if (m.start != p) {
            m.start = p;
            m.end = p;
            m.o = Operand{};
            m.ok = parse_operand(m.end, f, first, m.o);
        }
        p = m.end;
        o = m.o;
        return m.ok;
    };

    // One id for each direction, with UINT32_MAX for not looked up yet. Rows without an f use
    // entry 0.
    uint32_t row_ids[2] = {UINT32_MAX, UINT32_MAX};
    // A row with no variable bits, such as NOP, still gets its one pass.
    for (uint32_t v = 0; v < (1u << n); ++v) {
        // In the ADD.z #j row, v = 0x143 holds j = 1, size 1, mode 0 and register 3. Its top three
        // bits go to bit 9 and its low eight to bit 0, giving 0x5000 | 0x200 | 0x43 = 0x5243, a
        // word-sized add of 1 to D3.
        uint32_t opcode = row.bits;
        Fields f = empty;
        for (int r = 0; r < op_run_count; ++r)
            opcode |= (v >> op_runs[r].v_shift & op_runs[r].mask) << op_runs[r].to;
        for (int r = 0; r < field_run_count; ++r) {
            const Run& run = field_runs[r];
            f.value[run.to] = f.value[run.to] << run.width | (v >> run.v_shift & run.mask);
        }
        // A quick field of 0 encodes the value 8. Only the recorded value changes; the opcode
        // keeps its zero bits.
        if (has[FK_QUICK] && f.value[FK_QUICK] == 0) f.value[FK_QUICK] = 8;
        // Size bits 11 are no size: those opcodes are illegal or belong to other rows, as 0x44C0
        // does to MV2SR.B.
        if (has[FK_SIZE] && f.value[FK_SIZE] == 3) continue;
        // Condition 1 is the encoding of BSR (0x61xx), which has its own rows.
        if (has[FK_BCOND] && f.value[FK_BCOND] == 1) continue;
        // A branch byte of 0 selects the word form, which is a separate row; without this skip
        // both would claim the opcode.
        if (has[FK_DISP8] && f.value[FK_DISP8] == 0) continue;
        // The operand text "#i" reads only FK_IMM8, so the branch byte has to be copied there
        // before the operands are parsed.
        if (has[FK_DISP8]) f.value[FK_IMM8] = f.value[FK_DISP8], f.pos[FK_IMM8] = f.pos[FK_DISP8];
        if (has[FK_BCOND]) f.value[FK_COND] = f.value[FK_BCOND];

        uint32_t size = fixed_size;
        // Field values 0, 1 and 2 become the codes 1, 2 and 3 used for fixed sizes.
        if (size_from_field) size = f.value[FK_SIZE] + 1;
        // The name depends only on the direction bit: look it up once each.
        uint32_t& id = row_ids[f.value[FK_DIR] & 1];
        if (id == UINT32_MAX) {
            char name[16];
            size_t len = 0;
            for (const char* c = row.text; c != name_end; ++c) {
                char ch = *c;
                if (ch == 'f') {
                    // The direction letter is L for 1 and R for 0, so "ASf" yields ASL or ASR.
                    if (f.value[FK_DIR] > 1) std::abort();
                    ch = f.value[FK_DIR] ? 'L' : 'R';
                }
                name[len++] = ch;
            }
            id = mnemonic_id(name, len);
        }
        // Parsing moves t, so each variant starts again from the shared beginning.
        const char* t = operands;

        // A lone operand lands in src even if the row writes it with d, as in NEG and CLR. Unused
        // operands keep NoMode.
        Operand src, dst;
        bool src_used = false, dst_used = false;
        if (*t) {
            if (!operand(0, t, f, true, src)) continue;
            // Address registers have no byte form, so 0x9008 (a byte SUB from A0) stays illegal.
            // SBCD's "Areg-Apdi" operands pass because their mode has already been changed.
            if (size == 1 && src.mode == Areg) continue;
            src_used = true;
            if (*t == ',') {
                ++t;
                if (!operand(1, t, f, false, dst)) continue;
                if (size == 1 && dst.mode == Areg) continue;
                dst_used = true;
            }
            // Text left over after two operands means a malformed row.
            if (*t) std::abort();
        }
        // The bit instructions carry no size in their text: they work on a long in a data register
        // and on a byte elsewhere.
        if (id == M_BTST || id == M_BCHG || id == M_BCLR || id == M_BSET)
            size = dst.mode == Dreg ? 3 : 1;

        InstructionDesc& e = instruction_table[opcode];
        // Two rows claiming one opcode are only reported; the later row then overwrites the entry.
        if (e.mnemonic != 0) std::fprintf(stderr, "Double match: %x: %s\n", opcode, row.text);
        e.mnemonic = id;
        e.size = size;
        e.source_mode = src.mode;
        e.source_reg = src.reg;
        e.source_pos = static_cast<int8_t>(src.pos);
        e.source_type = static_cast<uint8_t>(src.type) & 3;
        e.dest_mode = dst.mode;
        e.dest_reg = dst.reg;
        e.dest_pos = static_cast<int8_t>(dst.pos);
        e.source_used = src_used;
        e.dest_used = dst_used;
        e.cond = static_cast<uint8_t>(f.value[FK_COND]) & 15;
        e.privilege = static_cast<uint8_t>(row.privilege) & 3;
    }
}

}  // namespace

// Can be called again: the table is allocated once, and each call resets it and drops the links
// that merge_handlers made.
void read_patterns() {
    if (!instruction_table) instruction_table = new InstructionDesc[65536];
    for (int i = 0; i < 65536; ++i) {
        instruction_table[i] = InstructionDesc{};
        // -1 marks an entry that represents itself; merge_handlers replaces it with the
        // representative's opcode.
        instruction_table[i].link = -1;
        instruction_table[i].mnemonic = 0;
    }
    for (int r = 0; r < instruction_pattern_count; ++r) expand_row(instruction_patterns[r]);
}

// Links opcodes that differ only in the value of their source or destination field. Opcodes are
// visited upwards, so the lowest of a group becomes its representative and keeps link -1, and each
// link leads there in one step. For a word ADD of a quick value to a data register, 0x5040 stands
// for all 64 combinations, 0x5243 among them.
void merge_handlers() {
    // Number of values and unshifted mask for each source_type, in the order register, 8-bit
    // value, trap number, quick value.
    static const int field_values[4] = {8, 256, 16, 8};
    static const uint32_t field_masks[4] = {7, 0xFF, 0xF, 7};
    for (uint32_t rep = 0; rep < 65536; ++rep) {
        const InstructionDesc r = instruction_table[rep];
        // Already in an earlier opcode's group, or no instruction at all.
        if (r.link != -1 || r.mnemonic == 0) continue;
        // Without a variable field the loop runs once with an empty mask, so that side of the
        // opcode stays as it is.
        int src_n = r.source_pos < 0 ? 1 : field_values[r.source_type];
        uint32_t src_mask = r.source_pos < 0 ? 0 : field_masks[r.source_type] << r.source_pos;
        int dst_n = r.dest_pos < 0 ? 1 : 8;
        uint32_t dst_mask = r.dest_pos < 0 ? 0 : 7u << r.dest_pos;
        for (int sv = 0; sv < src_n; ++sv) {
            for (int dv = 0; dv < dst_n; ++dv) {
                // Clears both fields and then inserts the trial values. Other bits, such as a
                // branch's condition, stay those of rep, so different conditions are never merged.
                uint32_t cand = rep & ~(src_mask | dst_mask);
                if (r.source_pos >= 0) cand |= static_cast<uint32_t>(sv) << r.source_pos;
                if (r.dest_pos >= 0) cand |= static_cast<uint32_t>(dv) << r.dest_pos;
                // The representative must not link to itself.
                if (cand == rep) continue;
                InstructionDesc& c = instruction_table[cand];
                // Changing a field can lead to another instruction: from 0x6001, a byte branch,
                // the value 0 gives 0x6000, the word form, whose size differs. Illegal opcodes
                // drop out here too, as their mnemonic is 0.
                if (c.mnemonic != r.mnemonic || c.size != r.size ||
                    c.source_used != r.source_used || c.dest_used != r.dest_used)
                    continue;
                // The field must also mean the same in both opcodes, so its position, mode and
                // type have to agree; the register number or value is what may differ.
                if (r.source_used && (c.source_pos != r.source_pos ||
                                      c.source_mode != r.source_mode ||
                                      c.source_type != r.source_type))
                    continue;
                if (r.dest_used && (c.dest_pos != r.dest_pos || c.dest_mode != r.dest_mode))
                    continue;
                c.link = static_cast<int32_t>(rep);
            }
        }
    }
}
