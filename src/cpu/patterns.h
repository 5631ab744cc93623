// The instruction set as a table of text patterns, and its expansion into a
// descriptor per opcode word. This file and patterns.cpp are also compiled
// into the build-time handler generator, so they depend on nothing but the
// C++ library.
#pragma once
#include <cstdint>

enum AddrMode : int {
    Dreg, Areg, Aind, Aipi, Apdi, Ad16, Ad8r, absw, absl, PC16, PC8r, Immd,
    Imm0, Imm1, Imm2, ImmQ, NoMode, BadMode
};

// Kind codes of the variable bits of a pattern.
enum FieldKind : uint8_t {
    FK_COND = 2,      // c: condition of Scc and DBcc
    FK_BCOND = 3,     // C: condition of Bcc
    FK_DIR = 4,       // f: shift direction, 0 right, 1 left
    FK_IMM8 = 5,      // i: MOVEQ byte
    FK_DISP8 = 6,     // I: branch byte
    FK_QUICK = 7,     // j: 3-bit quick value
    FK_TRAP = 8,      // J: trap number
    FK_SMODE = 9,     // s
    FK_SREG = 10,     // S
    FK_DMODE = 11,    // d
    FK_DREG = 12,     // D
    FK_REG_r = 13,    // r
    FK_REG_R = 14,    // R
    FK_SIZE = 15,     // z
    FK_COUNT = 16
};

struct InstructionPattern {
    uint32_t bits;
    uint32_t variable_count;
    uint8_t field_kinds[16];
    uint32_t fixed_mask;
    uint32_t privilege;
    const char* text;
};

struct Mnemonic {
    uint32_t id;
    const char* name;
};

enum MnemonicId : uint32_t {
    M_ILLEGAL = 0, M_OR = 1, M_AND = 2, M_EOR = 3, M_ORSR = 4, M_ANDSR = 5, M_EORSR = 6,
    M_SUB = 7, M_SUBA = 8, M_SUBX = 9, M_SBCD = 10, M_ADD = 11, M_ADDA = 12, M_ADDX = 13,
    M_ABCD = 14, M_NEG = 15, M_NEGX = 16, M_NBCD = 17, M_CLR = 18, M_NOT = 19, M_TST = 20,
    M_BTST = 21, M_BCHG = 22, M_BCLR = 23, M_BSET = 24, M_CMP = 25, M_CMPM = 26, M_CMPA = 27,
    M_MVPRM = 28, M_MVPMR = 29, M_MOVE = 30, M_MOVEA = 31, M_MVSR2 = 32, M_MV2SR = 33,
    M_SWAP = 34, M_EXG = 35, M_EXT = 36, M_MVMEL = 37, M_MVMLE = 38, M_TRAP = 39,
    M_MVR2USP = 40, M_MVUSP2R = 41, M_RESET = 42, M_NOP = 43, M_STOP = 44, M_RTE = 45,
    M_RTD = 46, M_LINK = 47, M_UNLK = 48, M_RTS = 49, M_TRAPV = 50, M_RTR = 51, M_JSR = 52,
    M_JMP = 53, M_BSR = 54, M_Bcc = 55, M_LEA = 56, M_PEA = 57, M_DBcc = 58, M_Scc = 59,
    M_DIVU = 60, M_DIVS = 61, M_MULU = 62, M_MULS = 63, M_ASR = 64, M_ASL = 65, M_LSR = 66,
    M_LSL = 67, M_ROL = 68, M_ROR = 69, M_ROXL = 70, M_ROXR = 71, M_ASRW = 72, M_ASLW = 73,
    M_LSRW = 74, M_LSLW = 75, M_ROLW = 76, M_RORW = 77, M_ROXLW = 78, M_ROXRW = 79,
    M_CHK = 80, M_MOVEC2 = 81, M_MOVE2C = 82, M_CAS = 83, M_DIVL = 84, M_MULL = 85
};

struct InstructionDesc {
    int32_t link;          // representative whose handler serves this opcode; -1 none
    uint32_t mnemonic;     // MnemonicId; 0 = illegal
    uint32_t size;         // 0 unsized, 1 byte, 2 word, 3 long
    uint32_t dest_mode;    // AddrMode
    uint32_t source_mode;  // AddrMode
    uint8_t dest_reg;
    uint8_t source_reg;
    int8_t dest_pos;       // lowest bit of the varying destination field; -1 not merged
    int8_t source_pos;
    uint8_t source_used : 1;
    uint8_t dest_used : 1;
    uint8_t source_type : 2;  // width of the source field: 0 three, 1 eight, 2 four, 3 three bits
    uint8_t cond : 4;
    uint8_t privilege : 2;
};

extern const InstructionPattern instruction_patterns[];
extern const int instruction_pattern_count;
extern const Mnemonic mnemonic_table[];
extern const int mnemonic_count;

// 65536 descriptors, allocated once by read_patterns and kept.
extern InstructionDesc* instruction_table;

AddrMode mode_from_mr(int mode, int reg);
AddrMode mode_from_name(const char* text);
const char* mnemonic_name(uint32_t id);

void read_patterns();
void merge_handlers();
