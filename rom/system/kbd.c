/* The keyboard, scanned on every level-1 interrupt (256 a second): each of
   the ten rows is selected alone and its columns read. A change of a row
   counts at once, and the row is then left alone for the next two scans
   (8 ms), so that a contact's bounce is not taken for more presses. Modifiers
   work held with a key or pressed and released alone before it, which
   latches them for the next key; the cursor keys and delete repeat while
   held. Events wait in a small queue for the home screen. */
#include "system.h"
#include "keymap.h"

enum {
    ROWS = 10,
    POS_SHIFT = 5, POS_DIAMOND = 6, POS_2ND = 7,
    POS_BACKSPACE = 69,
    KEY_INS = 163,                             /* 2ND BACKSPACE: a toggle, not repeated */
    REPEAT_DELAY = TICKS_PER_SECOND * 2 / 5,   /* 0.4 s before the first repeat */
    REPEAT_EVERY = TICKS_PER_SECOND / 16,      /* then 16 a second */
    QUEUE = 16
};

volatile u16 ticks;
volatile u8 on_pressed;
volatile u8 kbd_latched;
volatile u8 kbd_held;
volatile u8 kbd_changed;

enum { SETTLE_SCANS = 2 };

static u8 stable[ROWS];
static u8 settle[ROWS];         /* scans the row is still left alone for */
static u8 mod_alone;            /* held modifiers no other key has come with */
static u8 repeat_pos = 0xFF;    /* the key that repeats while held, or 0xFF */
static u16 repeat_event;
static u16 repeat_count;
static u16 queue[QUEUE];
static volatile u8 queue_head, queue_tail;

void kbd_init(void) {
    REG_ROWS_HI = 0xFF;
    REG_ROWS_LO = 0xFF;
}

static void push(u16 event) {
    u8 next = (u8)((queue_tail + 1) % QUEUE);
    if (next == queue_head) return;  /* full: the key is lost */
    queue[queue_tail] = event;
    queue_tail = next;
}

int kbd_get(void) {
    int event;
    if (queue_head == queue_tail) return -1;
    event = queue[queue_head];
    queue_head = (u8)((queue_head + 1) % QUEUE);
    return event;
}

static u8 modifier_bit(int pos) {
    return pos == POS_SHIFT ? MOD_SHIFT : pos == POS_DIAMOND ? MOD_DIAMOND : pos == POS_2ND ? MOD_2ND : 0;
}

static void press(int pos) {
    u8 m = modifier_bit(pos), mods;
    int column;
    unsigned code;
    if (pos >= KEYMAP_POSITIONS) return;
    if (m) {
        kbd_held |= m;
        mod_alone |= m;
        kbd_changed = 1;
        return;
    }
    mods = (u8)(kbd_held | kbd_latched);
    if (kbd_latched) {
        kbd_latched = 0;
        kbd_changed = 1;
    }
    mod_alone = 0;
    column = mods & MOD_2ND ? KEYMAP_2ND : mods & MOD_DIAMOND ? KEYMAP_DIAMOND
           : mods & MOD_SHIFT ? KEYMAP_SHIFT : KEYMAP_PLAIN;
    code = keymap[pos][column];
    if (!code) code = keymap[pos][KEYMAP_PLAIN];  /* the key alone, its modifier passed on */
    if (!code) return;
    push((u16)(code | (unsigned)mods << 8));
    if (pos <= 3 || (pos == POS_BACKSPACE && code != KEY_INS)) {
        repeat_pos = (u8)pos;
        repeat_event = (u16)(code | (unsigned)mods << 8);
        repeat_count = 0;
    } else {
        repeat_pos = 0xFF;
    }
}

static void release(int pos) {
    u8 m = modifier_bit(pos);
    if (m) {
        kbd_held &= (u8)~m;
        if (mod_alone & m) kbd_latched = kbd_latched == m ? 0 : m;
        mod_alone &= (u8)~m;
        kbd_changed = 1;
    }
    if (pos == repeat_pos) repeat_pos = 0xFF;
}

static u8 read_row(int r) {
    unsigned mask = ~(1u << r);
    REG_ROWS_HI = (u8)(mask >> 8);
    REG_ROWS_LO = (u8)mask;
    __asm__ volatile("nop\n\tnop");  /* the rows settle before the read */
    return (u8)~REG_COLUMNS;
}

static void apply(int r, u8 raw, u8 columns) {
    u8 changed = (u8)((raw ^ stable[r]) & columns);
    int c;
    if (!changed) return;
    for (c = 0; c < 8; c++) {
        u8 bit = (u8)(0x80 >> c);
        if (!(changed & bit)) continue;
        if (raw & bit) press(keymap_rows[r][c]);
        else release(keymap_rows[r][c]);
    }
    stable[r] = (u8)((stable[r] & ~columns) | (raw & columns));
}

void kbd_interrupt(void) {
    u8 raw[ROWS];
    int r, any = 0, modifiers;
    ticks++;
    /* All rows at once first: with nothing held now or before, done. */
    REG_ROWS_HI = 0xFC;
    REG_ROWS_LO = 0x00;
    __asm__ volatile("nop\n\tnop");
    if (REG_COLUMNS == 0xFF) {
        for (r = 0; r < ROWS; r++) any |= stable[r] | settle[r];
        if (!any) return;
    }
    for (r = 0; r < ROWS; r++) raw[r] = read_row(r);
    REG_ROWS_HI = 0xFF;
    REG_ROWS_LO = 0xFF;
    /* Row 0 holds the modifiers (its last three columns): their changes
       come first, so that a key pressed together with one takes it. */
    modifiers = !settle[0] && ((raw[0] ^ stable[0]) & 0x07);
    if (modifiers) apply(0, raw[0], 0x07);
    for (r = 0; r < ROWS; r++) {
        if (settle[r]) {
            settle[r]--;
        } else if (raw[r] != stable[r] || (r == 0 && modifiers)) {
            apply(r, raw[r], 0xFF);
            settle[r] = SETTLE_SCANS;
        }
    }
    if (repeat_pos != 0xFF) {
        repeat_count++;
        if (repeat_count >= REPEAT_DELAY && (repeat_count - REPEAT_DELAY) % REPEAT_EVERY == 0)
            push(repeat_event);
    }
}
