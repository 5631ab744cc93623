/* The system's side of the link: it answers a computer's link software as
   a calculator does, receives variables (and a backup), keeps them in the
   variables, and sends any variable back when the computer asks for it or
   when the variables screen sends it.

   Packets, both ways: machine id, command, 16-bit length (low byte first),
   and for the commands that carry data (variable header, data, skip,
   delete, request, request to send) the data and their 16-bit sum (low
   byte first). The answers:

     variable:  header -> ACK, CTS; data -> ACK; end of transmission -> ACK
                (a header after the data of another variable begins the
                next one of a group)
     backup:    first header (its size) -> ACK; each later header, which
                announces a chunk, -> ACK, CTS; each chunk -> ACK; end of
                transmission -> ACK
     ready check -> ACK
     request:   for a variable held -> ACK, then it is sent as below; for
                any other -> ACK, skip (code 1)
     sending:   header -> CTS from the computer; ACK, data -> ACK; end of
                transmission -> ACK

   A packet whose sum is wrong is asked for again (89 56 00 01). A packet
   left unfinished for a second is dropped, and so is a variable whose
   transfer stops for a second, or a sending the computer stops answering.

   A request for a backup (its type, 1D) is answered with the system's own
   backup of its variables (backup.c), sent as a calculator sends one: in
   blocks of 1 KB, each with a header of its own (the block's size, type
   1D, the name "backup") and the exchange of a variable, the end of
   transmission after the last. A backup of that kind received restores
   the variables (or, damaged, changes nothing); any other is kept whole
   as a variable of its own.

   Everything here but link_send and link_service runs in the link's
   interrupt (level 4), which never changes the variables: what arrives is
   kept in a buffer of its own, in the variables' record form, and moved
   into the variables by link_service, which the screens call between keys
   (so that no screen finds a variable moved under it while it works). A
   variable asked for is looked for and copied into a buffer of its own for
   sending at once, even while a screen computes, unless the variables are
   being changed just then: link_service does it then. */
#include "system.h"

#define REG_LINK_CTL REG8(0x60000C)  /* bit 1: link interrupt request */
#define REG_LINK_ST REG8(0x60000D)   /* bit 5: a byte is waiting */
#define REG_LINK_IO REG8(0x60000F)

enum {
    LINK_IRQ = 0x02,
    BYTE_WAITING = 0x20,
    MID_CALC = 0x89,  /* TI-92 to computer */
    CMD_HEADER = 0x06,
    CMD_CTS = 0x09,
    CMD_DATA = 0x15,
    CMD_SKIP = 0x36,
    CMD_ACK = 0x56,
    CMD_READY = 0x68,
    CMD_DELETE = 0x88,
    CMD_EOT = 0x92,
    CMD_REQUEST = 0xA2,
    CMD_RTS = 0xC9,
    SKIP_EXIT = 1,
    RX_BURST = 512,   /* bytes one interrupt takes at most */
    HDR_MAX = 32,     /* data kept of packets other than data packets */
    BACKUP_BLOCK = 1024,
    BLOCK_LEAD = 4,   /* zero bytes before each block's data */
    REC_HEAD = 6,     /* a record's head, as in the variables */
    HOME_FOLDER_LEN = 5
};

/* The fast loops (link_io.s). */
unsigned link_take_bytes(u8 *dst, unsigned max, u16 *sum);
unsigned link_put_bytes(const u8 *src, unsigned n);

extern u8 __link_rx[];
extern u8 __link_tx[];
extern u8 __link_tx_end[];
#define RX_END __link_tx

enum { RX_NONE, RX_VAR, RX_BACKUP };
enum { TX_NONE, TX_WAIT_CTS, TX_WAIT_ACK, TX_WAIT_END };

