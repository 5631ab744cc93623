| The demo's side of the link: it receives one variable or one backup
| from a computer, shows what arrived, and gives a received variable back,
| asked for by name or sent with the ENTER key.
|
| Packets, both ways: machine id, command, 16-bit length (low byte
| first), and for the commands that carry data (variable header 0x06,
| data 0x15, skip 0x36, delete 0x88, request 0xA2, request to send 0xC9)
| the data and their 16-bit sum (low byte first). The demo answers as a
| calculator does:
|
|   variable:  header -> ACK, CTS; data -> ACK; end of transmission -> ACK
|   backup:    first header (its size) -> ACK; each later header (size 0,
|              or the chunk's size from a computer on a cable) -> ACK,
|              CTS; each chunk -> ACK; end of transmission -> ACK
|   ready check (0x68) -> ACK
|   request for the variable it holds -> ACK, then it sends it as below;
|              for any other -> ACK, skip (code 1)
|   sending:   header -> (ACK), CTS from the computer; ACK, data -> ACK;
|              end of transmission -> ACK
|
| A packet whose sum is wrong is asked for again with 89 56 00 01. A
| packet left unfinished for a second is dropped, and so is a sending the
| computer stops answering for a second. What went wrong shows on the
| ERROR line until a good packet comes. The received bytes are kept in
| RAM from DATA_BUF on; a variable is sent back with its header's size,
| type and name and its data as they came.

        .equ    REG_LINK_CTL, 0x60000C      | bit 1: link interrupt request
        .equ    REG_LINK_ST,  0x60000D      | bit 5: a link byte is waiting
        .equ    REG_LINK_IO,  0x60000F
        .equ    LINK_IRQ,     0x02

        .equ    MID_CALC,     0x89          | TI-92 to computer
        .equ    CMD_HEADER,   0x06
        .equ    CMD_CTS,      0x09
        .equ    CMD_DATA,     0x15
        .equ    CMD_SKIP,     0x36
        .equ    CMD_ACK,      0x56
        .equ    CMD_READY,    0x68
        .equ    CMD_DELETE,   0x88
        .equ    CMD_EOT,      0x92
        .equ    CMD_REQUEST,  0xA2
        .equ    CMD_RTS,      0xC9
        .equ    TYPE_BACKUP,  0x1D
        .equ    SKIP_EXIT,    1

        .equ    DATA_BUF,     0x10000       | received data
        .equ    DATA_END,     0x3E000       | below the stack
        .equ    RX_BURST,     512           | bytes read per interrupt at most
        .equ    LINK_TIMEOUT, 256           | level-1 interrupts: one second
        .equ    NAME_MAX,     17            | folder, backslash and name

| The keys that send the variable back: ENTER, both of them (keyboard
| row, column).
        .equ    ENTER1_ROW,   9
        .equ    ENTER1_COL,   6
        .equ    ENTER2_ROW,   6
        .equ    ENTER2_COL,   1

        .equ    LINE_LINK,    12
        .equ    LINE_NAME,    13            | the name, when LINK has no room for it
        .equ    LINE_ERROR,   14
        .equ    LINE_SEND,    15
        .equ    COL_LABEL,    2
        .equ    COL_VALUE,    10
        .equ    LINK_FIELD,   20
        .equ    LABEL_FIELD,  8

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
        .equ    var_name,     LVARS + 0x20  | 18 bytes: the name and a NUL
        .equ    hdr_buf,      LVARS + 0x40  | 32 bytes: data of packets other than 0x15
        .equ    HDR_MAX,      32
        .equ    text_buf,     LVARS + 0x60  | 32 bytes: the LINK line's text
        .equ    digit_buf,    LVARS + 0x80  | 12 bytes: digits, built backwards
        .equ    idle,         LVARS + 0x8C  | word: level-1 interrupts since the last byte
        .equ    tx_state,     LVARS + 0x8E  | byte: one of TX_*
        .equ    TX_NONE,      0
        .equ    TX_WAIT_CTS,  1             | header sent
        .equ    TX_WAIT_ACK,  2             | data sent
        .equ    TX_WAIT_END,  3             | end of transmission sent
        .equ    tx_request,   LVARS + 0x8F  | byte: ENTER was pressed
        .equ    held,         LVARS + 0x90  | byte: a whole variable is held
        .equ    error_text,   LVARS + 0x92  | long: the ERROR line's text, 0 for none
        .equ    send_text,    LVARS + 0x96  | long: the SEND line's text, 0 for none
        .equ    tx_buf,       LVARS + 0xA0  | 32 bytes: the header sent back
        .equ    LVARS_BYTES,  0xC0

        .text
        .globl  link_init
        .globl  irq_link
        .globl  link_draw
        .globl  link_tick
        .globl  link_key

link_init:
        movea.l #LVARS,%a0
        moveq   #LVARS_BYTES / 4 - 1,%d0
1:      clr.l   (%a0)+
        dbra    %d0,1b
        move.l  #DATA_BUF,data_ptr
        rts

| Called on every level-1 interrupt: counts the time since the last byte.
| When a second has gone by, the link's interrupt is requested, whose
| handler drops what waited that long.
link_tick:
        cmpi.w  #LINK_TIMEOUT,idle
        bhs   9f
        addq.w  #1,idle
        cmpi.w  #LINK_TIMEOUT,idle
        bne   9f
        move.b  #LINK_IRQ,REG_LINK_CTL
9:      rts

| Called with a key newly pressed, row in d1, column in d0: ENTER asks
| the link's handler (through its interrupt, so that no answer it is
| sending is cut into) to send the variable back.
link_key:
        cmpi.b  #ENTER1_ROW,%d1
        bne   1f
        cmpi.b  #ENTER1_COL,%d0
        beq   2f
