| 32-bit multiply, divide and remainder for the 68000, which has only
| 16-bit MULU/MULS/DIVU/DIVS. C calling convention: arguments on the stack,
| result in d0, d0-d1/a0-a1 free.

    .text

| a * b modulo 2^32 = lo(a)*lo(b) + (hi(a)*lo(b) + lo(a)*hi(b)) << 16
    .globl  __mulsi3
__mulsi3:
    move.w  4(%sp), %d0         | hi(a)
    mulu.w  10(%sp), %d0        | hi(a) * lo(b)
    move.w  8(%sp), %d1         | hi(b)
    mulu.w  6(%sp), %d1         | lo(a) * hi(b)
    add.w   %d1, %d0
    swap    %d0
    clr.w   %d0
    move.w  6(%sp), %d1
    mulu.w  10(%sp), %d1        | lo(a) * lo(b)
    add.l   %d1, %d0
    rts

| d0 / d1 unsigned: quotient in d0, remainder in d1; d2 is clobbered.
udivmod:
    cmp.l   #0xFFFF, %d1
    bhi     .Lwide
    | A word divisor: divide the high word, then the remainder with the
    | low word; neither DIVU can overflow.
    move.l  %d0, %d2
    clr.w   %d2
    swap    %d2                 | 0 : hi
    divu.w  %d1, %d2            | rem(hi) : quot(hi)
    swap    %d0                 | lo : hi
    move.w  %d2, %d0            | lo : quot(hi)
    swap    %d0                 | quot(hi) : lo
    move.w  %d0, %d2            | rem(hi) : lo
    divu.w  %d1, %d2            | rem : quot(lo)
    move.w  %d2, %d0
    clr.w   %d2
    swap    %d2
    move.l  %d2, %d1
    rts
.Lwide:
    | A divisor of 17 bits or more leaves a 16-bit quotient: shift the low
    | word into the partial remainder one bit at a time.
    move.l  %d3, -(%sp)
    move.l  %d0, %d2
    clr.w   %d2
    swap    %d2                 | remainder starts as the high word
    swap    %d0
    clr.w   %d0                 | lo : 0, its bits go out at the top
    moveq   #15, %d3
1:  add.l   %d0, %d0
    addx.l  %d2, %d2            | carry: the remainder passed 32 bits
    bcs     2f
    cmp.l   %d1, %d2
    bcs     3f
2:  sub.l   %d1, %d2
    addq.l  #1, %d0
3:  dbra    %d3, 1b
    move.l  %d2, %d1
    move.l  (%sp)+, %d3
    rts

    .globl  __udivsi3
__udivsi3:
    move.l  %d2, -(%sp)
    move.l  8(%sp), %d0
    move.l  12(%sp), %d1
    bsr     udivmod
    move.l  (%sp)+, %d2
    rts

    .globl  __umodsi3
__umodsi3:
    move.l  %d2, -(%sp)
    move.l  8(%sp), %d0
    move.l  12(%sp), %d1
    bsr     udivmod
    move.l  %d1, %d0
    move.l  (%sp)+, %d2
    rts

| Signed forms divide the magnitudes; the quotient is negative when the
| signs differ, the remainder takes the dividend's sign (C truncation).
    .globl  __divsi3
__divsi3:
    move.l  %d2, -(%sp)
    move.l  8(%sp), %d0
    move.l  12(%sp), %d1
    move.l  %d0, %d2
    eor.l   %d1, %d2
    move.l  %d2, %a1
    tst.l   %d0
    bpl     1f
    neg.l   %d0
1:  tst.l   %d1
    bpl     2f
    neg.l   %d1
2:  bsr     udivmod
    move.l  %a1, %d2
    bpl     3f
    neg.l   %d0
3:  move.l  (%sp)+, %d2
    rts

    .globl  __modsi3
__modsi3:
    move.l  %d2, -(%sp)
    move.l  8(%sp), %d0
    move.l  12(%sp), %d1
    move.l  %d0, %a1
    tst.l   %d0
    bpl     1f
    neg.l   %d0
1:  tst.l   %d1
    bpl     2f
    neg.l   %d1
2:  bsr     udivmod
    move.l  %d1, %d0
    move.l  %a1, %d2
    bpl     3f
    neg.l   %d0
3:  move.l  (%sp)+, %d2
    rts

    .section .note.GNU-stack, "", @progbits
