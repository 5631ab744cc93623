// machine_reset puts the whole machine back to its start-up value: a run
// after the reset repeats a run from start-up exactly, however much state
// the machine was left with in between.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "base/paths.h"
#include "hw/keyboard.h"
#include "hw/snapshot.h"
#include "hw_fixture.h"
#include "link/link.h"
#include "link/transfer.h"
#include "support/test_support.h"

namespace {

void rom16(uint32_t offset, uint16_t w) {
    rom[offset] = static_cast<uint8_t>(w >> 8);
    rom[offset + 1] = static_cast<uint8_t>(w);
}

// From the reset vectors: autovectors 1, 4, 5 and 6 set to handlers that
// count their level in D1, D4, D5 and D6, the mask opened, then a loop
// counting in D0.
void put_program() {
    std::memset(rom, 0, rom_size);
    const uint16_t code[] = {
        0x0000, 0x4000, 0x0020, 0x0008,       // SSP $4000, PC $200008
        0x21FC, 0x0020, 0x0100, 0x0064,       // MOVE.L #$200100,$64.W (level 1)
        0x21FC, 0x0020, 0x0110, 0x0070,       // MOVE.L #$200110,$70.W (level 4)
        0x21FC, 0x0020, 0x0120, 0x0074,       // MOVE.L #$200120,$74.W (level 5)
        0x21FC, 0x0020, 0x0130, 0x0078,       // MOVE.L #$200130,$78.W (level 6)
        0x46FC, 0x2000,                       // MOVE #$2000,SR
        0x5280,                               // loop: ADDQ.L #1,D0
        0x60FC,                               // BRA.S loop
    };
    for (uint32_t i = 0; i < std::size(code); i++) rom16(2 * i, code[i]);
    const int counters[] = {1, 4, 5, 6};
    for (uint32_t k = 0; k < 4; k++) {
        rom16(0x100 + 0x10 * k, static_cast<uint16_t>(0x5280 + counters[k]));  // ADDQ.L #1,Dn
        rom16(0x102 + 0x10 * k, 0x4E73);                                       // RTE
    }
}

struct Outcome {
    std::vector<uint8_t> ram, regs;
    uint32_t d[8], a[8], pc;
    uint64_t ticks;
    int tick_count;
    int32_t pending, counter;
    uint32_t events;
    uint8_t reload, on;
};

int no_input() { return 0; }
void no_lcd() {}
bool never() { return false; }

// Reset, boot from the ROM's vectors, and run a stretch of about 60 ticks.
Outcome run_from_reset() {
    machine_reset();
    hw_set_pacing(false);
    hard_reset();
    for (int i = 0; i < 40000; i++) cpu_step();
    Outcome o{};
    o.ram.assign(ram, ram + ram_size);
    o.regs.assign(io_ports, io_ports + 32);
    std::memcpy(o.d, cpu.d, sizeof o.d);
    std::memcpy(o.a, cpu.a, sizeof o.a);
    o.pc = get_pc();
    o.ticks = hw_tick_total;
    o.tick_count = tick_count;
    o.pending = pending_irq_level;
    o.counter = tick_counter;
    o.events = cpu_events;
    o.reload = timer_reload;
    o.on = on_key_down;
    return o;
}

class MachineReset : public HwTest {
protected:
    void SetUp() override {
        HwTest::SetUp();
        hw_frame_hooks = {no_input, no_lcd, never};
        cpu_init();
        put_program();
    }
};

bool stop_waiting() { return true; }

}  // namespace

