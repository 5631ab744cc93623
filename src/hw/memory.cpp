#include "hw/memory.h"

#include <cstdlib>
#include <cstring>

#include "cpu/cpu.h"
#include "hw/io.h"

uint8_t* ram;
uint8_t* rom;
uint8_t* io_ports;
uint32_t ram_size;
uint32_t rom_size;
MemoryBank mem_banks[8];
void (*mem_watch_hook)(uint32_t addr, uint32_t bytes, bool write);

// 68000 address, as the memory map decodes it:
//
//   31      24 23 21 20                           0
//  +----------+-----+------------------------------+
//  | ignored  |bank |  offset (masked per bank)    |
//  +----------+-----+------------------------------+
//
// Addresses from 0x600000 up (banks 3-7) are the hardware registers for data
// accesses, with index = address bits 0-4.
static constexpr uint32_t ADDRESS_MASK = MEM_ADDRESS_MASK;
static constexpr uint32_t IO_START = 0x600000;
static constexpr uint32_t IO_INDEX_MASK = 0x1F;
static constexpr int IO_FILE_SIZE = 36;

static inline uint32_t bank_of(uint32_t a) { return (a >> 21) & 7; }
static inline uint32_t io_index(uint32_t a) { return a & IO_INDEX_MASK; }

// The host byte of an address through the bank table alone: no register
// side effects (used for the bytes of a split access and by mem_host_ptr).
static inline uint8_t* host_byte(uint32_t a) {
    const MemoryBank& b = mem_banks[bank_of(a)];
    return b.base + (a & b.mask);
}

// The first copy of bank 0 ends at mask + 1: a word must start at most at
// mask - 1 and a long at mask - 3 (the last word of the copy is the one
// whose long wraps to the start).
void mem_map_bank0(uint8_t* base, uint32_t mask) {
    mem_banks[0] = {base, mask};
    mem_fast = {base, mask + 1, (mask + 1) / 2, (mask - 1) / 2};
}

static void fill_bank_table() {
    mem_map_bank0(ram, ram_size - 1);
    mem_banks[1] = {rom, rom_size - 1};
    mem_banks[2] = {rom, rom_size - 1};
    mem_banks[3] = {io_ports, IO_INDEX_MASK};
    for (int b = 4; b < 8; b++) mem_banks[b] = {ram, 0};
}

int mem_init(int ram_kb, uint32_t rom_bytes) {
    if (ram_kb != 128 && ram_kb != 256) return 0;
    // A second initialisation (tools, tests) starts from fresh buffers.
    std::free(ram);
    std::free(rom);
    std::free(io_ports);
    ram_size = static_cast<uint32_t>(ram_kb) * 1024;
    rom_size = rom_bytes;
    // The spare bytes let a host-side read of a word or long at the very end
    // of a buffer stay inside the allocation. RAM content is defined by the
    // memory file or the calculator's boot code; it starts zeroed so runs are
    // reproducible.
    ram = static_cast<uint8_t*>(std::calloc(ram_size + 4, 1));
    rom = static_cast<uint8_t*>(std::calloc(rom_size + 4, 1));
    io_ports = static_cast<uint8_t*>(std::calloc(IO_FILE_SIZE, 1));
    if (!ram || !rom || !io_ports) {
        std::free(ram);
        std::free(rom);
        std::free(io_ports);
        ram = rom = io_ports = nullptr;
        return 0;
    }
    fill_bank_table();
    return 1;
}

void mem_reset() {
    mem_watch_hook = nullptr;
    if (!ram || !rom || !io_ports) return;
    std::memset(ram, 0, ram_size + 4);
    std::memset(io_ports, 0, IO_FILE_SIZE);
    fill_bank_table();
}

// The watch hook is told before the access, so that reads returning from
// several places need one call; whoever watches looks at the machine only
// once the instruction has ended.
[[gnu::noinline]] static void watched(uint32_t addr, uint32_t bytes, bool write) {
    mem_watch_hook(addr & ADDRESS_MASK, bytes, write);
}

uint8_t mem_read8(uint32_t addr) {
    if (mem_watch_hook) [[unlikely]] watched(addr, 1, false);
    uint32_t a = addr & ADDRESS_MASK;
    if (a >= IO_START) [[unlikely]] return io_read8(io_index(a));
    return *host_byte(a);
}

void mem_write8(uint32_t addr, uint8_t value) {
    if (mem_watch_hook) [[unlikely]] watched(addr, 1, true);
    uint32_t a = addr & ADDRESS_MASK;
    if (a >= IO_START) [[unlikely]] {
        io_write8(io_index(a), value);
        return;
    }
    *host_byte(a) = value;
}