static const u8 data_cmds[] = {CMD_HEADER, CMD_DATA, CMD_SKIP, CMD_DELETE, CMD_REQUEST, CMD_RTS};
static const u8 home_folder[HOME_FOLDER_LEN] = {'m', 'a', 'i', 'n', '\\'};
static const u8 backup_name[] = {'b', 'a', 'c', 'k', 'u', 'p'};

/* The packet being read. */
static u8 head[4];
static unsigned rx_count;    /* its bytes so far */
static unsigned rx_len;      /* its data length */
static u16 rx_sum, rx_check;
static u8 hdr[HDR_MAX];
static u8 replied;           /* this interrupt has answered a packet */
static volatile u16 idle;    /* level-1 interrupts since the last byte */

/* What is being received, and the records complete before it. */
static volatile u8 rx_state;
static volatile unsigned staged;  /* bytes of complete records in the buffer */
static unsigned taken;            /* of those, the bytes already kept */
static u32 announced;             /* the size its header announced */
static u32 total;                 /* its data bytes so far */
static u8 lost;                   /* data past the buffer's end: it cannot be kept */

/* What is being sent: a copy of the variable's record in its buffer, and
   the name its header gives. The screens' side fills them (tx_ready says
   how) while tx_state is TX_NONE, the interrupt sends them. */
enum { READY_NONE, READY_SEND, READY_NOT_FOUND };
static volatile u8 tx_state;
static volatile u8 tx_ready;
static const u8 *tx_header_name;
static unsigned tx_header_len;
static unsigned tx_at;            /* where the block being sent begins in the data */
static unsigned tx_block;         /* its length */
static volatile u8 asked;         /* a request waits for its variable to be looked for */
static u8 asked_backup;           /* it asks for the backup */
static volatile u8 tx_filling;    /* the screens' side is filling the sending buffer */
static u8 asked_name[HDR_MAX];
static unsigned asked_len;

const char *volatile link_message;
volatile u8 link_changed;

static void say(const char *text) {
    link_message = text;
    link_changed = 1;
}

static unsigned get16(const u8 *p) { return (unsigned)p[0] << 8 | p[1]; }
static void put16(u8 *p, unsigned v) { p[0] = (u8)(v >> 8); p[1] = (u8)v; }

static u8 *record(void) { return __link_rx + staged; }
static u8 *record_data(void) { return record() + REC_HEAD + record()[0]; }

/* --- Sending ----------------------------------------------------------------- */

static void send_plain(u8 cmd, unsigned len) {
    REG_LINK_IO = MID_CALC;
    REG_LINK_IO = cmd;
    REG_LINK_IO = (u8)len;
    REG_LINK_IO = (u8)(len >> 8);
    replied = 1;
}

static void send_packet(u8 cmd, const u8 *data, unsigned len) {
    unsigned sum;
    send_plain(cmd, len);
    sum = link_put_bytes(data, len);
    REG_LINK_IO = (u8)sum;
    REG_LINK_IO = (u8)(sum >> 8);
}

static void ack(void) { send_plain(CMD_ACK, 0); }

static void tx_stop(const char *why) {
    if (tx_state == TX_NONE) return;
    tx_state = TX_NONE;
    say(why);
}

/* The header of the variable copied for sending, or of the backup's next
   block: the announced size (the block's) and type as they are kept, the
   name chosen. The computer answers with clear-to-send. */
static void tx_header(void) {
    const u8 *r = __link_tx;
    u8 out[6 + STORE_NAME_MAX];
    unsigned size = get16(r + 4), n = tx_header_len;
    tx_block = get16(r + 2) - tx_at;
    if (r[1] == STORE_TYPE_BACKUP) {
        if (tx_block > BACKUP_BLOCK) tx_block = BACKUP_BLOCK;
        size = tx_block;
    }
    out[0] = (u8)size;
    out[1] = (u8)(size >> 8);
    out[2] = out[3] = 0;
    out[4] = r[1];
    out[5] = (u8)n;
    memcpy(out + 6, tx_header_name, n);
    send_packet(CMD_HEADER, out, 6 + n);
    tx_state = TX_WAIT_CTS;
    idle = 0;
    say("SENDING");
}

