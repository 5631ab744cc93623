// Results and condition codes where this core defines what the chip leaves
// undefined or does differently (the recorded cases mask these): BCD N and
// V, division overflow and a zero divisor, CHK's untouched Z/V/C, ASR past
// the operand width, and the X-dependent Z rule of the extended forms.
#include <ostream>

#include "core_fixture.h"

namespace {

struct FlagCase {
    const char* name;
    uint16_t words[2];
    uint32_t d0, d1;
    uint8_t ccr;        // X N Z V C before
    uint32_t d0_after;
    uint8_t ccr_after;  // X N Z V C after
};

std::ostream& operator<<(std::ostream& o, const FlagCase& c) { return o << c.name; }

class FlagRules : public CoreTest, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(FlagRules, GiveThisResult) {
    const FlagCase& c = GetParam();
    supervisor(static_cast<uint16_t>(0x2700 | c.ccr));
    cpu.d[0] = c.d0;
    cpu.d[1] = c.d1;
    code({c.words[0], c.words[1]});
    cpu_step();
    make_sr();
    EXPECT_EQ(cpu.d[0], c.d0_after);
    EXPECT_EQ(cpu.sr & 0x1F, c.ccr_after) << "ccr " << std::hex << (cpu.sr & 0x1F);
}

constexpr uint8_t X = 0x10, N = 0x08, Z = 0x04, V = 0x02, C = 0x01;

INSTANTIATE_TEST_SUITE_P(
    Table, FlagRules,
    ::testing::Values(
        // ABCD D1,D0 / SBCD D1,D0 / NBCD D0
        FlagCase{"ABCD 99+01", {0xC101, 0}, 0x99, 0x01, Z, 0x00, X | Z | V | C},
        FlagCase{"ABCD 45+45 sets N", {0xC101, 0}, 0x45, 0x45, 0, 0x90, N},
        FlagCase{"ABCD 09+81 sets N and V", {0xC101, 0}, 0x09, 0x81, 0, 0x90, N | V},
        FlagCase{"ABCD non-decimal 0F+0F", {0xC101, 0}, 0x0F, 0x0F, 0, 0x24, 0},
        FlagCase{"SBCD 00-01", {0x8101, 0}, 0x00, 0x01, 0, 0x99, X | N | C},
        FlagCase{"SBCD 80-01 sets V", {0x8101, 0}, 0x80, 0x01, 0, 0x79, V},
        FlagCase{"NBCD 99 with X", {0x4800, 0}, 0x99, 0, X | Z | N | V, 0x00, X | Z | N | V | C},
        FlagCase{"NBCD 00 without X", {0x4800, 0}, 0x00, 0, Z, 0x00, Z},
        FlagCase{"NBCD 01 leaves N and V", {0x4800, 0}, 0x01, 0, Z, 0x99, X | C},
        // DIVU.W D1,D0 / DIVS.W D1,D0
        FlagCase{"DIVU overflow", {0x80C1, 0}, 0x00020000, 2, C | Z, 0x00020000, N | Z | V | C},
        FlagCase{"DIVU by zero", {0x80C1, 0}, 0x1234, 0, X | C, 0x1234, X | C},
        FlagCase{"DIVS overflow 32768", {0x81C1, 0}, 0x00010000, 2, 0, 0x00010000, N | V},
        FlagCase{"DIVS -32768", {0x81C1, 0}, 0xFFFF0000, 2, C | V, 0x00008000, N},
        FlagCase{"DIVS -7/2", {0x81C1, 0}, 0xFFFFFFF9, 2, 0, 0xFFFFFFFD, N},
        FlagCase{"DIVS min/-1", {0x81C1, 0}, 0x80000000, 0xFFFF, 0, 0x80000000, N | V},
        // CHK.W D1,D0: only N changes
        FlagCase{"CHK above", {0x4181, 0}, 11, 10, N | Z | V | C, 11, Z | V | C},
        FlagCase{"CHK negative", {0x4181, 0}, 0xFFFF, 10, Z, 0xFFFF, N | Z},
        FlagCase{"CHK inside", {0x4181, 0}, 10, 10, X | V, 10, X | V},
        // ASR.B D1,D0 past the width keeps shifting the sign out
        FlagCase{"ASR.B by 20, negative", {0xE220, 0}, 0x80, 20, 0, 0xFF, X | N | C},
        FlagCase{"ASR.B by 20, positive", {0xE220, 0}, 0x7F, 20, X | C, 0x00, Z},
        // ADDX.L D1,D0 / NEGX.B D0: Z only ever cleared
        FlagCase{"ADDX zero keeps Z", {0xD181, 0}, 0xFFFFFFFF, 1, Z, 0, X | Z | C},
        FlagCase{"ADDX non-zero clears Z", {0xD181, 0}, 1, 1, Z, 2, 0},
        FlagCase{"NEGX.B FF with X", {0x4000, 0}, 0xFF, 0, X, 0x00, X | C},
        FlagCase{"NEGX.B 00 without X", {0x4000, 0}, 0x00, 0, Z, 0x00, Z}));

// CHK out of range takes vector 6 with the next instruction stacked.
TEST_F(CoreTest, ChkTrapsThroughVector6) {
    cpu.d[0] = 11;
    code({0x41BC, 0x000A});  // CHK.W #10,D0
    cpu_step();
    EXPECT_EQ(get_pc(), vector_target(6));
    EXPECT_EQ(stacked_pc(), CODE + 4);
}

}  // namespace
