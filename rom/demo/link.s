| The demo's side of the link: it receives one variable or one backup
| from a computer and shows what arrived on the LINK line.
|
| Packets, both ways: machine id, command, 16-bit length (low byte
| first), and for headers (0x06) and data (0x15) the data and their
| 16-bit sum (low byte first). The demo answers as a calculator does:
|
|   variable:  header -> ACK, CTS; data -> ACK; end of transmission -> ACK
|   backup:    first header (its size) -> ACK; each later header (size 0,
|              or the chunk's size from a computer on a cable) -> ACK,
|              CTS; each chunk -> ACK; end of transmission -> ACK
|
| A packet whose sum is wrong is asked for again with 89 56 00 01.
| The received bytes are kept in RAM from DATA_BUF on.

        .equ    REG_LINK_CTL, 0x60000C      | bit 1: link interrupt request
        .equ    REG_LINK_ST,  0x60000D      | bit 5: a link byte is waiting
        .equ    REG_LINK_IO,  0x60000F

        .equ    MID_CALC,     0x89          | TI-92 to computer
        .equ    CMD_HEADER,   0x06
        .equ    CMD_CTS,      0x09
        .equ    CMD_DATA,     0x15
        .equ    CMD_ACK,      0x56
        .equ    CMD_EOT,      0x92
        .equ    TYPE_BACKUP,  0x1D

        .equ    DATA_BUF,     0x10000       | received data
        .equ    DATA_END,     0x3E000       | below the stack
        .equ    RX_BURST,     512           | bytes read per interrupt at most

        .equ    LINE_LINK,    12
        .equ    COL_LABEL,    2
        .equ    COL_VALUE,    10
        .equ    LINK_FIELD,   20

| Variables, after the main program's.
        .equ    LVARS,        0x5D00
        .equ    rx_count,     LVARS + 0x00  | long: bytes of the packet so far
        .equ    data_ptr,     LVARS + 0x04  | long: where the next data packet goes
        .equ    var_size,     LVARS + 0x08  | long: size from the header
        .equ    total,        LVARS + 0x0C  | long: data bytes received
        .equ    rx_len,       LVARS + 0x10  | word: data length of the packet
        .equ    rx_sum,       LVARS + 0x12  | word: sum of its data so far
        .equ    rx_check,     LVARS + 0x14  | word: the sum it carries
        .equ    resends,      LVARS + 0x16  | word: resend requests sent
        .equ    rx_head,      LVARS + 0x18  | 4 bytes: the packet's first bytes
        .equ    state,        LVARS + 0x1C  | byte: one of ST_*
        .equ    ST_NONE,      0
        .equ    ST_VAR,       1             | receiving a variable
        .equ    ST_BACKUP,    2             | receiving a backup
        .equ    ST_VAR_DONE,  3
        .equ    ST_BACKUP_DONE, 4
        .equ    replied,      LVARS + 0x1D  | byte: nonzero once this interrupt answered
        .equ    var_type,     LVARS + 0x1E  | byte
        .equ    var_name,     LVARS + 0x20  | 9 bytes: the name and a NUL
        .equ    hdr_buf,      LVARS + 0x40  | 32 bytes: header data
        .equ    HDR_MAX,      32
        .equ    text_buf,     LVARS + 0x60  | 32 bytes: the LINK line's text
        .equ    digit_buf,    LVARS + 0x80  | 12 bytes: digits, built backwards
        .equ    LVARS_BYTES,  0x90

        .text
        .globl  link_init
        .globl  irq_link
        .globl  link_draw

link_init:
        movea.l #LVARS,%a0
        moveq   #LVARS_BYTES / 4 - 1,%d0
1:      clr.l   (%a0)+
        dbra    %d0,1b
        move.l  #DATA_BUF,data_ptr
        rts

| Level 4: acknowledge the request, then take the waiting bytes until
| one of them completes a packet that is answered (the answer's reply
| comes with a later interrupt) or the burst is used up.
irq_link:
        movem.l %d0-%d7/%a0-%a1,-(%sp)
        clr.b   REG_LINK_CTL
        clr.b   replied
        move.w  #RX_BURST - 1,%d7
1:      btst    #5,REG_LINK_ST
        beq   2f
        move.b  REG_LINK_IO,%d0
        bsr   rx_byte
        tst.b   replied
        dbne    %d7,1b
2:      movem.l (%sp)+,%d0-%d7/%a0-%a1
        rte

| One received byte in d0. Uses d1-d3, a0.
rx_byte:
        move.l  rx_count,%d1
        cmpi.l  #4,%d1
        bhs   body
        lea     rx_head,%a0
        move.b  %d0,0(%a0,%d1.w)
        addq.l  #1,%d1
        move.l  %d1,rx_count
        cmpi.l  #4,%d1
        bne   9f
        moveq   #0,%d2                  | length, low byte first
        move.b  rx_head + 3,%d2
        lsl.w   #8,%d2
        move.b  rx_head + 2,%d2
        move.w  %d2,rx_len
        clr.w   rx_sum
        move.b  rx_head + 1,%d0
        cmpi.b  #CMD_HEADER,%d0
        beq   9f
        cmpi.b  #CMD_DATA,%d0
        beq   9f
        clr.l   rx_count                | a packet without data is complete
        bra     packet_plain
9:      rts

body:
        move.l  %d1,%d2
        subq.l  #4,%d2                  | index into the data
        moveq   #0,%d3
        move.w  rx_len,%d3
        addq.l  #1,%d1
        move.l  %d1,rx_count
        cmp.l   %d3,%d2
        bhs   checksum
        moveq   #0,%d1
        move.b  %d0,%d1
        add.w   %d1,rx_sum
        cmpi.b  #CMD_HEADER,rx_head + 1
        bne   1f
        cmpi.l  #HDR_MAX,%d2
        bhs   9f
        lea     hdr_buf,%a0
        move.b  %d0,0(%a0,%d2.w)
        rts
1:      movea.l data_ptr,%a0            | data beyond the buffer are not kept
        adda.l  %d2,%a0
        cmpa.l  #DATA_END,%a0
        bhs   9f
        move.b  %d0,(%a0)
9:      rts

checksum:
        sub.l   %d3,%d2
        bne   1f
        move.b  %d0,rx_check + 1        | low byte
        rts
1:      move.b  %d0,rx_check
        clr.l   rx_count
        move.w  rx_check,%d0
        cmp.w   rx_sum,%d0
        beq   packet_data
        addq.w  #1,resends
        moveq   #CMD_ACK,%d0
        move.w  #0x0100,%d1             | 89 56 00 01: send that packet again
        bra     send

| A complete packet without data: only the end of transmission matters.
| It is acknowledged, as a computer on a cable waits for that.
packet_plain:
        cmpi.b  #CMD_EOT,rx_head + 1
        bne   9f
        cmpi.b  #ST_VAR,state
        bne   1f
        move.b  #ST_VAR_DONE,state
        bra   2f
1:      cmpi.b  #ST_BACKUP,state
        bne   3f
        move.b  #ST_BACKUP_DONE,state
2:      st      dirty
3:      moveq   #CMD_ACK,%d0
        moveq   #0,%d1
        bra     send
9:      rts

| A complete packet with data and a good sum.
packet_data:
        cmpi.b  #CMD_DATA,rx_head + 1
        bne   header
        moveq   #0,%d0
        move.w  rx_len,%d0
        add.l   %d0,total
        add.l   %d0,data_ptr
        cmpi.l  #DATA_END,data_ptr
        bls   1f
        move.l  #DATA_END,data_ptr
1:      moveq   #CMD_ACK,%d0
        moveq   #0,%d1
        bra     send

| Variable header: size (4 bytes, low first), type, name length, name.
header:
        lea     hdr_buf,%a0
        move.b  3(%a0),%d0
        lsl.l   #8,%d0
        move.b  2(%a0),%d0
        lsl.l   #8,%d0
        move.b  1(%a0),%d0
        lsl.l   #8,%d0
        move.b  (%a0),%d0
        cmpi.b  #TYPE_BACKUP,4(%a0)
        bne   variable
        cmpi.b  #ST_BACKUP,state        | while a backup comes in, a backup
        beq   ack_cts                   | header announces its next chunk
        move.l  %d0,var_size            | the first header of a backup
        move.b  #ST_BACKUP,state
        bsr     start_data
        st      dirty
        moveq   #CMD_ACK,%d0
        moveq   #0,%d1
        bra     send

variable:
        move.l  %d0,var_size
        move.b  4(%a0),var_type
        moveq   #0,%d1                  | the name, at most 8 characters shown
        move.b  5(%a0),%d1
        cmpi.w  #8,%d1
        bls   1f
        moveq   #8,%d1
1:      lea     6(%a0),%a0
        lea     var_name,%a1
        bra   3f
2:      move.b  (%a0)+,(%a1)+
3:      dbra    %d1,2b
        clr.b   (%a1)
        move.b  #ST_VAR,state
        bsr     start_data
        st      dirty
ack_cts:
        moveq   #CMD_ACK,%d0
        moveq   #0,%d1
        bsr     send
        moveq   #CMD_CTS,%d0
        moveq   #0,%d1
        bra     send

start_data:
        move.l  #DATA_BUF,data_ptr
        clr.l   total
        rts

| Sends MID_CALC, command d0, length d1 (a word, low byte first).
send:
        move.b  #MID_CALC,REG_LINK_IO
        move.b  %d0,REG_LINK_IO
        move.b  %d1,REG_LINK_IO
        lsr.w   #8,%d1
        move.b  %d1,REG_LINK_IO
        st      replied
        rts

| ---------------------------------------------------------------------------
| The LINK line: "NONE", "RECEIVING", "name type size" (type in hex), or
| "BACKUP size". Called by the main loop's redraw.
link_draw:
        lea     label_link,%a0
        moveq   #LINE_LINK,%d0
        moveq   #COL_LABEL,%d1
        moveq   #0,%d3
        bsr     draw_string
        lea     text_buf,%a1
        move.b  state,%d0
        lea     text_none,%a0
        tst.b   %d0
        beq   show
        lea     text_receiving,%a0
        cmpi.b  #ST_VAR_DONE,%d0
        blo   show
        beq   1f
        lea     text_backup,%a0
2:      move.b  (%a0)+,(%a1)+
        bne   2b
        subq.l  #1,%a1
        bra   size
1:      lea     var_name,%a0
3:      move.b  (%a0)+,(%a1)+
        bne   3b
        move.b  #' ',-1(%a1)
        move.b  var_type,%d0
        lsr.b   #4,%d0
        bsr   hex_digit
        move.b  var_type,%d0
        bsr   hex_digit
size:
        move.b  #' ',(%a1)+
        move.l  total,%d0
        bsr   decimal
        clr.b   (%a1)
        lea     text_buf,%a0
show:
        moveq   #LINE_LINK,%d0
        moveq   #COL_VALUE,%d1
        moveq   #LINK_FIELD,%d3
        bra     draw_string

| The low four bits of d0 as a hex digit at a1.
hex_digit:
        andi.b  #0x0F,%d0
        addi.b  #'0',%d0
        cmpi.b  #'9',%d0
        bls   1f
        addi.b  #'A' - '9' - 1,%d0
1:      move.b  %d0,(%a1)+
        rts

| d0.l in decimal at a1, without leading zeros. Each step divides the
| 32-bit value by 10 in two 16-bit halves, as DIVU takes 32 / 16 bits
| but gives only a 16-bit quotient.
decimal:
        lea     digit_buf + 11,%a0
        clr.b   (%a0)
1:      move.l  %d0,%d2
        clr.w   %d2
        swap    %d2                     | high word
        divu.w  #10,%d2                 | remainder : quotient of the high word
        move.w  %d2,%d3
        swap    %d3                     | quotient high in d3's high word
        move.w  %d0,%d2                 | remainder : low word
        divu.w  #10,%d2
        move.w  %d2,%d3                 | d3 = the whole quotient
        swap    %d2
        addi.b  #'0',%d2
        move.b  %d2,-(%a0)
        move.l  %d3,%d0
        bne   1b
2:      move.b  (%a0)+,(%a1)+
        bne   2b
        subq.l  #1,%a1
        rts

        .section .rodata
label_link:     .asciz  "LINK"
text_none:      .asciz  "NONE"
text_receiving: .asciz  "RECEIVING"
text_backup:    .asciz  "BACKUP"
