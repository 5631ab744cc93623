// Which data accesses an instruction makes: write-only instructions never
// read their destination (it may be a hardware register with read side
// effects), read-modify-write instructions read and write once.
#include <gtest/gtest.h>

#include <ostream>

#include "banked_map.h"
#include "cpu/cpu.h"
#include "hw/memory.h"

namespace {

struct AccessCase {
    const char* name;
    uint16_t opcode;
    int reads, writes;
};

std::ostream& operator<<(std::ostream& o, const AccessCase& c) { return o << c.name; }

class Accesses : public ::testing::TestWithParam<AccessCase> {};

TEST_P(Accesses, AreExactlyThese) {
    const AccessCase& c = GetParam();
    banked_cpu_reset();
    cpu.a[0] = 0x600010;  // a hardware register
    *mem_host_ptr(0x1000) = static_cast<uint8_t>(c.opcode >> 8);
    *mem_host_ptr(0x1001) = static_cast<uint8_t>(c.opcode);
    set_pc(0x1000);
    cpu_step();
    EXPECT_EQ(map_reads, c.reads) << c.name;
    EXPECT_EQ(map_writes, c.writes) << c.name;
    EXPECT_EQ(get_pc(), 0x1002u) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Accesses,
    ::testing::Values(AccessCase{"CLR.W (A0)", 0x4250, 0, 1},
                      AccessCase{"CLR.B (A0)", 0x4210, 0, 1},
                      AccessCase{"ST (A0)", 0x50D0, 0, 1},
                      AccessCase{"SF (A0)", 0x51D0, 0, 1},
                      AccessCase{"MOVE.W D0,(A0)", 0x3080, 0, 1},
                      AccessCase{"MOVE SR,(A0)", 0x40D0, 0, 1},
                      AccessCase{"ADD.W D0,(A0)", 0xD150, 1, 1},
                      AccessCase{"NOT.B (A0)", 0x4610, 1, 1},
                      AccessCase{"TST.W (A0)", 0x4A50, 1, 0},
                      AccessCase{"ASL.W (A0)", 0xE1D0, 1, 1}));

}  // namespace
