// A small banked memory map with exact-size host buffers, laid out like the
// calculator's: 256 KB of RAM repeated through bank 0, a 1 MB ROM seen twice
// in banks 1 and 2, 32 raw register bytes repeated through bank 3, and every
// higher address on RAM offset 0. Any fetch past a buffer is a heap overflow
// that the sanitizer build reports.
#include "banked_map.h"

#include <cstring>

#include "cpu/cpu.h"
#include "hw/memory.h"
#include "hw/tick.h"

uint8_t* ram;
uint8_t* rom;
uint8_t* io_ports;
uint32_t ram_size;
uint32_t rom_size;
MemoryBank mem_banks[8];
// mem_fast stays empty, no direct path: every access goes through the
// functions below.

void banked_map_reset() {
    ram_size = 256 * 1024;
    rom_size = 1024 * 1024;
    if (!ram) {
        ram = new uint8_t[ram_size];
        rom = new uint8_t[rom_size];
        io_ports = new uint8_t[32];
    }
    std::memset(ram, 0, ram_size);
    std::memset(rom, 0, rom_size);
    std::memset(io_ports, 0, 32);
    map_reads = map_writes = 0;
    banked_ticks = 0;
    mem_banks[0] = {ram, ram_size - 1};
    mem_banks[1] = mem_banks[2] = {rom, rom_size - 1};
    mem_banks[3] = {io_ports, 0x1F};
    for (int b = 4; b < 8; ++b) mem_banks[b] = {ram, 0};
}

void banked_cpu_reset() {
    banked_map_reset();
    cpu_init();
    cpu_state_reset();
    cpu.s = 1;
    cpu.mask = 7;
    cpu.a[7] = 0x8000;
}

int mem_init(int, uint32_t) {
    banked_map_reset();
    return 1;
}

uint8_t* mem_host_ptr(uint32_t a) {
    const MemoryBank& b = mem_banks[a >> 21 & 7];
    return b.base + (a & b.mask);
}

HostWindow mem_host_window(uint32_t a) {
    const MemoryBank& b = mem_banks[a >> 21 & 7];
    return {b.base + (a & b.mask), b.base, b.base + b.mask + 1};
}

int map_reads, map_writes;

static uint8_t& byte_at(uint32_t a) { return *mem_host_ptr(a); }

uint8_t mem_read8(uint32_t a) {
    ++map_reads;
    return byte_at(a);
}
uint16_t mem_read16(uint32_t a) {
    ++map_reads;
    if (a & 1) {
        cpu_signal(EV_ADDRESS_ERROR);
        return 0;
    }
    return static_cast<uint16_t>(byte_at(a) << 8 | byte_at(a + 1));
}
uint32_t mem_read32(uint32_t a) {
    ++map_reads;
    if (a & 1) {
        cpu_signal(EV_ADDRESS_ERROR);
        return 0;
    }
    return static_cast<uint32_t>(byte_at(a)) << 24 | static_cast<uint32_t>(byte_at(a + 1)) << 16 |
           static_cast<uint32_t>(byte_at(a + 2)) << 8 | byte_at(a + 3);
}
void mem_write8(uint32_t a, uint8_t v) {
    ++map_writes;
    byte_at(a) = v;
}
void mem_write16(uint32_t a, uint16_t v) {
    ++map_writes;
    if (a & 1) {
        cpu_signal(EV_ADDRESS_ERROR);
        return;
    }
    byte_at(a) = static_cast<uint8_t>(v >> 8);
    byte_at(a + 1) = static_cast<uint8_t>(v);
}
void mem_write32(uint32_t a, uint32_t v) {
    ++map_writes;
    if (a & 1) {
        cpu_signal(EV_ADDRESS_ERROR);
        return;
    }
    byte_at(a) = static_cast<uint8_t>(v >> 24);
    byte_at(a + 1) = static_cast<uint8_t>(v >> 16);
    byte_at(a + 2) = static_cast<uint8_t>(v >> 8);
    byte_at(a + 3) = static_cast<uint8_t>(v);
}

uint64_t banked_ticks;
void hw_tick() { ++banked_ticks; }
void hw_link_recheck() {}