/* What the screens' side made ready: a variable to send, or the answer
   that the one asked for is not here. */
static void tx_start(void) {
    static const u8 skip_code[1] = {SKIP_EXIT};
    u8 ready = tx_ready;
    tx_ready = READY_NONE;
    if (ready == READY_SEND) {
        tx_header();
    } else if (ready == READY_NOT_FOUND) {
        say("NOT FOUND");
        send_packet(CMD_SKIP, skip_code, 1);
    }
}

/* The data of the variable, or of the backup's block behind its lead. */
static void clear_to_send(void) {
    static const u8 block_lead[BLOCK_LEAD] = {0, 0, 0, 0};
    const u8 *r = __link_tx, *data = r + REC_HEAD + r[0] + tx_at;
    unsigned sum;
    if (tx_state != TX_WAIT_CTS) return;
    ack();
    if (r[1] != STORE_TYPE_BACKUP) {
        send_packet(CMD_DATA, data, tx_block);
    } else {
        send_plain(CMD_DATA, BLOCK_LEAD + tx_block);
        sum = link_put_bytes(block_lead, BLOCK_LEAD) + link_put_bytes(data, tx_block);
        REG_LINK_IO = (u8)sum;
        REG_LINK_IO = (u8)(sum >> 8);
    }
    tx_state = TX_WAIT_ACK;
}

/* A block taken: the next one's header, or the end after the last. */
static void acknowledged(void) {
    if (tx_state == TX_WAIT_ACK) {
        tx_at += tx_block;
        if (tx_at < get16(__link_tx + 2)) {
            tx_header();
            return;
        }
        send_plain(CMD_EOT, 0);
        tx_state = TX_WAIT_END;
    } else if (tx_state == TX_WAIT_END) {
        tx_state = TX_NONE;
        say("SENT");
    }
}

static void answer_request(void);

/* Request: size (4 bytes), type, name length, name. It is acknowledged,
   and the variable looked for (the backup made, for a request of that
   type, whatever its name) at once, unless the screens' side is changing
   the variables: then it does it itself, between keys. While another
   variable is being sent (or made ready to be), it is skipped. */
static void request(void) {
    unsigned n = hdr[5];
    ack();
    if (tx_state != TX_NONE || tx_ready != READY_NONE || asked || tx_filling || rx_len < 6 || n > HDR_MAX - 6 ||
        n > rx_len - 6) {
        static const u8 skip_code[1] = {SKIP_EXIT};
        say("NOT FOUND");
        send_packet(CMD_SKIP, skip_code, 1);
        return;
    }
    memcpy(asked_name, hdr + 6, n);
    asked_len = n;
    asked_backup = hdr[4] == STORE_TYPE_BACKUP;
    asked = 1;
    if (!store_changing) {
        answer_request();
        tx_start();
    }
}

/* --- Receiving --------------------------------------------------------------- */

/* The variable or backup received so far becomes a complete record, when
   all its data came and it fit. */
static void finish(void) {
    u8 *r = record();
    if (rx_state == RX_NONE) return;
    rx_state = RX_NONE;
    if (lost || total > 0xFFFF) {
        say("MEMORY");
    } else if (total < announced) {
        say("INCOMPLETE");
    } else {
        put16(r + 2, (unsigned)total);
        staged += REC_HEAD + r[0] + (unsigned)total;
    }
}

/* A new record at the end of those complete: its head and name; the data
   follow. A name without a folder is in the home folder, "main". */
