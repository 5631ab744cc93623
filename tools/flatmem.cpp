/*
 * Serves the core's memory calls from one byte array, big-endian whatever the host's order. Reads
 * and writes go through at(), and a word or long access at an odd address signals an address error
 * and leaves memory untouched. flatmem_reset() must run first, directly or through mem_init(),
 * since flat_memory is null until then.
 */
#include "flatmem.h"

#include <cstdlib>
#include <cstring>

#include "cpu/cpu.h"
#include "hw/memory.h"
#include "hw/tick.h"

uint8_t* flat_memory;
uint64_t flat_tick_calls;

uint8_t* ram;
uint8_t* rom;
uint8_t* io_ports;
uint32_t ram_size;
uint32_t rom_size;
MemoryBank mem_banks[8];
// mem_fast stays empty, no direct path: every access goes through the
// functions below.

void flatmem_reset() {
    // Four spare bytes so a host read of a long at the very end stays inside.
    if (!flat_memory) flat_memory = static_cast<uint8_t*>(std::malloc(FLAT_SIZE + 4));
    std::memset(flat_memory, 0, FLAT_SIZE + 4);
    // RAM and ROM share the buffer, so a write through one pointer shows through the other.
    ram = rom = flat_memory;
    ram_size = rom_size = FLAT_SIZE;
    flat_tick_calls = 0;
}

int mem_init(int, uint32_t) {
    flatmem_reset();
    return 1;
}

// Wraps to 24 bits. Callers map each byte separately, so a long at 0xFFFFFE takes its last two
// bytes from addresses 0 and 1.
static inline uint8_t* at(uint32_t a) { return flat_memory + (a & 0xFFFFFF); }

uint8_t mem_read8(uint32_t a) { return *at(a); }
uint16_t mem_read16(uint32_t a) {
    if (a & 1) {
        cpu_signal(EV_ADDRESS_ERROR);
        return 0;
    }
    return static_cast<uint16_t>(*at(a) << 8 | *at(a + 1));
}
uint32_t mem_read32(uint32_t a) {
    if (a & 1) {
        cpu_signal(EV_ADDRESS_ERROR);
        return 0;
    }
    return static_cast<uint32_t>(*at(a)) << 24 | static_cast<uint32_t>(*at(a + 1)) << 16 |
           static_cast<uint32_t>(*at(a + 2)) << 8 | *at(a + 3);
}
void mem_write8(uint32_t a, uint8_t v) { *at(a) = v; }
void mem_write16(uint32_t a, uint16_t v) {
    if (a & 1) {
        cpu_signal(EV_ADDRESS_ERROR);
        return;
    }
    *at(a) = static_cast<uint8_t>(v >> 8);
    *at(a + 1) = static_cast<uint8_t>(v);
}
void mem_write32(uint32_t a, uint32_t v) {
    if (a & 1) {
        cpu_signal(EV_ADDRESS_ERROR);
        return;
    }
    *at(a) = static_cast<uint8_t>(v >> 24);
    *at(a + 1) = static_cast<uint8_t>(v >> 16);
    *at(a + 2) = static_cast<uint8_t>(v >> 8);
    *at(a + 3) = static_cast<uint8_t>(v);
}
// Only the start address wraps here; reading on past the end meets the spare bytes, not address 0.
uint8_t* mem_host_ptr(uint32_t a) { return at(a); }
HostWindow mem_host_window(uint32_t a) { return {at(a), flat_memory, flat_memory + FLAT_SIZE}; }

void hw_tick() { flat_tick_calls++; }
void hw_link_recheck() {}
