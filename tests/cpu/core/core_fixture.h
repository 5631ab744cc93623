// A processor on flat memory with every exception vector pointing at its
// own small handler, and helpers to place code and read the stack frame.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

#include "cpu/cpu.h"
#include "flatmem.h"
#include "hw/memory.h"

constexpr uint32_t CODE = 0x1000;
constexpr uint32_t SSP = 0x8000;
constexpr uint32_t USP = 0x6000;

// Vector n leads to VECTOR_TARGET + 16 n.
constexpr uint32_t VECTOR_TARGET = 0x20000;
constexpr uint32_t vector_target(int n) { return VECTOR_TARGET + 16 * static_cast<uint32_t>(n); }

inline void put16(uint32_t a, uint16_t v) {
    flat_memory[a] = static_cast<uint8_t>(v >> 8);
    flat_memory[a + 1] = static_cast<uint8_t>(v);
}
inline void put32(uint32_t a, uint32_t v) {
    put16(a, static_cast<uint16_t>(v >> 16));
    put16(a + 2, static_cast<uint16_t>(v));
}
inline uint16_t get16(uint32_t a) { return static_cast<uint16_t>(flat_memory[a] << 8 | flat_memory[a + 1]); }
inline uint32_t get32(uint32_t a) { return static_cast<uint32_t>(get16(a)) << 16 | get16(a + 2); }

class CoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        flatmem_reset();
        cpu_init();
        cpu_state_reset();
        for (int n = 0; n < 64; ++n) {
            put32(4 * static_cast<uint32_t>(n), vector_target(n));
            put16(vector_target(n), 0x4E71);  // NOP
        }
        supervisor(0x2700);
        cpu.a[7] = SSP;
        cpu.other_sp = USP;
        set_pc(CODE);
    }
    // Puts the status register in place without side effects on the stacks.
    static void supervisor(uint16_t sr) {
        cpu.s = 1;
        cpu.sr = sr;
        apply_sr();
        cpu_events = 0;
    }
    // User mode with the user stack active and the supervisor one aside.
    static void user(uint16_t sr) {
        cpu.s = 0;
        cpu.sr = sr;
        apply_sr();
        cpu.a[7] = USP;
        cpu.other_sp = SSP;
        cpu_events = 0;
    }
    static void code(std::initializer_list<uint16_t> words, uint32_t at = CODE) {
        for (uint16_t w : words) put16(at, w), at += 2;
    }
    static void steps(int n) {
        for (int i = 0; i < n; ++i) cpu_step();
    }
    // The six-byte frame at the supervisor stack pointer.
    static uint16_t stacked_sr() { return get16(cpu.a[7]); }
    static uint32_t stacked_pc() { return get32(cpu.a[7] + 2); }
};
