#include <gtest/gtest.h>

#include <cstring>

#include "hw_fixture.h"
#include "link/transfer.h"

using MemoryMap = HwTest;

// Addresses that must read the same host byte, whatever mirror they use.
TEST_F(MemoryMap, MirrorsReadTheSameByte) {
    struct Case {
        uint32_t addr;
        uint32_t same_as;
    } cases[] = {
        {0x01000010, 0x000010},  // top 8 address bits ignored
        {0x040000, 0x000000},    // 256 KB RAM repeats
        {0x1FFFFF, 0x03FFFF},    // last byte of bank 0 is the last RAM byte
        {0x300000, 0x200000},    // 1 MB ROM seen twice in bank 1
        {0x400000, 0x200000},    // ... and again in bank 2
        {0x500000, 0x200000},
        {0x5ABCDE, 0x2ABCDE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.addr);
        // The pointers are compared as well as the bytes because both fill patterns repeat every
        // 256 bytes: a mapping wrong by 0x100 would still read the same value.
        EXPECT_EQ(mem_host_ptr(c.addr), mem_host_ptr(c.same_as));
        EXPECT_EQ(mem_read8(c.addr), mem_read8(c.same_as));
    }
    // Anchors the comparisons above, which would also hold if both addresses were wrong in the
    // same way. RAM byte 0x10 is 16 * 7 + 3 = 0x73.
    EXPECT_EQ(mem_read8(0x000010), ram_pattern(0x10));
    EXPECT_EQ(mem_read8(0x200000), rom_pattern(0));
}

TEST_F(MemoryMap, EveryRegisterMirrorReachesTheRegisterFile) {
    io_ports[0x05] = 0x5A;
    // The low five address bits choose the register: 0xE5 & 0x1F = 0x05.
    for (uint32_t addr : {0x600005u, 0x6000E5u, 0x7FFFE5u, 0xFFFFE5u, 0xFF6000E5u}) {
        SCOPED_TRACE(addr);
        EXPECT_EQ(mem_read8(addr), 0x5A);
    }
    mem_write8(0xABCDE6, 0x77);
    EXPECT_EQ(io_ports[0x06], 0x77);
    mem_write16(0x600008, 0x1234);
    EXPECT_EQ(io_ports[0x08], 0x12);
    EXPECT_EQ(io_ports[0x09], 0x34);
    EXPECT_EQ(mem_read32(0x600008), 0x1234u << 16 | io_ports[0x0A] << 8 | io_ports[0x0B]);
}