static void begin(u8 state, unsigned type, const u8 *name, unsigned n) {
    u8 *r = record();
    unsigned folder = 0, i;
    if (n > STORE_NAME_MAX) n = STORE_NAME_MAX;
    if (state == RX_VAR) {
        for (i = 0; i < n && name[i] != '\\'; i++) continue;
        if (i == n && n + HOME_FOLDER_LEN <= STORE_NAME_MAX) folder = HOME_FOLDER_LEN;
    }
    rx_state = state;
    total = 0;
    lost = r + REC_HEAD + folder + n > RX_END;
    if (lost) return;
    r[0] = (u8)(folder + n);
    r[1] = (u8)type;
    put16(r + 2, 0);
    put16(r + 4, announced > 0xFFFF ? 0xFFFF : (unsigned)announced);
    memcpy(r + REC_HEAD, home_folder, folder);
    memcpy(r + REC_HEAD + folder, name, n);
    tx_stop("RECEIVING");
    say("RECEIVING");
}

/* Variable header: size (4 bytes, low first), type, name length, name. */
static void header(void) {
    u32 size = (u32)hdr[3] << 24 | (u32)hdr[2] << 16 | (u32)hdr[1] << 8 | hdr[0];
    unsigned n = rx_len > 6 ? hdr[5] : 0;
    if (n > rx_len - 6) n = rx_len - 6;
    if (hdr[4] == STORE_TYPE_BACKUP) {
        if (rx_state == RX_BACKUP) {  /* the next chunk of the backup */
            ack();
            send_plain(CMD_CTS, 0);
            return;
        }
        finish();
        announced = size;
        begin(RX_BACKUP, STORE_TYPE_BACKUP, backup_name, sizeof backup_name);
        ack();
        return;
    }
    finish();
    if (n > HDR_MAX - 6) n = HDR_MAX - 6;
    if (rx_len < 5) return;
    announced = size;
    begin(RX_VAR, hdr[4], hdr + 6, n);
    ack();
    send_plain(CMD_CTS, 0);
}

static void end_of_transmission(void) {
    finish();
    ack();
}

static void data(void) {
    if (rx_state == RX_NONE || lost) {
        ack();
        return;
    }
    if (record_data() + total + rx_len > RX_END) lost = 1;
    else total += rx_len;
    ack();
}

/* A complete packet without data. */
static void packet_plain(void) {
    switch (head[1]) {
    case CMD_EOT: end_of_transmission(); break;
    case CMD_READY: ack(); break;
    case CMD_CTS: clear_to_send(); break;
    case CMD_ACK: acknowledged(); break;
    default: break;
    }
}

/* A complete packet with data and a good sum. */
static void packet_data(void) {
    switch (head[1]) {
    case CMD_HEADER: header(); break;
    case CMD_DATA: data(); break;
    case CMD_REQUEST: request(); break;
    case CMD_SKIP: tx_stop("REFUSED"); break;
    default: break;
    }
}

static int carries_data(u8 cmd) {
    unsigned i;
    for (i = 0; i < sizeof data_cmds; i++)
        if (data_cmds[i] == cmd) return 1;
    return 0;
}

/* Where the data byte at index i of a data packet goes, or 0. */
static u8 *data_place(unsigned i) {
    u8 *p;
    if (rx_state == RX_NONE || lost) return 0;
    p = record_data() + total + i;
    return p < RX_END ? p : 0;
}

static void rx_byte(u8 b) {
    unsigned i;
    if (rx_count < 4) {
        head[rx_count++] = b;
        if (rx_count < 4) return;
        rx_len = head[2] | (unsigned)head[3] << 8;
        rx_sum = 0;
        if (!carries_data(head[1])) {
            rx_count = 0;
            packet_plain();
        }
        return;
    }
    i = rx_count++ - 4;
    if (i < rx_len) {
        rx_sum = (u16)(rx_sum + b);
        if (head[1] == CMD_DATA) {
            u8 *p = data_place(i);
            if (p) *p = b;
        } else if (i < HDR_MAX) {
            hdr[i] = b;
        }
        return;
    }
    if (i == rx_len) {
        rx_check = b;
        return;
    }
    rx_check = (u16)(rx_check | b << 8);
    rx_count = 0;
    if (rx_check != rx_sum) {
        say("BAD CHECKSUM");
        send_plain(CMD_ACK, 0x0100);  /* 89 56 00 01: that packet again */
        return;
    }
    packet_data();
}

