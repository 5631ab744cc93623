| Graphite demo ROM: a small program for the emulated TI-92 that shows a
| title, a counter advanced by the timer interrupt, the ON key's state and
| the last key pressed, drawn with its own font into its own LCD image.
| It runs from ROM at 0x200000 with 256 KB of RAM at 0, and idles in STOP
| between interrupts.

        .equ    ROM_BASE,     0x200000
        .equ    STACK_TOP,    0x040000      | end of 256 KB of RAM

| Hardware registers.
        .equ    REG_LINK_CTL, 0x60000C      | bit 1: link interrupt request
        .equ    REG_LINK_ST,  0x60000D      | bit 5: a link byte is waiting
        .equ    REG_LINK_IO,  0x60000F
        .equ    REG_LCD_HI,   0x600010      | LCD start / 8, high byte
        .equ    REG_LCD_LO,   0x600011      | LCD start / 8, low byte
        .equ    REG_TIMER,    0x600017      | timer reload value
        .equ    REG_ROWS_HI,  0x600018      | bits 1-0 select rows 9-8 (0 = selected)
        .equ    REG_ROWS_LO,  0x600019      | bits 7-0 select rows 7-0
        .equ    REG_ON,       0x60001A      | bit 1 clear while ON is down
        .equ    REG_COLUMNS,  0x60001B      | a pressed key of a selected row reads 0

| The LCD image: 128 rows of 30 bytes in RAM, its start given to the
| hardware in units of 8 bytes.
        .equ    LCD_RAM,      0x4C00
        .equ    LCD_ROW,      30
        .equ    LCD_BYTES,    3840
        .equ    LCD_UNITS,    LCD_RAM / 8   | 0x0980

| Timer reload: the timer counts up from here and interrupts on wrapping,
| every 257 - 0xB2 = 79 hardware ticks.
        .equ    TIMER_RELOAD, 0xB2

| Variables, right after the LCD image.
        .equ    VARS,         0x5C00
        .equ    counter,      VARS + 0x00   | word: timer interrupts seen
        .equ    faults,       VARS + 0x02   | word: unexpected exceptions
        .equ    last_row,     VARS + 0x04   | byte: row of the last key, or one of:
        .equ    NO_KEY,       0xFE
        .equ    ON_KEY,       0xFF
        .equ    last_col,     VARS + 0x05   | byte: its column
        .equ    dirty,        VARS + 0x06   | byte: nonzero when the status needs redrawing
        .equ    on_down,      VARS + 0x07   | byte: 0xFF while ON is down
        .equ    prev_rows,    VARS + 0x08   | 10 bytes: keys down at the last scan, 1 = down
        .equ    num_buf,      VARS + 0x20   | 6 bytes: five digits and NUL
        .equ    key_buf,      VARS + 0x28   | 16 bytes: the key line's text
        .equ    VARS_BYTES,   0x40
        .equ    NAME_BYTES,   10            | bytes per entry of key_names

| Text lines are 8 pixel rows, columns are LCD bytes: 16 lines of 30.
        .equ    LINE_TITLE,   1
        .equ    LINE_RULE,    2
        .equ    LINE_TIMER,   4
        .equ    LINE_KEY,     6
        .equ    LINE_LAST,    7
        .equ    LINE_ON,      8
        .equ    LINE_FAULTS,  10
        .equ    COL_LABEL,    2
        .equ    COL_VALUE,    10
        .equ    KEY_FIELD,    14            | characters cleared behind a key's text

| ---------------------------------------------------------------------------
| Vectors. The reset reads the first two longs through ROM at address 0;
| start copies the whole table into RAM at 0, where the processor finds its
| vectors afterwards.

        .section .vectors,"a"
