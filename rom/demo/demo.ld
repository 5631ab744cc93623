/* The demo ROM: 1 MB seen by the processor at 0x200000. The first 256
   bytes hold the vector table (stack pointer and entry point first, as the
   reset reads them), the font sits at a fixed offset so that tests can
   read it from the image, and the code follows. */
OUTPUT_FORMAT("elf32-m68k")
OUTPUT_ARCH(m68k)
ENTRY(start)

MEMORY
{
    rom (rx) : ORIGIN = 0x200000, LENGTH = 1M
}

SECTIONS
{
    .vectors 0x200000 : { KEEP(*(.vectors)) } > rom
    .font    0x200800 : { KEEP(*(.font)) } > rom
    .text    0x201000 : { *(.text) *(.text.*) *(.rodata) *(.rodata.*) } > rom
    /DISCARD/ : { *(.data) *(.bss) *(.comment) *(.note*) }
}