TEST_F(MemoryMap, WordsAndLongsAreBigEndianAndBankedPerByte) {
    struct Case {
        uint32_t addr;
        uint8_t expect[4];
    } cases[] = {
        {0x000100, {ram_pattern(0x100), ram_pattern(0x101), ram_pattern(0x102), ram_pattern(0x103)}},
        // last RAM word then the RAM mirror's first
        {0x03FFFE, {ram_pattern(0x3FFFE), ram_pattern(0x3FFFF), ram_pattern(0), ram_pattern(1)}},
        // RAM then ROM
        {0x1FFFFE, {ram_pattern(0x3FFFE), ram_pattern(0x3FFFF), rom_pattern(0), rom_pattern(1)}},
        // ROM then the raw register bytes 0 and 1 (no forced bits)
        {0x5FFFFE, {rom_pattern(0xFFFFE), rom_pattern(0xFFFFF), 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.addr);
        // The first byte is widened to unsigned before its shift, since 0x80 or more shifted by 24
        // does not fit a signed int.
        uint32_t want = uint32_t(c.expect[0]) << 24 | c.expect[1] << 16 | c.expect[2] << 8 | c.expect[3];
        EXPECT_EQ(mem_read32(c.addr), want);
        EXPECT_EQ(mem_read16(c.addr), want >> 16);
        // (a word access of its own at 0x600000 is a register access)
        if (c.addr + 2 < 0x600000) {
            EXPECT_EQ(mem_read16(c.addr + 2), want & 0xFFFF);
        }
    }
    // These longs cross mirrors and banks but start at even addresses, so none may raise an
    // address error.
    EXPECT_EQ(cpu_events, 0u);

    mem_write32(0x1FFFFE, 0xA1B2C3D4);
    EXPECT_EQ(ram[0x3FFFE], 0xA1);
    EXPECT_EQ(ram[0x3FFFF], 0xB2);
    EXPECT_EQ(rom[0], 0xC3);  // the ROM is not write-protected
    EXPECT_EQ(rom[1], 0xD4);
}

TEST_F(MemoryMap, LongWriteAt5FFFFEStoresRawRegisterBytesWithoutSideEffects) {
    const uint8_t* lcd_before = lcd_base();
    io_ports[0x0C] = 0;
    // The long splits after two bytes: 0x11 and 0x22 end the ROM, 0x02 and 0x00 go to registers 0
    // and 1.
    mem_write32(0x5FFFFE, 0x11220200);
    EXPECT_EQ(rom[0xFFFFE], 0x11);
    EXPECT_EQ(rom[0xFFFFF], 0x22);
    EXPECT_EQ(io_ports[0x00], 0x02);
    EXPECT_EQ(io_ports[0x01], 0x00);
    EXPECT_EQ(pending_irq_level, -1);
    EXPECT_EQ(lcd_base(), lcd_before);
}

TEST_F(MemoryMap, OddWordAndLongAccessesRaiseAddressErrorAndDoNothing) {
    struct Case {
        const char* what;
        uint32_t addr;
        int kind;  // 0 read16, 1 read32, 2 write16, 3 write32
    } cases[] = {
        {"read16 RAM", 0x000001, 0}, {"read32 ROM", 0x200003, 1},
        {"write16 RAM", 0x000101, 2}, {"write32 registers", 0x600003, 3},
        {"read16 registers", 0x60000F, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, so that every access has to raise the event itself.
        cpu_events = 0;
        // 36 bytes take in the spares behind the 32 registers, which a long access can reach.
        uint8_t ram_before[8], io_before[36];
        std::memcpy(ram_before, ram + 0x100, 8);
        std::memcpy(io_before, io_ports, 36);
        switch (c.kind) {
        // RAM byte 1 holds 0x0A, so a result of 0 cannot be the stored data.
        case 0: EXPECT_EQ(mem_read16(c.addr), 0); break;
        case 1: EXPECT_EQ(mem_read32(c.addr), 0u); break;
        case 2: mem_write16(c.addr, 0xFFFF); break;
        case 3: mem_write32(c.addr, 0xFFFFFFFF); break;
        }
        EXPECT_EQ(cpu_events, uint32_t(EV_ADDRESS_ERROR));
        EXPECT_EQ(std::memcmp(ram_before, ram + 0x100, 8), 0);
        EXPECT_EQ(std::memcmp(io_before, io_ports, 36), 0);
    }
}

TEST_F(MemoryMap, HostPointerAndWindowPerBank) {
    struct Case {
        uint32_t addr;
        const uint8_t* ptr;
        const uint8_t* start;
        size_t size;
    } cases[] = {
        {0x000123, ram + 0x123, ram, 256 * 1024},
        {0x040010, ram + 0x10, ram, 256 * 1024},
        {0x2FFFFE, rom + 0xFFFFE, rom, 1 << 20},
        {0x512345, rom + 0x12345, rom, 1 << 20},
        {0x600005, io_ports + 5, io_ports, 32},  // raw bytes, no register test
        {0x7FFFFF, io_ports + 31, io_ports, 32},
        {0x800000, ram, ram, 1},  // banks 4-7 are RAM offset 0 alone
        {0xFFFFFE, ram, ram, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.addr);
        EXPECT_EQ(mem_host_ptr(c.addr), c.ptr);
        HostWindow w = mem_host_window(c.addr);
        EXPECT_EQ(w.ptr, c.ptr);
        EXPECT_EQ(w.start, c.start);
        EXPECT_EQ(w.end, c.start + c.size);
        // The end is exclusive: 0x7FFFFF gives io_ports + 31 with the end at io_ports + 32,
        // leaving one byte.
        EXPECT_TRUE(w.ptr >= w.start && w.ptr < w.end);
    }
}

// The map as a debugger sees it: the byte a read returns and the host byte
// behind it, the same for every mirror, and how far the host bytes run on
// from there; registers have no host byte.
TEST_F(MemoryMap, PeekAndHostBytesFollowTheMap) {
    constexpr uint32_t RAM = 256 * 1024, ROM = 1 << 20;
    io_ports[0x05] = 0x5A;
    struct Case {
        uint32_t addr;
        const uint8_t* host;  // null: a register
        uint8_t value;
        uint32_t run;
    } cases[] = {
        {0x000010, ram + 0x10, ram_pattern(0x10), RAM - 0x10},
        {0x01040010, ram + 0x10, ram_pattern(0x10), RAM - 0x10},  // a RAM mirror, the top 8 bits ignored
        {0x1FFFFF, ram + RAM - 1, ram_pattern(RAM - 1), 1},     // the end of bank 0's last RAM copy
        {0x200000, rom, rom_pattern(0), ROM},
        {0x5ABCDE, rom + 0xABCDE, rom_pattern(0xABCDE), ROM - 0xABCDE},  // the ROM's last copy
        {0x5FFFFF, rom + ROM - 1, rom_pattern(ROM - 1), 1},
        {0x600000, nullptr, 0x04, 0},  // the control register reads bit 2 as 1
        {0x7FFFE5, nullptr, 0x5A, 0},
        {0xFFFFE5, nullptr, 0x5A, 0},  // banks 4-7 are registers too for data
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.addr);
        EXPECT_EQ(mem_host_byte(c.addr), c.host);
        EXPECT_EQ(mem_peek8(c.addr), c.value);
        EXPECT_EQ(mem_peek8(c.addr), mem_read8(c.addr));
        EXPECT_EQ(mem_host_run(c.addr), c.run);
    }
}

// Peeking changes nothing and tells no one: the link's data register shows
// its byte without taking the next one from the link, and the watch hook
// hears of the processor's reads only.
TEST_F(MemoryMap, PeekHasNoSideEffects) {
    static int watched;
    mem_watch_hook = [](uint32_t, uint32_t, bool) { watched++; };
    watched = 0;
    static const uint8_t var[4] = {1, 2, 3, 4};
    ASSERT_EQ(transfer_send_var(var, "x", 0x0C, sizeof var), 0);
    const int pos = transfer.read_pos;
    for (uint32_t a = 0x600000; a < 0x600020; a++) mem_peek8(a);
    EXPECT_EQ(mem_peek8(0x60000D), 0x60) << "a byte is waiting";
    mem_peek8(0x000010);
    mem_peek8(0x200000);
    EXPECT_EQ(transfer.read_pos, pos);
    EXPECT_EQ(pending_irq_level, -1);
    EXPECT_EQ(watched, 0);
    mem_read8(0x60000F);
    EXPECT_EQ(transfer.read_pos, pos + 1) << "a read takes the byte";
    EXPECT_EQ(watched, 1);
    mem_watch_hook = nullptr;
}

TEST(MemoryInit, SizesAndRefusals) {
    // A return of 0 means the RAM size was refused, 1 that the memory was set up.
    EXPECT_EQ(mem_init(64, 1u << 20), 0);
    EXPECT_EQ(mem_init(512, 1u << 20), 0);
    ASSERT_EQ(mem_init(128, 2u << 20), 1);
    EXPECT_EQ(ram_size, 128u * 1024);
    EXPECT_EQ(rom_size, 2u << 20);
    for (int i = 0; i < 32; i++) EXPECT_EQ(io_ports[i], 0) << i;
    // 128 KB repeats every 0x20000; a 2 MB ROM fills bank 1 without a mirror.
    EXPECT_EQ(mem_host_ptr(0x020005), ram + 5);
    EXPECT_EQ(mem_host_ptr(0x3FFFFF), rom + 0x1FFFFF);
    // Bank 2 starts again at the first ROM byte.
    EXPECT_EQ(mem_host_ptr(0x400000), rom);
}
