| A still calculator screen, as when the calculator shows a result: the
| program draws a picture into its LCD image once, then sleeps in
| STOP #$2000 for ever. The periodic and timer interrupts keep waking it;
| their handler returns at once.
    .equ    STACK_TOP, 0x40000
    .equ    LCD_RAM, 0x4C00         | the LCD image, 3840 bytes
    .equ    REG_LCD_HI, 0x600010    | LCD start / 8
    .equ    REG_LCD_LO, 0x600011
    .equ    REG_TIMER, 0x600017     | timer reload: level 5 every 79 ticks

    .long   STACK_TOP               | the reset's stack pointer
    .long   start                   | and entry point

start:
    move.w  #0x2700, %sr
    movea.l #STACK_TOP, %sp
    suba.l  %a0, %a0                | every vector in RAM: the handler
    move.w  #64-1, %d0
1:  move.l  #wake, (%a0)+
    dbra    %d0, 1b
    move.b  #(LCD_RAM / 8) >> 8, REG_LCD_HI
    move.b  #(LCD_RAM / 8) & 0xFF, REG_LCD_LO
    move.b  #0xB2, REG_TIMER
    movea.l #LCD_RAM, %a0           | stripes of four pixels
    move.w  #3840/2-1, %d0
1:  move.w  #0xF0F0, (%a0)+
    dbra    %d0, 1b
    move.w  #0x2000, %sr
idle:
    stop    #0x2000
    bra     idle

wake:
    rte

    .section .note.GNU-stack, "", @progbits