vectors:
        .long   STACK_TOP               | 0   initial supervisor stack pointer
        .long   start                   | 1   entry point
        .rept   22                      | 2-23: bus and address error, illegal,
        .long   fault                   |     divide, CHK, TRAPV, privilege,
        .endr                           |     trace, line A/F, reserved
        .long   irq_ignore              | 24  spurious
        .long   irq_keys                | 25  level 1: periodic, scans the keyboard
        .long   irq_ignore              | 26  level 2
        .long   irq_ignore              | 27  level 3
        .long   irq_link                | 28  level 4: link (link.s)
        .long   irq_timer               | 29  level 5: programmable timer
        .long   irq_on                  | 30  level 6: ON key
        .long   irq_ignore              | 31  level 7
        .rept   16                      | 32-47: TRAP #0-#15
        .long   irq_ignore
        .endr
        .rept   16                      | 48-63: reserved
        .long   fault
        .endr

| ---------------------------------------------------------------------------
        .text

        .globl  start
        .globl  draw_string
        .globl  dirty
start:
        move.w  #0x2700,%sr
        movea.l #STACK_TOP,%sp

        movea.l #ROM_BASE,%a0           | vectors into RAM
        suba.l  %a1,%a1
        move.w  #64-1,%d0
1:      move.l  (%a0)+,(%a1)+
        dbra    %d0,1b

        movea.l #LCD_RAM,%a0            | blank LCD image and variables
        move.w  #(VARS + VARS_BYTES - LCD_RAM) / 4 - 1,%d0
1:      clr.l   (%a0)+
        dbra    %d0,1b
        move.b  #NO_KEY,last_row
        bsr     link_init

        move.b  #LCD_UNITS >> 8,REG_LCD_HI
        move.b  #LCD_UNITS & 0xFF,REG_LCD_LO
        move.b  #TIMER_RELOAD,REG_TIMER
        move.b  #0xFF,REG_ROWS_HI       | no keyboard row selected
        move.b  #0xFF,REG_ROWS_LO

        bsr     draw_static
        st      dirty
        move.w  #0x2000,%sr             | all interrupts on

| The main loop redraws what the interrupts changed, then sleeps. A change
| made between the test and the STOP waits for the next interrupt, at most
| four ticks later.
idle:
        tst.b   dirty
        beq   1f
        clr.b   dirty
        bsr     draw_status
1:      stop    #0x2000
        bra   idle

| Anything unexpected: count it and start the main loop afresh.
fault:
        move.w  #0x2700,%sr
        movea.l #STACK_TOP,%sp
        addq.w  #1,faults
        st      dirty
        move.w  #0x2000,%sr
        bra   idle

irq_ignore:
        rte

| Level 5: one more timer period.
irq_timer:
        addq.w  #1,counter
        st      dirty
        rte

| Level 6, raised while ON is held.
irq_on:
        cmpi.b  #ON_KEY,last_row
        beq   1f
        move.b  #ON_KEY,last_row
        st      dirty
1:      rte

| Level 1: scan the ten keyboard rows one at a time. A key down now but not
| at the previous scan becomes the last key pressed (and is shown to the
| link, for ENTER); within a scan the last such key found wins. Also
| follows the ON key's state and the link's clock.
irq_keys:
        movem.l %d0-%d4/%a0,-(%sp)
        lea     prev_rows,%a0
        moveq   #0,%d1                  | row
        move.w  #0xFFFE,%d2             | row select: a 0 bit selects
2:      move.w  %d2,%d0
        lsr.w   #8,%d0
        move.b  %d0,REG_ROWS_HI
        move.b  %d2,REG_ROWS_LO
        move.b  REG_COLUMNS,%d0
        not.b   %d0                     | 1 = down
        move.b  (%a0),%d3
        move.b  %d0,(%a0)+
        cmp.b   %d0,%d3
        beq   4f                        | the row as before
        st      dirty                   | the keys held have changed
        not.b   %d3
        and.b   %d0,%d3                 | newly down
        beq   4f
        moveq   #7,%d4                  | bit 7 is column 0
3:      btst    %d4,%d3
        dbne    %d4,3b
        moveq   #7,%d0
        sub.b   %d4,%d0
        move.b  %d1,last_row
        move.b  %d0,last_col
        bsr     link_key
