/* The workload image: 1 MiB of ROM seen at 0x200000, 256 KiB of RAM at 0.
   The first 0x1000 bytes of RAM are left to the exception vectors and the
   result block at 0x100. */
MEMORY {
    rom (rx) : ORIGIN = 0x200000, LENGTH = 1M
    ram (rw) : ORIGIN = 0x1000, LENGTH = 256K - 0x1000
}
ENTRY(_start)
SECTIONS {
    .text : {
        KEEP(*(.vectors))
        *(.text .text.*)
        *(.rodata .rodata.*)
    } > rom
    .data : {
        __data_start = .;
        *(.data .data.*)
        . = ALIGN(4);
        __data_end = .;
    } > ram AT > rom
    __data_load = LOADADDR(.data);
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.* COMMON)
        . = ALIGN(4);
        __bss_end = .;
    } > ram
    __stack_top = 0x40000;
    /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) }
}
