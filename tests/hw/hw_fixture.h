// A freshly initialised 256 KB / 1 MB machine with recognisable contents:
// RAM byte i = i * 7 + 3 and ROM byte i = i * 13 + 5 (low 8 bits).
#pragma once
#include <gtest/gtest.h>

#include <cstdint>

#include "cpu/cpu.h"
#include "hw/io.h"
#include "hw/memory.h"
#include "hw/tick.h"
#include "input/keys.h"

inline uint8_t ram_pattern(uint32_t i) { return static_cast<uint8_t>(i * 7 + 3); }
inline uint8_t rom_pattern(uint32_t i) { return static_cast<uint8_t>(i * 13 + 5); }

inline void init_machine(int ram_kb = 256, uint32_t rom_bytes = 1u << 20) {
    ASSERT_EQ(mem_init(ram_kb, rom_bytes), 1);
    for (uint32_t i = 0; i < ram_size; i++) ram[i] = ram_pattern(i);
    for (uint32_t i = 0; i < rom_size; i++) rom[i] = rom_pattern(i);
    cpu_events = 0;
    pending_irq_level = -1;
    hw_set_pacing(false);
}

class HwTest : public ::testing::Test {
protected:
    void SetUp() override { init_machine(); }
};