/* --- The interrupt ------------------------------------------------------------ */

/* Level 1, 256 a second: when a second has gone by without a byte, the
   link's interrupt is asked for, which drops what waited that long. */
void link_tick(void) {
    /* The count is read and written back with the link's interrupt held
       off, which sets it to 0 and would otherwise be undone. */
    u16 sr = irq_mask_link();
    int due = idle < LINK_TIMEOUT && ++idle == LINK_TIMEOUT;
    irq_restore(sr);
    if (due) REG_LINK_CTL = LINK_IRQ;
}

/* Level 4: the request acknowledged, what timed out dropped, a sending the
   variables screen asked for started; then the waiting bytes, until one
   completes a packet that is answered (the answer's reply comes with a
   later interrupt) or the burst is used up. The data of a data packet go
   straight into the buffer in the fast loop. */
void link_interrupt(void) {
    unsigned budget = RX_BURST;
    REG_LINK_CTL = 0;
    replied = 0;
    if (idle >= LINK_TIMEOUT) {
        if (rx_count) {
            rx_count = 0;
            say("TIMEOUT");
        }
        if (rx_state != RX_NONE) {
            rx_state = RX_NONE;
            say("TIMEOUT");
        }
        tx_stop("NO ANSWER");
    }
    if (tx_ready && tx_state == TX_NONE) tx_start();
    while (budget && (REG_LINK_ST & BYTE_WAITING)) {
        if (rx_count >= 4 && head[1] == CMD_DATA && rx_count - 4 < rx_len) {
            /* Data with no room left are summed all the same (the packet
               is answered) and dropped. */
            static u8 sink[RX_BURST];
            unsigned i = rx_count - 4, want = rx_len - i, n;
            u8 *p = data_place(i);
            if (want > budget) want = budget;
            if (!p || p + (rx_len - i) > RX_END) p = sink;
            n = link_take_bytes(p, want, &rx_sum);
            if (n) idle = 0;
            rx_count += n;
            budget -= n;
            continue;
        }
        idle = 0;
        rx_byte(REG_LINK_IO);
        budget--;
        if (replied) break;
    }
}

/* --- The screens' side --------------------------------------------------------- */

/* The part of a name after its last backslash. */
static const u8 *name_part(const u8 *name, unsigned *n) {
    unsigned i, from = 0;
    for (i = 0; i < *n; i++)
        if (name[i] == '\\') from = i + 1;
    *n -= from;
    return name + from;
}

/* A request names a variable with its folder or without: the whole name
   is looked for first, then a variable of that name in any folder. */
static int find_requested(const u8 *name, unsigned n, StoreVar *v) {
    unsigned at = 0, pn = n, vn;
    const u8 *part = name_part(name, &pn), *vp;
    if (store_var_find(name, n, v)) return 1;
    while (store_var_next(&at, v)) {
        vn = v->name_len;
        vp = name_part(v->name, &vn);
        if (store_name_compare(vp, vn, part, pn) == 0) return 1;
    }
    return 0;
}

/* Variable v copied for the interrupt to send, under its whole name or
   (answering a request, as a calculator does) its name alone; a backup is
   not sent. The interrupt is asked for at once. */
static void make_ready(const StoreVar *v, int found, int name_alone) {
    u8 *r = __link_tx;
    if (found && v->type != STORE_TYPE_BACKUP && __link_tx + REC_HEAD + v->name_len + v->len <= __link_tx_end) {
        r[0] = (u8)v->name_len;
        r[1] = (u8)v->type;
        put16(r + 2, v->len);
        put16(r + 4, v->size);
        memcpy(r + REC_HEAD, v->name, v->name_len);
        memcpy(r + REC_HEAD + v->name_len, v->data, v->len);
        tx_header_len = v->name_len;
        tx_header_name = r + REC_HEAD;
        if (name_alone) tx_header_name = name_part(tx_header_name, &tx_header_len);
        tx_at = 0;
        tx_ready = READY_SEND;
    } else {
        tx_ready = READY_NOT_FOUND;
    }
    REG_LINK_CTL = LINK_IRQ;
}

