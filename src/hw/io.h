// The 32 hardware registers at 0x600000 and up.
#pragma once
#include <cstdint>

extern uint8_t timer_reload;
extern uint8_t on_key_down;

// The registers' side state back to its start-up value: no timer reload,
// ON up, no LCD base (until start-up points it at RAM). The register file
// itself belongs to the memory map (mem_reset).
void io_reset();

uint8_t io_read8(uint32_t index);
uint16_t io_read16(uint32_t index);
uint32_t io_read32(uint32_t index);
void io_write8(uint32_t index, uint8_t value);
void io_write16(uint32_t index, uint16_t value);
void io_write32(uint32_t index, uint32_t value);

// What io_read8 of the index would return, without its side effects: the
// link data register shows the byte held in the register file instead of
// taking the next byte from the link. For a debugger's view of the
// registers.
uint8_t io_peek8(uint32_t index);

uint8_t kbd_read_columns();
// Points the LCD at RAM + 8 * (reg 0x10 << 8 | reg 0x11).
void io_update_lcd_start();

// The host address of the LcdImage the display reads: where the LCD start
// register points, in RAM.
void lcd_set_base(const uint8_t* host_ptr);
const uint8_t* lcd_base();