4:      rol.w   #1,%d2                  | next row
        addq.w  #1,%d1
        cmpi.w  #10,%d1
        blt   2b
        move.b  #0xFF,REG_ROWS_HI
        move.b  #0xFF,REG_ROWS_LO

        btst    #1,REG_ON
        seq     %d0                     | 0xFF while down
        cmp.b   on_down,%d0
        beq   5f
        move.b  %d0,on_down
        st      dirty
5:      bsr     link_tick
        movem.l (%sp)+,%d0-%d4/%a0
        rte

| ---------------------------------------------------------------------------
| Drawing.

| The parts of the screen that never change.
draw_static:
        lea     title,%a0
        moveq   #LINE_TITLE,%d0
        moveq   #(30 - 13) / 2,%d1
        moveq   #0,%d3
        bsr     draw_string
        movea.l #LCD_RAM + (LINE_RULE * 8 + 2) * LCD_ROW,%a0
        moveq   #LCD_ROW / 2 - 1,%d0
1:      move.w  #0xFFFF,(%a0)+
        dbra    %d0,1b
        lea     label_timer,%a0
        moveq   #LINE_TIMER,%d0
        bsr   draw_label
        lea     label_key,%a0
        moveq   #LINE_KEY,%d0
        bsr   draw_label
        lea     label_last,%a0
        moveq   #LINE_LAST,%d0
        bsr   draw_label
        lea     label_on,%a0
        moveq   #LINE_ON,%d0
        bsr   draw_label
        lea     label_faults,%a0
        moveq   #LINE_FAULTS,%d0
        bsr   draw_label
        rts

draw_label:
        moveq   #COL_LABEL,%d1
        moveq   #0,%d3
        bra     draw_string

| The values: timer count, last key, ON state, faults, and what the link
| brought.
draw_status:
        bsr     link_draw
        move.w  counter,%d0
        moveq   #LINE_TIMER,%d1
        bsr   draw_number
        move.w  faults,%d0
        moveq   #LINE_FAULTS,%d1
        bsr   draw_number

        bsr   held_key                  | KEY: the keys held now
        bsr   key_text
        cmpi.b  #2,%d7
        blt   1f
        move.b  #'+',(%a1)+             | more than one held
        clr.b   (%a1)
1:      lea     key_buf,%a0
        moveq   #LINE_KEY,%d0
        moveq   #COL_VALUE,%d1
        moveq   #KEY_FIELD,%d3
        bsr   draw_string
        move.b  last_row,%d0            | LAST: the last key pressed
        move.b  last_col,%d1
        bsr   key_text
        lea     key_buf,%a0
        moveq   #LINE_LAST,%d0
        moveq   #COL_VALUE,%d1
        moveq   #KEY_FIELD,%d3
        bsr   draw_string

        lea     text_up,%a0
        tst.b   on_down
        beq   4f
        lea     text_down,%a0
4:      moveq   #LINE_ON,%d0
        moveq   #COL_VALUE,%d1
        moveq   #4,%d3
        bra   draw_string

| The first key held now, by row then column, in d0.b (row) and d1.b
| (column); NO_KEY when none is, ON_KEY when only ON is. d7.b: how many
| keyboard keys are held.
held_key:
        movem.l %d3-%d5/%a0,-(%sp)
        lea     prev_rows,%a0
        moveq   #0,%d7
        moveq   #0,%d3                  | row
1:      move.b  (%a0)+,%d4
        moveq   #7,%d5                  | bit 7 is column 0
2:      btst    %d5,%d4
        beq   3f
        tst.b   %d7
        bne   4f
        move.b  %d3,%d0
        moveq   #7,%d1
        sub.b   %d5,%d1
4:      addq.b  #1,%d7
3:      dbra    %d5,2b
        addq.w  #1,%d3
        cmpi.w  #10,%d3
        blt   1b
        tst.b   %d7
        bne   5f
        move.b  #NO_KEY,%d0
        tst.b   on_down
        beq   5f
        move.b  #ON_KEY,%d0
5:      movem.l (%sp)+,%d3-%d5/%a0
        rts