TEST_F(MachineReset, RunAfterTheResetRepeatsTheRunFromStartUp) {
    const Outcome fresh = run_from_reset();
    // The run saw the timer and the periodic interrupt, and nothing else.
    ASSERT_GT(fresh.d[1], 0u);
    ASSERT_GT(fresh.d[5], 0u);
    ASSERT_EQ(fresh.d[4], 0u);
    ASSERT_EQ(fresh.d[6], 0u);

    // Everything a run can leave behind, and more: processor, counters,
    // interrupt state, registers and RAM, the ON key held, a link device
    // with a byte waiting and the link enabled, a transfer under way.
    // A relative path: the link device's path holds 63 characters at most,
    // and a build folder may lie deeper than that.
    enter_test_dir();
    write_file_text("ti", "\xA5");
    link_open("ti");
    ASSERT_EQ(link_poll(), 1);
    const uint8_t var[4] = {1, 2, 3, 4};
    ASSERT_EQ(transfer_send_var(var, "v", 0x0C, sizeof var), 0);
    link_enabled = 1;
    for (uint32_t& d : cpu.d) d = 0x1234;
    cpu.a[3] = 0x5678;
    cpu.vbr = 0x100;
    tick_count = 7;
    hw_tick_total = 12345;
    tick_counter = 100;
    tick_period = 50;
    pending_irq_level = 5;
    cpu_events = EV_STOPPED | EV_TRACE_NEXT;
    timer_reload = 0x80;
    on_key_down = 1;
    key_matrix[ON_KEY_POSITION] = 1;
    io_ports[0x0C] = 0x02;
    io_ports[0x17] = 0x33;
    std::memset(ram, 0x5A, ram_size);
    lcd_set_base(ram + 0x100);
    cpu_wait_hook = stop_waiting;

    const Outcome again = run_from_reset();
    EXPECT_TRUE(again.ram == fresh.ram);
    EXPECT_TRUE(again.regs == fresh.regs);
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(again.d[i], fresh.d[i]) << "D" << i;
        EXPECT_EQ(again.a[i], fresh.a[i]) << "A" << i;
    }
    EXPECT_EQ(again.pc, fresh.pc);
    EXPECT_EQ(again.ticks, fresh.ticks);
    EXPECT_EQ(again.tick_count, fresh.tick_count);
    EXPECT_EQ(again.pending, fresh.pending);
    EXPECT_EQ(again.counter, fresh.counter);
    EXPECT_EQ(again.events, fresh.events);
    EXPECT_EQ(again.reload, fresh.reload);
    EXPECT_EQ(again.on, fresh.on);
}

// What the run above cannot show: the LCD base and the wait hook back to
// "not yet set", the transfer idle, bank 0 back on RAM.
TEST_F(MachineReset, ClearsWhatARunDoesNotRead) {
    lcd_set_base(ram + 0x100);
    mem_map_bank0(rom, rom_size - 1);
    cpu_wait_hook = stop_waiting;
    const uint8_t var[4] = {1, 2, 3, 4};
    ASSERT_EQ(transfer_send_var(var, "v", 0x0C, sizeof var), 0);
    transfer_active = 1;
    machine_reset();
    EXPECT_EQ(lcd_base(), nullptr);
    EXPECT_EQ(cpu_wait_hook, nullptr);
    EXPECT_EQ(transfer_active, 0);
    EXPECT_EQ(transfer.queue_len, 0);
    EXPECT_EQ(transfer.state, STATE_IDLE);
    EXPECT_EQ(mem_banks[0].base, ram);
    EXPECT_EQ(mem_fast.base, ram);
    // The ROM image and the dispatch tables stay.
    EXPECT_EQ(rom[7], 0x08);
    EXPECT_NE(dispatch_table[0x4E71], nullptr);
}