1:      cmpi.b  #ENTER2_ROW,%d1
        bne   9f
        cmpi.b  #ENTER2_COL,%d0
        bne   9f
2:      st      tx_request
        move.b  #LINK_IRQ,REG_LINK_CTL
9:      rts

| Level 4: acknowledge the request, drop what timed out, start a sending
| asked for with ENTER, then take the waiting bytes until one of them
| completes a packet that is answered (the answer's reply comes with a
| later interrupt) or the burst is used up.
irq_link:
        movem.l %d0-%d7/%a0-%a2,-(%sp)
        clr.b   REG_LINK_CTL
        clr.b   replied
        cmpi.w  #LINK_TIMEOUT,idle
        blo   3f
        tst.l   rx_count
        beq   4f
        clr.l   rx_count                | the rest of this packet never came
        move.l  #text_timeout,error_text
        st      dirty
4:      tst.b   tx_state
        beq   3f
        bsr     tx_stop                 | the computer stopped answering
        move.l  #text_no_answer,error_text
3:      tst.b   tx_request
        beq   5f
        clr.b   tx_request
        bsr     tx_start
5:      move.w  #RX_BURST,%d7           | bytes this interrupt may still take
1:      btst    #5,REG_LINK_ST
        beq   2f
        bsr     fast_data
        tst.w   %d7
        beq   2f
        btst    #5,REG_LINK_ST
        beq   2f
        move.b  REG_LINK_IO,%d0
        clr.w   idle
        bsr   rx_byte
        subq.w  #1,%d7
        beq   2f
        tst.b   replied
        beq   1b
2:      movem.l (%sp)+,%d0-%d7/%a0-%a2
        rte

| The data of a data packet, while bytes wait, straight into the buffer:
| what rx_byte does with them, in six instructions a byte instead of some
| thirty, so that a calculator running at its real speed keeps up with a
| computer that sends tens of kilobytes at once. Takes nothing outside a
| data packet's data, or where the data would pass the buffer's end (there
| rx_byte drops them). d7: bytes the interrupt may still take, lowered by
| those taken. Uses d1-d6, a0-a2.
fast_data:
        cmpi.l  #4,rx_count
        blo   9f
        cmpi.b  #CMD_DATA,rx_head + 1
        bne   9f
        move.l  rx_count,%d2
        subq.l  #4,%d2                  | index into the data
        moveq   #0,%d5
        move.w  rx_len,%d5
        sub.l   %d2,%d5                 | data bytes still to come
        bls   9f                        | none: the sum is next
        movea.l data_ptr,%a0
        adda.l  %d2,%a0
        move.l  %a0,%d3
        add.l   %d5,%d3
        cmpi.l  #DATA_END,%d3
        bhi   9f
        moveq   #0,%d6                  | at most d7 bytes, at most the rest
        move.w  %d7,%d6
        cmp.l   %d5,%d6
        bls   1f
        move.w  %d5,%d6
1:      subq.w  #1,%d6
        move.w  %d6,%d2                 | the count, less one
        lea     REG_LINK_ST,%a1
        lea     REG_LINK_IO,%a2
        move.w  rx_sum,%d4
        moveq   #0,%d1