| The text of key d0.b, d1.b into key_buf: "row,column NAME", or NONE or
| ON for the two special codes. a1 ends on the text's NUL.
key_text:
        lea     key_buf,%a1
        cmpi.b  #NO_KEY,%d0
        bne   1f
        lea     text_none,%a0
        bra   3f
1:      cmpi.b  #ON_KEY,%d0
        bne   2f
        lea     text_on,%a0
        bra   3f
2:      move.b  %d0,%d2
        addi.b  #'0',%d2
        move.b  %d2,(%a1)+
        move.b  #',',(%a1)+
        move.b  %d1,%d2
        addi.b  #'0',%d2
        move.b  %d2,(%a1)+
        move.b  #' ',(%a1)+
        andi.w  #0xFF,%d0
        lsl.w   #3,%d0
        add.b   %d1,%d0
        mulu.w  #NAME_BYTES,%d0
        lea     key_names,%a0
        adda.w  %d0,%a0
3:      move.b  (%a0)+,(%a1)+           | copy the name with its NUL
        bne   3b
        subq.l  #1,%a1
        rts

| d0.w as five decimal digits at the value column of line d1.
draw_number:
        lea     num_buf + 5,%a0
        clr.b   (%a0)
        andi.l  #0xFFFF,%d0
        moveq   #5-1,%d2
1:      divu.w  #10,%d0                 | remainder in the high word
        swap    %d0
        addi.b  #'0',%d0
        move.b  %d0,-(%a0)
        clr.w   %d0
        swap    %d0
        dbra    %d2,1b
        move.w  %d1,%d0
        moveq   #COL_VALUE,%d1
        moveq   #0,%d3
        bra   draw_string

| Draws the NUL-terminated string at a0 from column d1 of text line d0,
| then blanks to fill a field of d3 characters (0: no field).
| Keeps every register.
draw_string:
        movem.l %d0-%d3/%a0-%a2,-(%sp)
        mulu.w  #8 * LCD_ROW,%d0
        add.w   %d1,%d0
        movea.l #LCD_RAM,%a1
        adda.w  %d0,%a1
1:      moveq   #0,%d2
        move.b  (%a0)+,%d2
        beq   3f
        bsr   draw_char
        subq.w  #1,%d3
        bra   1b
2:      moveq   #' ',%d2
        bsr   draw_char
3:      subq.w  #1,%d3
        bge   2b
        movem.l (%sp)+,%d0-%d3/%a0-%a2
        rts

| Glyph d2 into the cell at a1, then a1 to the next cell. Small letters
| are shown as capitals; codes without a glyph as "?".
draw_char:
        cmpi.b  #'a',%d2
        blo   1f
        cmpi.b  #'z',%d2
        bhi   1f
        subi.b  #'a' - 'A',%d2
1:      cmpi.b  #0x20,%d2
        blo   2f
        cmpi.b  #0x5F,%d2
        bls   3f
2:      moveq   #'?',%d2
3:      subi.w  #0x20,%d2
        lsl.w   #3,%d2
        lea     font,%a2
        adda.w  %d2,%a2
        move.b  (%a2)+,(%a1)
        move.b  (%a2)+,LCD_ROW * 1(%a1)
        move.b  (%a2)+,LCD_ROW * 2(%a1)
        move.b  (%a2)+,LCD_ROW * 3(%a1)
        move.b  (%a2)+,LCD_ROW * 4(%a1)
        move.b  (%a2)+,LCD_ROW * 5(%a1)
        move.b  (%a2)+,LCD_ROW * 6(%a1)
        move.b  (%a2)+,LCD_ROW * 7(%a1)
        addq.l  #1,%a1
        rts

        .section .rodata
title:          .asciz  "GRAPHITE DEMO"
label_timer:    .asciz  "TIMER"
label_key:      .asciz  "KEY"
label_last:     .asciz  "LAST"
label_on:       .asciz  "ON KEY"
label_faults:   .asciz  "FAULTS"
text_none:      .asciz  "NONE"
text_on:        .asciz  "ON"
text_up:        .asciz  "UP"
text_down:      .asciz  "DOWN"
