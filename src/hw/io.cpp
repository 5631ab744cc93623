#include "hw/io.h"

#include "hw/memory.h"
#include "hw/tick.h"
#include "hw/keyboard.h"
#include "link/link.h"

uint8_t timer_reload;
uint8_t on_key_down;

// Register indexes with hardware behind them; every other index is plain
// storage.
enum : uint32_t {
    REG_CONTROL = 0x00,   // bit 2 always reads 1
    REG_MEMSIZE = 0x01,   // bit 0 reads 1 on a 128 KB machine, 0 on 256 KB
    REG_LINK_CTRL = 0x0C, // bit 1: link interrupt request
    REG_LINK_STAT = 0x0D,
    REG_LINK_DATA = 0x0F,
    REG_LCD_HI = 0x10,
    REG_LCD_LO = 0x11,
    REG_TIMER = 0x17,     // reads the count, writes the reload value
    REG_KBD_MASK_HI = 0x18,
    REG_KBD_MASK_LO = 0x19,
    REG_ON_KEY = 0x1A,
    REG_KBD_COLUMNS = 0x1B,
};

static constexpr uint8_t CONTROL_FORCED = 0x04;
static constexpr uint8_t MEMSIZE_128K = 0x01;
static constexpr uint8_t LINK_IRQ = 0x02;
static constexpr uint8_t LINK_STAT_WAITING = 0x60;
static constexpr uint8_t LINK_STAT_IDLE = 0x40;
static constexpr uint8_t ON_KEY_UP = 0x02;

static constexpr uint32_t LCD_IMAGE_BYTES = 3840;  // 128 rows of 30 bytes

uint8_t io_read8(uint32_t index) {
    uint8_t stored = io_ports[index];
    switch (index) {
    case REG_CONTROL:
        return stored | CONTROL_FORCED;
    case REG_MEMSIZE:
        return ram_size == 128 * 1024 ? (stored | MEMSIZE_128K)
                                      : static_cast<uint8_t>(stored & ~MEMSIZE_128K);
    case REG_LINK_STAT:
        return link_status() ? LINK_STAT_WAITING : LINK_STAT_IDLE;
    case REG_LINK_DATA:
        return link_read();
    case REG_ON_KEY:
        return on_key_down ? 0x00 : ON_KEY_UP;
    case REG_KBD_COLUMNS:
        return kbd_read_columns();
    default:
        return stored;
    }
}

uint8_t io_peek8(uint32_t index) {
    if (index == REG_LINK_DATA) return io_ports[index];
    return io_read8(index);
}

void io_write8(uint32_t index, uint8_t value) {
    // Before mem_init there is no register file: the write goes nowhere. In
    // a program that never calls mem_init (some test programs) io_ports is
    // then visibly null to the compiler, which would warn about this store.
    if (!io_ports) [[unlikely]]
        return;
    switch (index) {
    case REG_LINK_DATA:
        link_write(value);
        return;
    case REG_TIMER:
        timer_reload = value;
        return;
    case REG_LINK_CTRL:
        io_ports[index] = value;
        if (value & LINK_IRQ) raise_irq(4);
        return;
    case REG_LCD_HI:
    case REG_LCD_LO:
        io_ports[index] = value;
        io_update_lcd_start();
        return;
    default:
        io_ports[index] = value;
        return;
    }
}

// Word and long accesses run the byte operations in address order, so each
// byte's side effect (a link byte consumed, the LCD start moved) happens once.
uint16_t io_read16(uint32_t index) {
    uint16_t hi = io_read8(index);
    return static_cast<uint16_t>(hi << 8 | io_read8(index + 1));
}

uint32_t io_read32(uint32_t index) {
    uint32_t hi = io_read16(index);
    return hi << 16 | io_read16(index + 2);
}

void io_write16(uint32_t index, uint16_t value) {
    io_write8(index, static_cast<uint8_t>(value >> 8));
    io_write8(index + 1, static_cast<uint8_t>(value));
}

void io_write32(uint32_t index, uint32_t value) {
    io_write16(index, static_cast<uint16_t>(value >> 16));
    io_write16(index + 2, static_cast<uint16_t>(value));
}

// Row-select mask, one bit per keyboard row, a row selected while its bit is 0:
//
//   register 0x18          register 0x19
//   7 ........ 2  1  0     7  6  5  4  3  2  1  0
//   (ignored)     r9 r8    r7 r6 r5 r4 r3 r2 r1 r0
//
// The selected rows are ORed together, a pressed key as a 1 bit (column c of
// a row at bit 7 - c), and the register reports the complement: pressed = 0.
static constexpr int KEYBOARD_ROWS = 10;
static inline uint32_t row_select_mask() {
    return static_cast<uint32_t>(io_ports[REG_KBD_MASK_HI]) << 8 | io_ports[REG_KBD_MASK_LO];
}
static inline bool row_selected(uint32_t mask, int row) { return ((mask >> row) & 1) == 0; }

uint8_t kbd_read_columns() {
    uint32_t mask = row_select_mask();
    uint8_t pressed = 0;
    for (int r = 0; r < KEYBOARD_ROWS; r++) {
        if (!row_selected(mask, r)) continue;
        for (int c = 0; c < 8; c++)
            if (key_state(keyboard_rows[r][c])) pressed |= static_cast<uint8_t>(0x80 >> c);
    }
    return static_cast<uint8_t>(~pressed);
}

// The LCD start register pair counts 8-byte units of RAM offset (not a 68000
// address), so it can name offsets up to 512 KB. The offset wraps within RAM
// as bank 0 repeats RAM through the address space; a start whose 3840-byte
// image would then run past the end of RAM cannot be shown from one host
// buffer and is refused: the LCD keeps the image it was showing.
static const uint8_t* lcd_start;

void lcd_set_base(const uint8_t* host_ptr) { lcd_start = host_ptr; }
const uint8_t* lcd_base() { return lcd_start; }

void io_update_lcd_start() {
    uint32_t units = static_cast<uint32_t>(io_ports[REG_LCD_HI]) << 8 | io_ports[REG_LCD_LO];
    uint32_t offset = (units * 8) & (ram_size - 1);
    if (offset + LCD_IMAGE_BYTES > ram_size) return;
    lcd_set_base(ram + offset);
}

void io_reset() {
    timer_reload = 0;
    on_key_down = 0;
    lcd_start = nullptr;
}
