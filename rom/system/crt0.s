| The system's start and its interrupt entries. A hard reset (and the first
| start) takes the entry point from the ROM's vector table: cold_start, which
| clears the kept area. "Reset TI-92" takes it from the copy in RAM, whose
| entry point is warm_start: the kept area stays when its check holds.

        .section .vectors,"a"
vectors:
        .long   __stack_top             | 0   initial supervisor stack pointer
        .long   cold_start              | 1   entry point of a hard reset
        .rept   22                      | 2-23: bus and address error, illegal,
        .long   fault                   |     divide, CHK, TRAPV, privilege,
        .endr                           |     trace, line A/F, reserved
        .long   irq_ignore              | 24  spurious
        .long   irq_scan                | 25  level 1: periodic, scans the keyboard
        .long   irq_ignore              | 26  level 2
        .long   irq_ignore              | 27  level 3
        .long   irq_link                | 28  level 4: link
        .long   irq_ignore              | 29  level 5: programmable timer
        .long   irq_on                  | 30  level 6: ON key
        .long   irq_ignore              | 31  level 7
        .rept   16                      | 32-47: TRAP #0-#15
        .long   irq_ignore
        .endr
        .rept   16                      | 48-63: reserved
        .long   fault
        .endr
vectors_end:

        .text
        .globl  cold_start
        .globl  warm_start
cold_start:
        move.w  #0x2700,%sr
        moveq   #1,%d7
        bra.s   1f
warm_start:
        move.w  #0x2700,%sr
        moveq   #0,%d7
1:      movea.l #__stack_top,%sp
        lea     vectors,%a0             | vectors into RAM, the reset's entry
        suba.l  %a1,%a1                 | there being warm_start
        move.w  #(vectors_end - vectors) / 4 - 1,%d0
2:      move.l  (%a0)+,(%a1)+
        dbra    %d0,2b
        move.l  #warm_start,4.w
        lea     __data_load,%a0         | initialised variables
        lea     __data_start,%a1
        move.l  #__data_end,%d0
        sub.l   %a1,%d0
        lsr.l   #2,%d0
        bra.s   4f
3:      move.l  (%a0)+,(%a1)+
4:      dbra    %d0,3b
        lea     __bss_start,%a1         | and the others, zero
        move.l  #__bss_end,%d0
        sub.l   %a1,%d0
        lsr.l   #2,%d0
        bra.s   6f
5:      clr.l   (%a1)+
6:      dbra    %d0,5b
        move.l  %d7,-(%sp)
        jsr     system_main
        bra     warm_start

| Anything unexpected (an illegal instruction, an address error): the
| system starts again as after "Reset TI-92", keeping what it holds.
fault:
        movem.l %d0-%d7/%a0-%a7,0x300.w     | kept for a debugger: registers
        move.l  (%sp),0x340.w               | and the exception's frame
        move.l  4(%sp),0x344.w
        move.l  8(%sp),0x348.w
        move.l  12(%sp),0x34C.w
        addq.w  #1,0x350.w                  | faults since the RAM was cleared
        bra     warm_start

irq_ignore:
        rte

irq_scan:
        movem.l %d0-%d1/%a0-%a1,-(%sp)
        jsr     kbd_interrupt
        jsr     link_tick
        movem.l (%sp)+,%d0-%d1/%a0-%a1
        rte

| The ON key: raised every 16th tick while it is held.
irq_on:
        st      on_pressed
        rte

| The link (link.c): raised while a byte waits, and when the system asks.
irq_link:
        movem.l %d0-%d1/%a0-%a1,-(%sp)
        jsr     link_interrupt
        movem.l (%sp)+,%d0-%d1/%a0-%a1
        rte

        .section .note.GNU-stack,"",%progbits