/* The system's backup made in the sending buffer as a record of its own,
   "backup" of type 1D, to go in blocks; 0 when it does not fit. */
static int make_backup_ready(void) {
    u8 *r = __link_tx, *data = r + REC_HEAD + sizeof backup_name;
    unsigned n = backup_make(data, (unsigned)(__link_tx_end - data));
    if (n == 0) return 0;
    r[0] = sizeof backup_name;
    r[1] = STORE_TYPE_BACKUP;
    put16(r + 2, n);
    put16(r + 4, n);
    memcpy(r + REC_HEAD, backup_name, sizeof backup_name);
    tx_header_name = r + REC_HEAD;
    tx_header_len = sizeof backup_name;
    tx_at = 0;
    tx_ready = READY_SEND;
    REG_LINK_CTL = LINK_IRQ;
    return 1;
}

/* The variable asked for, made ready to send (or the answer that it is not
   here), and the sending begun: from the interrupt, or between keys. */
static void answer_request(void) {
    StoreVar v;
    if (asked_backup) {
        if (!make_backup_ready()) make_ready(&v, 0, 1);
    } else {
        int found = find_requested(asked_name, asked_len, &v);
        make_ready(&v, found, 1);
    }
    asked = 0;  /* only now: until the buffer is ready, other requests are refused */
}

/* The sending buffer claimed for the screens' side, with the interrupt
   held off, so that a request it answers meanwhile does not fill the
   buffer too; 0 while it is in use. */
static int claim(void) {
    u16 sr = irq_mask_link();
    int ok = tx_state == TX_NONE && tx_ready == READY_NONE && !asked;
    if (ok) tx_filling = 1;
    irq_restore(sr);
    return ok;
}

int link_send(const u8 *name, unsigned n) {
    StoreVar v;
    int ok;
    if (!claim()) return 0;
    ok = store_var_find(name, n, &v) && v.type != STORE_TYPE_BACKUP;
    if (ok) make_ready(&v, 1, 0);
    tx_filling = 0;
    return ok;
}

int link_send_backup(void) {
    int ok;
    if (!claim()) return 0;
    ok = make_backup_ready();
    tx_filling = 0;
    return ok;
}

/* What a backup of the system's own did when it came back. */
static const char *const restored_text[] = {
    [BACKUP_RESTORED] = "RESTORED",
    [BACKUP_DAMAGED] = "BAD BACKUP",
    [BACKUP_NEWER] = "NEWER BACKUP",
    [BACKUP_NO_ROOM] = "MEMORY",
};

/* The records complete in the buffer go into the variables (the
   interrupt only ever adds records after them); once all are kept and
   nothing more is arriving, the buffer starts again from its beginning.
   A request that waits is then looked up. */
void link_service(void) {
    unsigned end = staged;
    u16 sr;
    while (taken < end) {
        const u8 *r = __link_rx + taken;
        unsigned n = r[0], len = get16(r + 2);
        const u8 *data = r + REC_HEAD + n;
        if (r[1] == STORE_TYPE_BACKUP && backup_is_own(data, len)) say(restored_text[backup_restore(data, len)]);
        else if (store_var_put(r + REC_HEAD, n, r[1], get16(r + 4), data, len)) say("RECEIVED");
        else say("MEMORY");
        taken += REC_HEAD + n + len;
    }
    if (taken) {
        sr = irq_mask_link();
        if (rx_state == RX_NONE && taken == staged) staged = taken = 0;
        irq_restore(sr);
    }
    /* A request the interrupt left (it answers none while one waits). */
    if (asked) answer_request();
}
