| Entry of the benchmark workload: the image's first two longs are the reset
| stack pointer and entry point; the code runs from ROM at 0x200000, data
| and stack live in RAM.
    .section .vectors, "a"
    .long   __stack_top
    .long   _start

    .text
    .globl  _start
_start:
    move.w  #0x2700, %sr
    | Initialised data is stored in ROM after the code; copy it to RAM.
    lea     __data_load, %a0
    lea     __data_start, %a1
    lea     __data_end, %a2
1:  cmp.l   %a2, %a1
    bcc     2f
    move.b  (%a0)+, (%a1)+
    bra     1b
2:  lea     __bss_start, %a1
    lea     __bss_end, %a2
3:  cmp.l   %a2, %a1
    bcc     4f
    clr.b   (%a1)+
    bra     3b
4:  pea     0x100
    jsr     workload
    addq.l  #4, %sp
    stop    #0x2700
    bra     4b

    .section .note.GNU-stack, "", @progbits