// Boot names an image whose reset vectors could not start a calculator in
// one line, and boots it all the same; images whose stack lies in RAM and
// whose first instruction lies in RAM or the ROM's banks pass silently.
TEST(MachineBoot, NamesAnImageWhoseResetVectorsPointOutsideRomAndRam) {
    enter_test_dir();
    struct Case {
        const char* what;
        uint32_t size, ssp, pc;
        uint32_t marker_pc;  // 2 MB images: the start after the marker long; 0 for none
        bool random;         // the whole image random bytes
        bool plausible;
    };
    const Case cases[] = {
        {"stack at RAM's top, start in ROM", 1u << 20, 0x40000, 0x201000, 0, false, true},
        {"start in RAM", 1u << 20, 0x4000, 0x1000, 0, false, true},
        {"start in the ROM's second bank", 1u << 20, 0x4000, 0x5FFFFE, 0, false, true},
        {"upper byte of the vectors ignored", 1u << 20, 0xFF004000, 0xAB200100, 0, false, true},
        {"start in the registers", 1u << 20, 0x4000, 0x600000, 0, false, false},
        {"start at an odd address", 1u << 20, 0x4000, 0x200001, 0, false, false},
        {"stack beyond RAM", 1u << 20, 0x40002, 0x200000, 0, false, false},
        {"stack at an odd address", 1u << 20, 0x3FFF, 0x200000, 0, false, false},
        {"random bytes", 1u << 20, 0, 0, 0, true, false},
        {"2 MB, started through its marker", 2u << 20, 0x4000, 0x900000, 0x212000, false, true},
        {"2 MB, marker to the registers", 2u << 20, 0x4000, 0x200000, 0x600010, false, false},
        {"2 MB without a marker", 2u << 20, 0x4000, 0x900000, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> image(c.size, 0);
        auto put_long = [&](uint32_t at, uint32_t v) {
            for (int i = 0; i < 4; i++) image[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
        };
        if (c.random) {
            uint32_t x = 92;
            for (uint8_t& b : image) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 16);
        } else {
            put_long(0, c.ssp);
            put_long(4, c.pc);
            if (c.marker_pc) {
                put_long(0x30000, 0xCCCCCCCC);
                put_long(0x30008, c.marker_pc);
            }
        }
        FILE* f = std::fopen("image.rom", "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(image.data(), 1, image.size(), f), image.size());
        std::fclose(f);
        machine_reset();
        BootOptions boot;
        boot.rom = "image.rom";
        boot.link_device = false;
        boot.memory = MemoryFileUse::FRESH;
        const BootResult booted = machine_boot(boot);
        ASSERT_TRUE(booted.ok()) << booted.message;
        if (c.plausible) {
            EXPECT_EQ(booted.notice, "");
        } else {
            EXPECT_EQ(booted.notice,
                      "\"image.rom\" does not look like a calculator ROM (its reset vectors point outside ROM "
                      "and RAM)\n");
        }
    }
}

// A ROM image handed over in memory is checked as a file is and taken whole;
// the memory file may be named apart from the base directory's.
TEST(MachineBoot, TakesARomImageFromMemory) {
    enter_test_dir();
    struct Case {
        size_t size;
        const char* message;  // empty: booted
    } cases[] = {
        {1u << 20, ""},
        {2u << 20, ""},
        {(1u << 20) - 1, "**Error: Illegal romsize. Must be 1Mb or 2Mb.\n"},
        {(2u << 20) + 1, "**Error: Illegal romsize. Must be 1Mb or 2Mb.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        std::vector<uint8_t> image(c.size);
        for (size_t i = 0; i < image.size(); i++) image[i] = static_cast<uint8_t>(i * 29 + (i >> 16));
        machine_reset();
        BootOptions boot;
        boot.rom = "carried image";
        boot.rom_bytes = image.data();
        boot.rom_byte_count = image.size();
        boot.link_device = false;
        boot.memory = MemoryFileUse::FRESH;
        boot.memory_file = "own.mem";
        const BootResult booted = machine_boot(boot);
        EXPECT_EQ(booted.message, c.message);
        if (*c.message) continue;
        ASSERT_TRUE(booted.ok());
        ASSERT_EQ(rom_size, c.size);
        EXPECT_EQ(std::memcmp(rom, image.data(), image.size()), 0);
        EXPECT_STREQ(mem_path, "own.mem");
        EXPECT_EQ(booted.notice, "\"carried image\" does not look like a calculator ROM (its reset vectors point "
                                 "outside ROM and RAM)\n");
    }
}