// An even address and the next one always share a bank and, because every
// mask below 0x600000 is at least 1, their masked offsets are consecutive;
// a word below 0x600000 is therefore two adjacent bytes of one buffer.
static inline uint16_t raw_word(uint32_t a) {
    const uint8_t* p = host_byte(a);
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

static inline void raw_write_word(uint32_t a, uint16_t v) {
    uint8_t* p = host_byte(a);
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}

// A long's two halves lie in one buffer unless the first half is the last
// word of its bank's masked region: every mask is a power of two minus one
// that divides the 2 MB bank size, so that is also where a bank ends and
// where RAM and ROM repeat. Elsewhere the four bytes are adjacent and are
// moved as one big-endian word.
static inline bool long_is_adjacent(const MemoryBank& b, uint32_t off) { return off != b.mask - 1; }

// Odd word and long addresses and the register range are kept out of the
// accessors' straight path, which is then small enough to inline.
[[gnu::cold, gnu::noinline]] static void address_error() { cpu_signal(EV_ADDRESS_ERROR); }
[[gnu::noinline]] static uint32_t io_long(uint32_t a) { return io_read32(io_index(a)); }
[[gnu::noinline]] static uint16_t io_word(uint32_t a) { return io_read16(io_index(a)); }
[[gnu::noinline]] static void io_put_long(uint32_t a, uint32_t v) { io_write32(io_index(a), v); }
[[gnu::noinline]] static void io_put_word(uint32_t a, uint16_t v) { io_write16(io_index(a), v); }

uint16_t mem_read16(uint32_t addr) {
    if (addr & 1) [[unlikely]] {
        address_error();
        return 0;
    }
    if (mem_watch_hook) [[unlikely]] watched(addr, 2, false);
    uint32_t a = addr & ADDRESS_MASK;
    if (a >= IO_START) [[unlikely]] return io_word(a);
    return raw_word(a);
}

// The two halves of a long are banked separately: a long at 0x1FFFFE reads
// two RAM bytes and two ROM bytes, one at 0x5FFFFE reaches the raw register
// bytes 0 and 1 of bank 3, and one at the last word of RAM wraps to RAM 0.
uint32_t mem_read32(uint32_t addr) {
    if (addr & 1) [[unlikely]] {
        address_error();
        return 0;
    }
    if (mem_watch_hook) [[unlikely]] watched(addr, 4, false);
    uint32_t a = addr & ADDRESS_MASK;
    if (a >= IO_START) [[unlikely]] return io_long(a);
    const MemoryBank& b = mem_banks[bank_of(a)];
    const uint32_t off = a & b.mask;
    if (long_is_adjacent(b, off)) [[likely]] {
        uint32_t v;
        std::memcpy(&v, b.base + off, 4);
        return __builtin_bswap32(v);
    }
    return static_cast<uint32_t>(raw_word(a)) << 16 | raw_word(a + 2);
}

void mem_write16(uint32_t addr, uint16_t value) {
    if (addr & 1) [[unlikely]] {
        address_error();
        return;
    }
    if (mem_watch_hook) [[unlikely]] watched(addr, 2, true);
    uint32_t a = addr & ADDRESS_MASK;
    if (a >= IO_START) [[unlikely]] {
        io_put_word(a, value);
        return;
    }
    raw_write_word(a, value);
}

void mem_write32(uint32_t addr, uint32_t value) {
    if (addr & 1) [[unlikely]] {
        address_error();
        return;
    }
    if (mem_watch_hook) [[unlikely]] watched(addr, 4, true);
    uint32_t a = addr & ADDRESS_MASK;
    if (a >= IO_START) [[unlikely]] {
        io_put_long(a, value);
        return;
    }
    const MemoryBank& b = mem_banks[bank_of(a)];
    const uint32_t off = a & b.mask;
    if (long_is_adjacent(b, off)) [[likely]] {
        const uint32_t v = __builtin_bswap32(value);
        std::memcpy(b.base + off, &v, 4);
        return;
    }
    raw_write_word(a, static_cast<uint16_t>(value >> 16));
    raw_write_word(a + 2, static_cast<uint16_t>(value));
}

uint8_t* mem_host_ptr(uint32_t addr) { return host_byte(addr & ADDRESS_MASK); }

uint8_t mem_peek8(uint32_t addr) {
    const uint32_t a = addr & ADDRESS_MASK;
    if (a >= IO_START) return io_peek8(io_index(a));
    return *host_byte(a);
}

const uint8_t* mem_host_byte(uint32_t addr) {
    const uint32_t a = addr & ADDRESS_MASK;
    return a >= IO_START ? nullptr : host_byte(a);
}

// Every mask below the registers is a power of two minus one that divides
// the 2 MB bank, so a copy of RAM or ROM never runs over into the next bank.
uint32_t mem_host_run(uint32_t addr) {
    const uint32_t a = addr & ADDRESS_MASK;
    if (a >= IO_START) return 0;
    const MemoryBank& b = mem_banks[bank_of(a)];
    return b.mask + 1 - (a & b.mask);
}

// Banks 4-7 have mask 0: every address there is RAM offset 0, a region of a
// single byte, so instruction fetch there falls back to reading byte by byte.
HostWindow mem_host_window(uint32_t addr) {
    const MemoryBank& b = mem_banks[bank_of(addr)];
    return {b.base + (addr & b.mask), b.base, b.base + b.mask + 1};
}
