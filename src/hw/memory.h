// The TI-92 memory map: RAM, ROM and the hardware register file behind eight
// banks selected by address bits 21-23.
#pragma once
#include <cstdint>
#include <cstring>

#include "cpu/cpu.h"

struct MemoryBank {
    uint8_t* base;
    uint32_t mask;
};

extern uint8_t* ram;
extern uint8_t* rom;
extern uint8_t* io_ports;   // 36 bytes: 32 registers and the spares
extern uint32_t ram_size;
extern uint32_t rom_size;
extern MemoryBank mem_banks[8];

// The calculator's RAM: 256 KB. mem_init also takes the 128 KB of the
// smaller model, which the tools and tests use.
constexpr uint32_t MACHINE_RAM_BYTES = 256u * 1024;

// Only the low 24 bits of an address reach the map.
constexpr uint32_t MEM_ADDRESS_MASK = 0xFFFFFF;

int mem_init(int ram_kb, uint32_t rom_bytes);
// The map as mem_init leaves it, on the buffers it allocated: RAM and the
// register file zeroed, every bank back on its buffer (bank 0 on RAM). The
// ROM image is kept. Before the first mem_init there is nothing to reset.
void mem_reset();

uint8_t mem_read8(uint32_t addr);
uint16_t mem_read16(uint32_t addr);
uint32_t mem_read32(uint32_t addr);
void mem_write8(uint32_t addr, uint8_t value);
void mem_write16(uint32_t addr, uint16_t value);
void mem_write32(uint32_t addr, uint32_t value);

uint8_t* mem_host_ptr(uint32_t addr);

// The map seen from outside the machine (a debugger, a tool), without
// touching it. mem_peek8 is the byte a data read of addr returns, with none
// of the read's effects: a RAM or ROM byte, or a register as io_peek8 shows
// it; the watch hook is not told. mem_host_byte is the host byte a data
// access of addr reaches, the same for every mirror of it; null from
// 0x600000 up, where data accesses reach the registers. mem_host_run counts
// the addresses from addr on whose host bytes follow mem_host_byte(addr)
// one after another, up to the end of its copy of RAM or ROM; 0 at the
// registers.
uint8_t mem_peek8(uint32_t addr);
const uint8_t* mem_host_byte(uint32_t addr);
uint32_t mem_host_run(uint32_t addr);

// While set, told of every data access the six accessors above make (not
// the odd-address ones, which access nothing), with its address and size:
// a debugger's watchpoints. The processor's inlined accessors below reach
// them only outside mem_fast, so whoever sets it empties mem_fast
// (mem_fast_off) and maps bank 0 again when done. Cleared by mem_reset.
extern void (*mem_watch_hook)(uint32_t addr, uint32_t bytes, bool write);

// Bank 0 as the processor's data accesses see it (MemFastPath, kept with
// the processor's state in cpu_block so that a handler reaches both from
// one base address). A memory provider that leaves it empty gets every
// access through the full accessors.
inline constexpr MemFastPath& mem_fast = cpu_block.fast;
// Sends every processor access through the full accessors until bank 0 is
// mapped again.
inline void mem_fast_off() { mem_fast.bytes = mem_fast.words = mem_fast.longs = 0; }
// Makes bank 0 show base with the given address mask, keeping mem_fast
// in step with it.
void mem_map_bank0(uint8_t* base, uint32_t mask);
// Gives the processor its direct path to bank 0 back after mem_fast_off.
inline void mem_fast_on() { mem_map_bank0(mem_banks[0].base, mem_banks[0].mask); }

