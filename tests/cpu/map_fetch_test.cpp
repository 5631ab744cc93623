// Instruction fetch on the calculator's own memory map: running off the end
// of RAM, of the ROM and of the register bytes continues at the address the
// map repeats, and an instruction that straddles the end of a buffer takes
// its tail from there.
#include <gtest/gtest.h>

#include <ostream>

#include "cpu/cpu.h"
#include "hw/machine.h"
#include "hw/memory.h"

namespace {

constexpr uint16_t NOP = 0x4E71;
constexpr uint16_t MOVEQ_5_D0 = 0x7005;

void put16(uint32_t a, uint16_t v) {
    *mem_host_ptr(a) = static_cast<uint8_t>(v >> 8);
    *mem_host_ptr(a + 1) = static_cast<uint8_t>(v);
}

struct MapCase {
    const char* name;
    int ram_kb;
    uint32_t rom_bytes;
    uint32_t start;       // NOPs from here to the end of the buffer
    uint32_t buffer_end;  // 68000 address just past the buffer
    uint32_t wraps_to;    // where the map puts the next byte
};

std::ostream& operator<<(std::ostream& o, const MapCase& c) { return o << c.name; }

class MapFetch : public ::testing::TestWithParam<MapCase> {
protected:
    void SetUp() override {
        const MapCase& c = GetParam();
        ASSERT_EQ(mem_init(c.ram_kb, c.rom_bytes), 1);
        machine_reset();
        cpu_init();
        cpu.s = 1;
        cpu.mask = 7;
        cpu.a[7] = 0x8000;
    }
};

TEST_P(MapFetch, RunningOffTheEndContinuesWhereTheMapRepeats) {
    const MapCase& c = GetParam();
    int nops = 0;
    for (uint32_t a = c.start; a < c.buffer_end; a += 2, ++nops) put16(a, NOP);
    put16(c.wraps_to, MOVEQ_5_D0);
    set_pc(c.start);
    for (int i = 0; i <= nops; ++i) cpu_step();
    EXPECT_EQ(cpu.d[0], 5u);
    EXPECT_EQ(get_pc(), c.buffer_end + 2);
}

TEST_P(MapFetch, InstructionStraddlingTheEndTakesItsTailFromTheRepeat) {
    const MapCase& c = GetParam();
    // MOVE.L #$1234xxxx,D1 with its low immediate word past the end.
    put16(c.buffer_end - 4, 0x223C);
    put16(c.buffer_end - 2, 0x1234);
    put16(c.wraps_to, 0x5678);
    put16(c.wraps_to + 2, MOVEQ_5_D0);
    set_pc(c.buffer_end - 4);
    cpu_step();
    EXPECT_EQ(cpu.d[1], 0x12345678u);
    EXPECT_EQ(get_pc(), c.buffer_end + 2);
    cpu_step();
    EXPECT_EQ(cpu.d[0], 5u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MapFetch,
    ::testing::Values(MapCase{"RAM end, 256 KB mirror", 256, 1u << 20, 0x03FFE0, 0x040000, 0},
                      MapCase{"RAM end, 128 KB mirror", 128, 1u << 20, 0x01FFE0, 0x020000, 0},
                      MapCase{"1 MB ROM end", 256, 1u << 20, 0x2FFFF0, 0x300000, 0x300000},
                      MapCase{"2 MB ROM, bank 1 into bank 2", 256, 2u << 20, 0x3FFFF0,
                              0x400000, 0x400000},
                      MapCase{"2 MB ROM end into the registers", 256, 2u << 20, 0x5FFFF0,
                              0x600000, 0x600000},
                      MapCase{"register bytes repeat", 256, 1u << 20, 0x600010, 0x600020,
                              0x600020}));

}  // namespace
