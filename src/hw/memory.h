// The TI-92 memory map: RAM, ROM and the hardware register file behind eight
// banks selected by address bits 21-23.
#pragma once
#include <cstdint>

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

int mem_init(int ram_kb, uint32_t rom_bytes);

uint8_t mem_read8(uint32_t addr);
uint16_t mem_read16(uint32_t addr);
uint32_t mem_read32(uint32_t addr);
void mem_write8(uint32_t addr, uint8_t value);
void mem_write16(uint32_t addr, uint16_t value);
void mem_write32(uint32_t addr, uint32_t value);

uint8_t* mem_host_ptr(uint32_t addr);

// The contiguous host buffer that mem_host_ptr(addr) lies in: instruction
// fetch reads straight from it and must re-map when it would leave it.
struct HostWindow {
    const uint8_t* ptr;    // mem_host_ptr(addr)
    const uint8_t* start;  // first byte of the buffer region
    const uint8_t* end;    // one past its last byte
};
HostWindow mem_host_window(uint32_t addr);
