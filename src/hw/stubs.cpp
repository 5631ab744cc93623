// Placeholders until the hardware lands; each goes as it is built.
#include <cstdlib>

#include "hw/io.h"
#include "hw/memory.h"
#include "hw/snapshot.h"
#include "hw/tick.h"

// Gives the machine's globals storage and answers the memory, I/O, tick and snapshot calls with
// fixed values, so code using them links and runs without hardware behaviour. Only mem_init does
// real work: the buffers stay null and the sizes zero until it has run. Reads yield 0, writes
// vanish, and kbd_read_columns returns 0xFF.
uint8_t* ram;
uint8_t* rom;
uint8_t* io_ports;
uint32_t ram_size;
uint32_t rom_size;
MemoryBank mem_banks[8];
uint8_t timer_reload;
uint8_t on_key_down;
int tick_count;
uint64_t hw_tick_total;

// Returns 1 only when all three buffers were allocated, so 0 means failure. A ram_kb of 256 gives
// a ram_size of 262144; the four extra bytes per buffer are not counted in the sizes.
int mem_init(int ram_kb, uint32_t rom_bytes) {
    ram_size = static_cast<uint32_t>(ram_kb) * 1024;
    rom_size = rom_bytes;
    ram = static_cast<uint8_t*>(std::calloc(ram_size + 4, 1));
    rom = static_cast<uint8_t*>(std::calloc(rom_size + 4, 1));
    io_ports = static_cast<uint8_t*>(std::calloc(36, 1));
    return ram && rom && io_ports;
}
uint8_t mem_read8(uint32_t) { return 0; }
uint16_t mem_read16(uint32_t) { return 0; }
uint32_t mem_read32(uint32_t) { return 0; }
void mem_write8(uint32_t, uint8_t) {}
void mem_write16(uint32_t, uint16_t) {}
void mem_write32(uint32_t, uint32_t) {}
uint8_t* mem_host_ptr(uint32_t) { return ram; }
HostWindow mem_host_window(uint32_t) { return {ram, ram, ram + ram_size}; }
uint8_t io_read8(uint32_t) { return 0; }
uint16_t io_read16(uint32_t) { return 0; }
uint32_t io_read32(uint32_t) { return 0; }
void io_write8(uint32_t, uint8_t) {}
void io_write16(uint32_t, uint16_t) {}
void io_write32(uint32_t, uint32_t) {}
uint8_t kbd_read_columns() { return 0xFF; }
void io_update_lcd_start() {}
void hw_tick() {}
void raise_irq(int) {}
void raise_irq_to(int) {}
void hw_link_recheck() {}
int state_save(const char*) { return 1; }
int state_load(const char*) { return 1; }
int slot_save(int) { return 1; }
int slot_load(int) { return 1; }
int slot_delete(int) { return 1; }
void slot_refresh() {}
int memory_file_save() { return 0; }
void hard_reset() {}
