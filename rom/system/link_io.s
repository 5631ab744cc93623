| The link's byte loops, for the data of a data packet: a computer sends
| tens of kilobytes at once, and a byte must take a few instructions for
| the processor at its real speed to keep up (in C each takes some thirty).

        .equ    REG_LINK_ST,  0x60000D      | bit 5: a byte is waiting
        .equ    REG_LINK_IO,  0x60000F

        .text
        .globl  link_take_bytes
        .globl  link_put_bytes

| unsigned link_take_bytes(u8 *dst, unsigned max, u16 *sum): the bytes
| waiting, at most max (1 to 32767), into dst, each added to *sum; returns
| how many were taken.
link_take_bytes:
        movem.l %d2-%d4/%a2-%a3,-(%sp)
        movea.l 24(%sp),%a0                 | dst
        move.l  28(%sp),%d4                 | max
        movea.l 32(%sp),%a3                 | the sum
        moveq   #0,%d0
        tst.l   %d4
        beq.s   9f
        move.w  (%a3),%d2
        lea     REG_LINK_ST,%a1
        lea     REG_LINK_IO,%a2
        moveq   #0,%d1
        move.l  %d4,%d3
        subq.w  #1,%d3                      | the count, less one
1:      btst    #5,(%a1)
        beq.s   2f
        move.b  (%a2),%d1
        move.b  %d1,(%a0)+
        add.w   %d1,%d2
        dbra    %d3,1b
2:      move.w  %d2,(%a3)
        ext.l   %d3                         | -1 when all were taken
        addq.l  #1,%d3                      | bytes not taken
        move.l  %d4,%d0
        sub.l   %d3,%d0
9:      movem.l (%sp)+,%d2-%d4/%a2-%a3
        rts

| unsigned link_put_bytes(const u8 *src, unsigned n): n bytes (0 to 65535)
| written to the link; returns their 16-bit sum.
link_put_bytes:
        movea.l 4(%sp),%a0
        move.l  8(%sp),%d1
        moveq   #0,%d0
        tst.l   %d1
        beq.s   9f
        move.l  %d2,-(%sp)
        lea     REG_LINK_IO,%a1
        moveq   #0,%d2
        subq.w  #1,%d1
1:      move.b  (%a0)+,%d2
        move.b  %d2,(%a1)
        add.w   %d2,%d0
        dbra    %d1,1b
        move.l  (%sp)+,%d2
9:      rts

        .section .note.GNU-stack,"",%progbits