2:      btst    #5,(%a1)
        beq   3f
        move.b  (%a2),%d1
        move.b  %d1,(%a0)+
        add.w   %d1,%d4
        dbra    %d6,2b
3:      move.w  %d4,rx_sum
        sub.w   %d6,%d2                 | bytes taken
        beq   9f
        moveq   #0,%d3
        move.w  %d2,%d3
        add.l   %d3,rx_count
        sub.w   %d2,%d7
        clr.w   idle
9:      rts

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
        lea     data_cmds,%a0           | does this command carry data?
        move.b  rx_head + 1,%d0
1:      move.b  (%a0)+,%d1
        beq   2f
        cmp.b   %d1,%d0
        beq   9f
        bra   1b
2:      clr.l   rx_count                | a packet without data is complete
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
        cmpi.b  #CMD_DATA,rx_head + 1
        beq   1f
        cmpi.l  #HDR_MAX,%d2            | other packets' data: the first 32 bytes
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
        move.l  #text_checksum,error_text
        st      dirty
        moveq   #CMD_ACK,%d0
        move.w  #0x0100,%d1             | 89 56 00 01: send that packet again
        bra     send

| A complete packet without data.
packet_plain:
        move.b  rx_head + 1,%d0
        cmpi.b  #CMD_EOT,%d0
        beq   end_of_transmission
        cmpi.b  #CMD_READY,%d0
        beq   ack
        cmpi.b  #CMD_CTS,%d0
        beq   clear_to_send
        cmpi.b  #CMD_ACK,%d0
        beq   acknowledged
        rts

| The end of a transfer to the calculator: a variable shorter than its
| header announced is not kept for sending back. It is acknowledged, as
| a computer on a cable waits for that.
end_of_transmission:
        cmpi.b  #ST_VAR,state
        bne   1f
        move.b  #ST_VAR_DONE,state
        move.l  total,%d0
        cmp.l   var_size,%d0
        blo   3f
        st      held
        move.l  #text_press,send_text
        bra   2f
3:      move.l  #text_short,error_text
        bra   2f
1:      cmpi.b  #ST_BACKUP,state
        bne   ack
        move.b  #ST_BACKUP_DONE,state
2:      st      dirty
ack:
        moveq   #CMD_ACK,%d0
        moveq   #0,%d1
        bra     send

| The computer is ready for the data of the variable being sent.
clear_to_send:
        cmpi.b  #TX_WAIT_CTS,tx_state
        bne   9f
        bsr     ack
        moveq   #CMD_DATA,%d0
        lea     DATA_BUF,%a0
        move.w  total + 2,%d1
        bsr     send_packet
        move.b  #TX_WAIT_ACK,tx_state
9:      rts

| The computer took the data (then the end is sent) or the end.
acknowledged:
        cmpi.b  #TX_WAIT_ACK,tx_state
        bne   1f
        move.b  #CMD_EOT,%d0
        moveq   #0,%d1
        bsr     send
        move.b  #TX_WAIT_END,tx_state
        rts
1:      cmpi.b  #TX_WAIT_END,tx_state
        bne   9f
        clr.b   tx_state
        move.l  #text_sent,send_text
        st      dirty
9:      rts

| A complete packet with data and a good sum: whatever went wrong before
| has been put right.
packet_data:
        clr.l   error_text
        st      dirty
        move.b  rx_head + 1,%d0
        cmpi.b  #CMD_HEADER,%d0
        beq   header
        cmpi.b  #CMD_REQUEST,%d0
        beq   request
        cmpi.b  #CMD_SKIP,%d0
        beq   skipped
        cmpi.b  #CMD_DATA,%d0
        bne   9f
        moveq   #0,%d0
        move.w  rx_len,%d0
        add.l   %d0,total
        add.l   %d0,data_ptr
        cmpi.l  #DATA_END,data_ptr
        bls   ack
        move.l  #DATA_END,data_ptr
        bra     ack
9:      rts

| The computer refused what is being sent to it.
skipped:
        tst.b   tx_state
        beq   9f
        bsr     tx_stop
        move.l  #text_refused,error_text
9:      rts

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
        bra     ack

variable:
        move.l  %d0,var_size
        move.b  4(%a0),var_type
        moveq   #0,%d1                  | the name, at most NAME_MAX characters kept
        move.b  5(%a0),%d1
        cmpi.w  #NAME_MAX,%d1
        bls   1f
        moveq   #NAME_MAX,%d1
1:      lea     6(%a0),%a0
        lea     var_name,%a1
        bra   3f
