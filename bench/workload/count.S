| A fixed count of instructions for checking the benchmark's counting:
| 2 NOPs, MOVEQ, 6 passes of DBRA (5 down to -1), STOP = 10.
    .long   0x40000
    .long   0x200008
    nop
    nop
    moveq   #5, %d0
1:  dbra    %d0, 1b
    stop    #0x2700

    .section .note.GNU-stack, "", @progbits
