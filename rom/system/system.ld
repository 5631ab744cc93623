/* The system ROM: 1 MB seen by the processor at 0x200000, vector table
   first (the reset reads its first two longs through bank 0). RAM holds,
   from the bottom: the vector table copied at start, the variables the
   program starts afresh (.data, .bss), the LCD image, the area kept
   across resets (history, variables, modes), the arithmetic's scratch
   memory, what arrives over the link, and the stack at the top of 256 KB. */
OUTPUT_FORMAT("elf32-m68k")
OUTPUT_ARCH(m68k)
ENTRY(cold_start)

MEMORY
{
    rom (rx)  : ORIGIN = 0x200000, LENGTH = 1M
    ram (rwx) : ORIGIN = 0x000400, LENGTH = 0x2C00
}

__lcd_image    = 0x003000;   /* 3840 bytes, 8-aligned: its start / 8 goes to registers 0x10-0x11 */
__persist      = 0x004000;   /* 48 KB kept across "Reset TI-92" */
__persist_end  = 0x010000;
__work         = 0x010000;   /* the arithmetic's scratch memory */
__work_end     = 0x02C000;
__link_rx      = 0x02C000;   /* 28 KB: what arrives over the link, until it is kept */
__link_tx      = 0x033000;   /* 28 KB: a copy of the variable the link sends */
__link_tx_end  = 0x03A000;
__format       = 0x03A000;   /* 8 KB: a result written out for the screen */
__format_end   = 0x03C000;
__stack_top    = 0x040000;

SECTIONS
{
    .vectors 0x200000 : { KEEP(*(.vectors)) } > rom
    .text : { *(.text) *(.text.*) *(.rodata) *(.rodata.*) . = ALIGN(4); } > rom
    .data : { __data_start = .; *(.data) *(.data.*) . = ALIGN(4); __data_end = .; } > ram AT > rom
    __data_load = LOADADDR(.data);
    .bss (NOLOAD) : { __bss_start = .; *(.bss) *(.bss.*) *(COMMON) . = ALIGN(4); __bss_end = .; } > ram
    /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame) }
}
ASSERT(__bss_end <= __lcd_image, "the program's variables run into the LCD image")
