#include <gtest/gtest.h>
#include <vector>

#include "hw_fixture.h"

using Registers = HwTest;

// Written value -> value read back, through the 68000 address space.
TEST_F(Registers, ReadBackOfWrittenBytes) {
    struct Case {
        uint32_t addr;
        uint8_t written;
        uint8_t read;
    } cases[] = {
        {0x600000, 0x00, 0x04},  // bit 2 forced
        {0x600000, 0xF3, 0xF7},
        {0x600001, 0xFF, 0xFE},  // 256 KB: bit 0 reads 0
        {0x600001, 0x00, 0x00},
        {0x600002, 0xA5, 0xA5},  // plain storage
        {0x60000E, 0x3C, 0x3C},
        {0x600012, 0x81, 0x81},
        {0x60001C, 0x42, 0x42},
        {0x60001D, 0x99, 0x99},
        {0x60001F, 0x17, 0x17},
        {0x600018, 0x03, 0x03},
        {0x60000D, 0x12, 0x40},  // link status: stored, reads 0x40 with no byte waiting
        {0x60001A, 0xFF, 0x02},  // ON key up; only bit 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.addr);
        mem_write8(c.addr, c.written);
        EXPECT_EQ(mem_read8(c.addr), c.read);
    }
    on_key_down = 1;
    EXPECT_EQ(mem_read8(0x60001A), 0x00);
}

TEST(RegistersSmallRam, MemorySizeBitReadsOneWith128K) {
    init_machine(128);
    mem_write8(0x600001, 0x00);
    EXPECT_EQ(mem_read8(0x600001), 0x01);
    mem_write8(0x600001, 0xFE);
    EXPECT_EQ(mem_read8(0x600001), 0xFF);
}

TEST_F(Registers, LinkControlBitOneRaisesLevelFour) {
    mem_write8(0x60000C, 0x00);
    EXPECT_EQ(pending_irq_level, -1);
    EXPECT_EQ(cpu_events, 0u);
    mem_write8(0x60000C, 0x02);
    EXPECT_EQ(pending_irq_level, 4);
    EXPECT_EQ(cpu_events, uint32_t(EV_IRQ_NEXT));
    EXPECT_EQ(mem_read8(0x60000C), 0x02);
    mem_write8(0x60000C, 0x00);  // clears the request, raises nothing new
    EXPECT_EQ(io_ports[0x0C], 0x00);
}

TEST_F(Registers, LinkDataIsNotStored) {
    mem_write8(0x60000F, 0xAB);
    EXPECT_EQ(io_ports[0x0F], 0x00);
    EXPECT_EQ(mem_read8(0x60000F), 0x00);  // no link byte ever received
}

TEST_F(Registers, TimerWriteSetsOnlyTheReload) {
    io_ports[0x17] = 0x40;
    mem_write8(0x600017, 0xB2);
    EXPECT_EQ(timer_reload, 0xB2);
    EXPECT_EQ(mem_read8(0x600017), 0x40);
    hw_tick();
    EXPECT_EQ(mem_read8(0x600017), 0x41);  // counts on from where it was
}

// LCD start = RAM + 8 * (reg 0x10 << 8 | reg 0x11), wrapped within RAM; a
// start whose image would run off the end of RAM is refused.
TEST_F(Registers, LcdStart) {
    struct Case {
        uint8_t hi, lo;
        long offset;  // -1: refused, the previous start stays
    } cases[] = {
        {0x08, 0x88, 0x4440},
        {0x00, 0x00, 0x0000},
        {0x7E, 0x20, 0x3F100},  // 3840 bytes end exactly at the end of RAM
        {0x7E, 0x21, -1},       // one unit further would overrun
        {0x7F, 0xFF, -1},
        {0x88, 0x88, 0x4440},   // offset 0x44440 wraps like the RAM mirror
        {0xFF, 0xFF, -1},
    };
    const uint8_t* previous = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int(c.hi) << " " << int(c.lo));
        lcd_set_base(ram + 0x100);
        previous = lcd_base();
        io_ports[0x10] = c.hi;  // the second write recomputes from both
        mem_write8(0x600011, c.lo);
        if (c.offset < 0) {
            EXPECT_EQ(lcd_base(), previous);
        } else {
            EXPECT_EQ(lcd_base(), ram + c.offset);
        }
        EXPECT_EQ(mem_read8(0x600010), c.hi);
        EXPECT_EQ(mem_read8(0x600011), c.lo);
    }
    // A word write moves it through both halves.
    mem_write16(0x600010, 0x0888);
    EXPECT_EQ(lcd_base(), ram + 0x4440);
}

TEST(RegistersSmallRam, LcdStartWrapsWithin128K) {
    init_machine(128);
    mem_write16(0x600010, 0x4888);  // 0x24440 -> 0x4440
    EXPECT_EQ(lcd_base(), ram + 0x4440);
    mem_write16(0x600010, 0x3FFF);  // 0x1FFF8: would overrun 128 KB
    EXPECT_EQ(lcd_base(), ram + 0x4440);
}

// Row selection through 0x18/0x19 (0 = selected), pressed keys read as 0.
TEST_F(Registers, KeyboardColumns) {
    struct Case {
        const char* what;
        uint8_t r18, r19;
        std::vector<int> pressed;  // matrix positions
        uint8_t expect;
    } cases[] = {
        {"row 0, entry 0", 0x03, 0xFE, {0}, 0x7F},
        {"row 0, 2ND", 0x03, 0xFE, {7}, 0xFE},
        {"no row selected", 0xFF, 0xFF, {0, 7, 76}, 0xFF},
        {"bits 2-7 of 0x18 select nothing", 0x03, 0xFF, {0, 76}, 0xFF},
        {"key of an unselected row", 0x03, 0xFE, {8}, 0xFF},
        {"row 9 (ENTER1 at bit 1)", 0x01, 0xFF, {76}, 0xFD},
        {"row 8 through bit 0 of 0x18", 0x02, 0xFF, {69}, 0xFE},
        {"rows 1 and 2 ORed", 0x03, 0xF9, {10, 17}, 0xDF},
        {"rows 1 and 2, two columns", 0x03, 0xF9, {8, 16}, 0x3F},
        {"all rows selected", 0x00, 0x00, {5, 61}, 0xFA},
        {"ON is in no row", 0x00, 0x00, {78}, 0xFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        key_matrix_reset();
        for (int p : c.pressed) key_matrix[p] = 1;
        mem_write8(0x600018, c.r18);
        mem_write8(0x600019, c.r19);
        EXPECT_EQ(mem_read8(0x60001B), c.expect);
        EXPECT_EQ(kbd_read_columns(), c.expect);
    }
}

TEST_F(Registers, LongAccessAt1EReachesTheSpareBytes) {
    mem_write32(0x60001E, 0xCAFEBABE);
    EXPECT_EQ(io_ports[0x1E], 0xCA);
    EXPECT_EQ(io_ports[0x1F], 0xFE);
    EXPECT_EQ(io_ports[0x20], 0xBA);
    EXPECT_EQ(io_ports[0x21], 0xBE);
    EXPECT_EQ(mem_read32(0x60001E), 0xCAFEBABEu);
    EXPECT_EQ(mem_read32(0xFFFFFE), 0xCAFEBABEu);
    EXPECT_EQ(mem_read16(0x600000), 0x0400);  // spares do not wrap to 0x00
}