2:      move.b  (%a0)+,(%a1)+
3:      dbra    %d1,2b
        clr.b   (%a1)
        move.b  #ST_VAR,state
        bsr     start_data
ack_cts:
        bsr     ack
        moveq   #CMD_CTS,%d0
        moveq   #0,%d1
        bra     send

| A transfer to the calculator begins: what it held is given up.
start_data:
        bsr     tx_stop
        move.l  #DATA_BUF,data_ptr
        clr.l   total
        clr.b   held
        clr.l   send_text
        st      dirty
        rts

| Request: size (4 bytes), type, name length, name. The variable held is
| sent when the name asked for is its name, folders aside and whatever
| the case; any other request is skipped.
request:
        bsr     ack
        tst.b   held
        beq   1f
        tst.b   tx_state
        bne   1f
        lea     hdr_buf + 6,%a0
        moveq   #0,%d1
        move.b  hdr_buf + 5,%d1
        cmpi.w  #HDR_MAX - 6,%d1
        bhi   1f
        bsr     name_part
        movea.l %a0,%a2
        move.w  %d1,%d4
        lea     var_name,%a0
        moveq   #-1,%d1
2:      addq.w  #1,%d1                  | the held name's length
        tst.b   0(%a0,%d1.w)
        bne   2b
        bsr     name_part
        move.l  %a0,%d5
        movea.l %a2,%a1
        move.w  %d4,%d2
        bsr     same_text
        bne   1f
        movea.l %d5,%a1                 | a request is answered with the
        bra     tx_header               | name alone, as it was asked for
1:      move.l  #text_not_found,error_text
        moveq   #CMD_SKIP,%d0
        lea     skip_code,%a0
        moveq   #1,%d1
        bra     send_packet

| a0, d1.w: a name of d1 bytes; returns in a0, d1 the part after its
| last backslash (all of it without one). Uses d2, d3.
name_part:
        moveq   #0,%d2
        moveq   #0,%d3
        bra   2f
1:      cmpi.b  #0x5C,0(%a0,%d2.w)        | backslash
        bne   3f
        move.w  %d2,%d3
        addq.w  #1,%d3
3:      addq.w  #1,%d2
2:      cmp.w   %d1,%d2
        blo   1b
        adda.w  %d3,%a0
        sub.w   %d3,%d1
        rts

| Z set when the d1.w bytes at a0 and the d2.w bytes at a1 are the same
| text, small and capital letters alike. Uses d0, d3.
same_text:
        cmp.w   %d1,%d2
        bne   9f
        bra   2f
1:      move.b  (%a0)+,%d0
        bsr   upper
        move.b  %d0,%d3
        move.b  (%a1)+,%d0
        bsr   upper
        cmp.b   %d0,%d3
        bne   9f
2:      dbra    %d1,1b
        moveq   #0,%d0
9:      rts

upper:
        cmpi.b  #'a',%d0
        blo   1f
        cmpi.b  #'z',%d0
        bhi   1f
        subi.b  #'a' - 'A',%d0
1:      rts

| ENTER: the variable held goes to the computer, unasked, with its whole
| name, folder included.
tx_start:
        tst.b   held
        beq   9f
        tst.b   tx_state
        bne   9f
        lea     var_name,%a1
        bra     tx_header
9:      rts

| Sends the header of the variable held: its size and type as they came,
| and the name at a1. The computer answers with clear-to-send.
tx_header:
        lea     tx_buf,%a0
        move.l  var_size,%d0
        moveq   #4 - 1,%d1
1:      move.b  %d0,(%a0)+
        lsr.l   #8,%d0
        dbra    %d1,1b
        move.b  var_type,(%a0)+
        movea.l %a0,%a2                 | the name's length goes here
        addq.l  #1,%a0
        moveq   #0,%d1
2:      move.b  (%a1)+,%d0
        beq   3f
        move.b  %d0,(%a0)+
        addq.w  #1,%d1
        bra   2b
3:      move.b  %d1,(%a2)
        addq.w  #6,%d1
        moveq   #CMD_HEADER,%d0
        lea     tx_buf,%a0
        bsr     send_packet
        move.b  #TX_WAIT_CTS,tx_state
        move.l  #text_sending,send_text
        clr.w   idle
        st      dirty
        rts

| Ends a sending that did not finish; ENTER may try again.
tx_stop:
        tst.b   tx_state
        beq   9f
        clr.b   tx_state
        move.l  #text_press,send_text
        st      dirty
9:      rts

