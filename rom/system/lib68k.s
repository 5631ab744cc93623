| Multiply and divide of 32-bit integers for the 68000, which has only
| 16-bit MULU/DIVU. The C compiler calls these by the names of its own
| support library (Debian's m68k build of that library is made for the
| 68020 and cannot run here). Arguments on the stack, result in d0;
| d0-d1/a0-a1 may be changed, as the calling convention allows.

        .text
        .globl  __mulsi3
        .globl  __udivsi3
        .globl  __umodsi3
        .globl  __divsi3
        .globl  __modsi3

| a * b, low 32 bits: al*bl + ((ah*bl + al*bh) << 16).
__mulsi3:
        move.w  4(%sp),%d0              | ah
        mulu.w  10(%sp),%d0             | ah * bl
        move.w  8(%sp),%d1              | bh
        mulu.w  6(%sp),%d1              | bh * al
        add.w   %d1,%d0
        swap    %d0
        clr.w   %d0
        move.w  6(%sp),%d1              | al
        mulu.w  10(%sp),%d1             | al * bl
        add.l   %d1,%d0
        rts

| udiv: d0 = dividend, d1 = divisor (nonzero) -> d0 quotient, d1 remainder.
| A divisor of 16 bits takes two DIVU steps; a wider one a shift loop over
| the 16 quotient bits it can have.
udiv:
        cmp.l   #0xFFFF,%d1
        bhi.s   2f
        move.l  %d2,-(%sp)
        move.l  %d0,%d2
        clr.w   %d2
        swap    %d2                     | high word of the dividend
        divu.w  %d1,%d2                 | high quotient, remainder in the top
        move.l  %d2,%a0                 | (kept)
        move.w  %d0,%d2                 | remainder:low word
        divu.w  %d1,%d2
        move.l  %a0,%d0
        swap    %d0
        move.w  %d2,%d0                 | high quotient:low quotient
        clr.w   %d2
        swap    %d2
        move.l  %d2,%d1                 | remainder
        move.l  (%sp)+,%d2
        rts
2:      movem.l %d2-%d3,-(%sp)
        moveq   #0,%d2                  | remainder
        | The quotient fits in 16 bits: shift the dividend's top 16 bits
        | into the remainder at once, then do the other 16 one by one.
        swap    %d0
        move.w  %d0,%d2
        clr.w   %d0
        moveq   #15,%d3
3:      add.l   %d0,%d0
        addx.l  %d2,%d2
        bcs.s   5f                      | past 32 bits: above any divisor
        cmp.l   %d1,%d2
        bcs.s   4f
5:      sub.l   %d1,%d2
        addq.l  #1,%d0
4:      dbra    %d3,3b
        move.l  %d2,%d1
        movem.l (%sp)+,%d2-%d3
        rts

__udivsi3:
        move.l  4(%sp),%d0
        move.l  8(%sp),%d1
        bsr.s   udiv
        rts

__umodsi3:
        move.l  4(%sp),%d0
        move.l  8(%sp),%d1
        bsr.s   udiv
        move.l  %d1,%d0
        rts

| Signed: the quotient truncated toward zero, the remainder with the
| dividend's sign.
__divsi3:
        move.l  %d2,-(%sp)
        move.l  8(%sp),%d0
        move.l  12(%sp),%d1
        moveq   #0,%d2
        tst.l   %d0
        bpl.s   1f
        neg.l   %d0
        not.b   %d2
1:      tst.l   %d1
        bpl.s   2f
        neg.l   %d1
        not.b   %d2
2:      bsr     udiv
        tst.b   %d2
        beq.s   3f
        neg.l   %d0
3:      move.l  (%sp)+,%d2
        rts

__modsi3:
        move.l  %d2,-(%sp)
        move.l  8(%sp),%d0
        move.l  12(%sp),%d1
        moveq   #0,%d2
        tst.l   %d0
        bpl.s   1f
        neg.l   %d0
        not.b   %d2
1:      tst.l   %d1
        bpl.s   2f
        neg.l   %d1
2:      bsr     udiv
        move.l  %d1,%d0
        tst.b   %d2
        beq.s   3f
        neg.l   %d0
3:      move.l  (%sp)+,%d2
        rts

        .section .note.GNU-stack,"",%progbits
