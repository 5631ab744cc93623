// A freshly initialised 256 KB / 1 MB machine with recognisable contents:
// RAM byte i = i * 7 + 3 and ROM byte i = i * 13 + 5 (low 8 bits).
#pragma once
#include <gtest/gtest.h>

#include <cstdint>

#include "cpu/cpu.h"
#include "hw/io.h"
#include "hw/machine.h"
#include "hw/memory.h"
#include "hw/tick.h"
#include "hw/keyboard.h"

inline uint8_t ram_pattern(uint32_t i) { return static_cast<uint8_t>(i * 7 + 3); }
inline uint8_t rom_pattern(uint32_t i) { return static_cast<uint8_t>(i * 13 + 5); }

// The whole machine as at start-up, then unpaced; whatever an earlier test
// of the same process left behind is gone.
inline void init_machine(int ram_kb = 256, uint32_t rom_bytes = 1u << 20) {
    ASSERT_EQ(mem_init(ram_kb, rom_bytes), 1);
    machine_reset();
    for (uint32_t i = 0; i < ram_size; i++) ram[i] = ram_pattern(i);
    for (uint32_t i = 0; i < rom_size; i++) rom[i] = rom_pattern(i);
    hw_set_pacing(false);
}

// A test that substitutes the tick's frame hooks gets the installed ones
// back afterwards.
class HwTest : public ::testing::Test {
protected:
    HwFrameHooks installed_hooks{};
    void SetUp() override {
        installed_hooks = hw_frame_hooks;
        init_machine();
    }
    void TearDown() override { hw_frame_hooks = installed_hooks; }
};