| Sends MID_CALC, command d0, length d1 (a word, low byte first).
send:
        move.b  #MID_CALC,REG_LINK_IO
        move.b  %d0,REG_LINK_IO
        move.b  %d1,REG_LINK_IO
        lsr.w   #8,%d1
        move.b  %d1,REG_LINK_IO
        st      replied
        rts

| Sends MID_CALC, command d0, the d1.w bytes at a0 as data and their sum.
| Uses d2, d3.
send_packet:
        move.b  #MID_CALC,REG_LINK_IO
        move.b  %d0,REG_LINK_IO
        move.b  %d1,REG_LINK_IO
        move.w  %d1,%d2
        lsr.w   #8,%d2
        move.b  %d2,REG_LINK_IO
        moveq   #0,%d2
        moveq   #0,%d3
        bra   2f
1:      move.b  (%a0)+,%d2
        move.b  %d2,REG_LINK_IO
        add.w   %d2,%d3
2:      dbra    %d1,1b
        move.b  %d3,REG_LINK_IO
        lsr.w   #8,%d3
        move.b  %d3,REG_LINK_IO
        st      replied
        rts

| ---------------------------------------------------------------------------
| The link's lines, called by the main loop's redraw. LINK: "NONE",
| "RECEIVING", "name type size" (type in hex), or "BACKUP size"; when a
| variable's line would not fit, LINK shows "type size" and NAME the name.
| ERROR: what went wrong, when something did. SEND: how the variable held
| goes back.
link_draw:
        lea     label_link,%a0
        moveq   #LINE_LINK,%d0
        moveq   #COL_LABEL,%d1
        moveq   #0,%d3
        bsr     draw_string
        suba.l  %a2,%a2                 | no NAME line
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
        movea.l %a1,%a2                 | where the type begins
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
        move.l  %a1,%d0
        sub.l   %a0,%d0
        cmpi.l  #LINK_FIELD,%d0
        bhi   4f
        suba.l  %a2,%a2                 | it fits: no NAME line
        bra   show
4:      movea.l %a2,%a0                 | LINK: type and size
        clr.b   -1(%a2)                 | NAME: the name
show:
        moveq   #LINE_LINK,%d0
        moveq   #COL_VALUE,%d1
        moveq   #LINK_FIELD,%d3
        bsr     draw_string
        moveq   #LINE_NAME,%d0
        lea     label_name,%a0
        lea     text_buf,%a1
        move.l  %a2,%d1
        bne   5f
        suba.l  %a0,%a0
5:      bsr   draw_pair
        moveq   #LINE_ERROR,%d0
        lea     label_error,%a0
        movea.l error_text,%a1
        move.l  %a1,%d1
        bne   6f
        suba.l  %a0,%a0
6:      bsr   draw_pair
        moveq   #LINE_SEND,%d0
        lea     label_send,%a0
        movea.l send_text,%a1
        move.l  %a1,%d1
        bne   draw_pair
        suba.l  %a0,%a0
| Line d0: the label at a0 and the value at a1, or blank when a0 is 0.
draw_pair:
        move.l  %a0,%d1
        bne   1f
        lea     text_empty,%a0
        moveq   #COL_LABEL,%d1
        moveq   #LABEL_FIELD + LINK_FIELD,%d3
        bra     draw_string
1:      moveq   #COL_LABEL,%d1
        moveq   #LABEL_FIELD,%d3
        bsr     draw_string
        movea.l %a1,%a0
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
| The commands whose packets carry data, ended by 0.
data_cmds:      .byte   CMD_HEADER, CMD_DATA, CMD_SKIP, CMD_DELETE, CMD_REQUEST, CMD_RTS, 0
skip_code:      .byte   SKIP_EXIT
label_link:     .asciz  "LINK"
label_name:     .asciz  "NAME"
label_error:    .asciz  "ERROR"
label_send:     .asciz  "SEND"
text_none:      .asciz  "NONE"
text_empty:     .asciz  ""
text_receiving: .asciz  "RECEIVING"
text_backup:    .asciz  "BACKUP"
text_checksum:  .asciz  "BAD CHECKSUM"
text_timeout:   .asciz  "TIMEOUT"
text_short:     .asciz  "INCOMPLETE"
text_no_answer: .asciz  "NO ANSWER"
text_refused:   .asciz  "REFUSED"
text_not_found: .asciz  "NOT FOUND"
text_press:     .asciz  "PRESS ENTER"
text_sending:   .asciz  "SENDING"
text_sent:      .asciz  "SENT"