namespace mem_detail {
inline uint32_t fast_index(uint32_t addr) {
    const uint32_t a = addr & 0xFFFFFF;
    return a >> 1 | a << 31;
}
// Big-endian words and longs in a host buffer at an even address. A host
// that loads and stores words at any address does each with one access and
// a byte swap; one without unaligned accesses (ARMv5, which has no byte
// swap instruction either) takes them a byte at a time, which costs no
// more there than an aligned halfword and its swap, where copying bytes of
// unknown alignment would be a call.
#if defined(__arm__) && !defined(__ARM_FEATURE_UNALIGNED)
inline constexpr bool bytewise = true;
#else
inline constexpr bool bytewise = false;
#endif
// A byte loaded on its own: the compiler would otherwise turn the bytes of
// a big-endian word back into one little-endian load and a byte swap,
// which ARMv5 has to compute with four more instructions.
[[gnu::always_inline]] inline uint32_t byte_at(const uint8_t* p) {
    uint32_t v = *p;
    asm("" : "+r"(v));
    return v;
}
[[gnu::always_inline]] inline uint16_t load16(const uint8_t* p) {
    if constexpr (bytewise) return static_cast<uint16_t>(byte_at(p) << 8 | byte_at(p + 1));
    uint16_t v;
    std::memcpy(&v, p, 2);
    return __builtin_bswap16(v);
}
// The same read as a signed word.
[[gnu::always_inline]] inline int32_t load16_signed(const uint8_t* p) {
    if constexpr (bytewise) {
        int32_t high = static_cast<int8_t>(*p);
        asm("" : "+r"(high));
        return static_cast<int32_t>(static_cast<uint32_t>(high) << 8 | byte_at(p + 1));
    }
    return static_cast<int16_t>(p[0] << 8 | p[1]);
}
[[gnu::always_inline]] inline uint32_t load32(const uint8_t* p) {
    if constexpr (bytewise)
        return byte_at(p) << 24 | byte_at(p + 1) << 16 | byte_at(p + 2) << 8 | byte_at(p + 3);
    uint32_t v;
    std::memcpy(&v, p, 4);
    return __builtin_bswap32(v);
}
[[gnu::always_inline]] inline void store16(uint8_t* p, uint16_t value) {
    if constexpr (bytewise) {
        p[0] = static_cast<uint8_t>(value >> 8);
        p[1] = static_cast<uint8_t>(value);
        return;
    }
    const uint16_t v = __builtin_bswap16(value);
    std::memcpy(p, &v, 2);
}
[[gnu::always_inline]] inline void store32(uint8_t* p, uint32_t value) {
    if constexpr (bytewise) {
        p[0] = static_cast<uint8_t>(value >> 24);
        p[1] = static_cast<uint8_t>(value >> 16);
        p[2] = static_cast<uint8_t>(value >> 8);
        p[3] = static_cast<uint8_t>(value);
        return;
    }
    const uint32_t v = __builtin_bswap32(value);
    std::memcpy(p, &v, 4);
}
}  // namespace mem_detail

// The processor's data accesses, given bank 0's direct path (the handlers
// pass the one in the CpuBlock they were handed).
[[gnu::always_inline]] inline uint8_t cpu_read8(const MemFastPath& fast, uint32_t addr) {
    const uint32_t a = addr & 0xFFFFFF;
    if (a < fast.bytes) [[likely]] return fast.base[a];
    return mem_read8(addr);
}
[[gnu::always_inline]] inline uint16_t cpu_read16(const MemFastPath& fast, uint32_t addr) {
    if (mem_detail::fast_index(addr) < fast.words) [[likely]] {
        return mem_detail::load16(fast.base + (addr & 0xFFFFFF));
    }
    return mem_read16(addr);
}
[[gnu::always_inline]] inline uint32_t cpu_read32(const MemFastPath& fast, uint32_t addr) {
    if (mem_detail::fast_index(addr) < fast.longs) [[likely]] {
        return mem_detail::load32(fast.base + (addr & 0xFFFFFF));
    }
    return mem_read32(addr);
}
[[gnu::always_inline]] inline void cpu_write8(const MemFastPath& fast, uint32_t addr, uint8_t value) {
    const uint32_t a = addr & 0xFFFFFF;
    if (a < fast.bytes) [[likely]] {
        fast.base[a] = value;
        return;
    }
    mem_write8(addr, value);
}
[[gnu::always_inline]] inline void cpu_write16(const MemFastPath& fast, uint32_t addr, uint16_t value) {
    if (mem_detail::fast_index(addr) < fast.words) [[likely]] {
        mem_detail::store16(fast.base + (addr & 0xFFFFFF), value);
        return;
    }
    mem_write16(addr, value);
}
[[gnu::always_inline]] inline void cpu_write32(const MemFastPath& fast, uint32_t addr, uint32_t value) {
    if (mem_detail::fast_index(addr) < fast.longs) [[likely]] {
        mem_detail::store32(fast.base + (addr & 0xFFFFFF), value);
        return;
    }
    mem_write32(addr, value);
}

// The contiguous host buffer that mem_host_ptr(addr) lies in: instruction
// fetch reads straight from it and must re-map when it would leave it.
struct HostWindow {
    const uint8_t* ptr;    // mem_host_ptr(addr)
    const uint8_t* start;  // first byte of the buffer region
    const uint8_t* end;    // one past its last byte
};
HostWindow mem_host_window(uint32_t addr);
