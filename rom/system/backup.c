/* The system's own backup: what a computer gets when it asks for a backup,
   and what restores the variables when it comes back. All numbers are
   big-endian:

     0   4  "GRBK"
     4   2  the format's version (1)
     6   2  the number of records
     8   2  L, the records' bytes
    10   L  the records, each as the variables keep it: name length, type,
            value length (2), announced size (2), the name, the value;
            the variables first, in their name order, then the functions
            y1..y8 that have a text, in their order, each under its plain
            name with the type FUNC, its value a byte of 1 when it is
            marked to be drawn (0 when not) followed by its text
   10+L  4  the check: two 16-bit sums over every byte before it, the sum
            of the running sums first, then the sum of the bytes

   The check's second sum follows the order of the bytes, so that bytes
   moved around or swapped are found as well as bytes changed. A backup is
   taken whole or not at all: it is read through once to the end before
   anything of the variables changes. */
#include "system.h"

enum {
    HEAD = 10,
    CHECK = 4,
    VERSION = 1,
    TYPE_FUNC = 0x13
};

static const u8 magic[4] = {'G', 'R', 'B', 'K'};

static unsigned get16(const u8 *p) { return (unsigned)p[0] << 8 | p[1]; }
static void put16(u8 *p, unsigned v) { p[0] = (u8)(v >> 8); p[1] = (u8)v; }

/* Four instructions a byte: a full backup is checked in some 0.15 s. */
static u32 check_of(const u8 *p, unsigned n) {
    u16 a = 0, b = 0;
    while (n) {
        unsigned k = n > 0x8000 ? 0x8000 : n;
        u32 byte = 0;  /* the loop writes its low byte only */
        u16 count = (u16)(k - 1);
        n -= k;
        __asm__ volatile("1:\tmove.b (%0)+,%1\n\t"
                         "add.w %1,%2\n\t"
                         "add.w %2,%3\n\t"
                         "dbra %4,1b"
                         : "+a"(p), "+d"(byte), "+d"(a), "+d"(b), "+d"(count)
                         :
                         : "cc", "memory");
    }
    return (u32)b << 16 | a;
}

/* The backup being made: where the next record goes, and how many. */
typedef struct Out {
    u8 *at, *end;
    unsigned count;
    int full;
} Out;

static void put_record(Out *o, const u8 *name, unsigned name_len, unsigned type, unsigned size, const u8 *data,
                       unsigned len) {
    unsigned need = STORE_RECORD_HEAD + name_len + len;
    if (o->full || need > (unsigned)(o->end - o->at)) {
        o->full = 1;
        return;
    }
    o->at[0] = (u8)name_len;
    o->at[1] = (u8)type;
    put16(o->at + 2, len);
    put16(o->at + 4, size);
    memcpy(o->at + STORE_RECORD_HEAD, name, name_len);
    memcpy(o->at + STORE_RECORD_HEAD + name_len, data, len);
    o->at += need;
    o->count++;
}

unsigned backup_make(u8 *out, unsigned room) {
    Out o;
    StoreVar v;
    unsigned at = 0, records;
    int i;
    u32 check;
    if (room < HEAD + CHECK) return 0;
    o.at = out + HEAD;
    o.end = out + room - CHECK;
    o.count = 0;
    o.full = 0;
    /* Everything the backup holds, in the order a restore takes it back:
       the variables in their name order, then the functions. */
    while (store_var_next(&at, &v)) put_record(&o, v.name, v.name_len, v.type, v.size, v.data, v.len);
    for (i = 0; i < FUNCTION_COUNT; i++) {
        const u8 *text;
        unsigned len;
        int selected;
        u8 name[2], value[1 + FUNCTION_TEXT];
        if (!store_function(i, &text, &len, &selected)) continue;
        name[0] = 'y';
        name[1] = (u8)('1' + i);
        value[0] = (u8)(selected != 0);
        memcpy(value + 1, text, len);
        put_record(&o, name, 2, TYPE_FUNC, 1 + len, value, 1 + len);
    }
    if (o.full) return 0;
    records = (unsigned)(o.at - (out + HEAD));
    memcpy(out, magic, sizeof magic);
    put16(out + 4, VERSION);
    put16(out + 6, o.count);
    put16(out + 8, records);
    check = check_of(out, HEAD + records);
    put16(o.at, (unsigned)(check >> 16));
    put16(o.at + 2, (unsigned)check);
    return HEAD + records + CHECK;
}

int backup_is_own(const u8 *data, unsigned len) { return len >= sizeof magic && memcmp(data, magic, sizeof magic) == 0; }

/* The function yi a record stands for, or -1 for a variable: a plain name
   y1..y8 with the type FUNC, which no variable has (the home screen's
   values are of their own type, and what came over the link has a
   folder). */
static int function_of(const u8 *record) {
    const u8 *name = record + STORE_RECORD_HEAD;
    if (record[0] != 2 || record[1] != TYPE_FUNC || name[0] != 'y' || name[1] < '1' || name[1] >= '1' + FUNCTION_COUNT)
        return -1;
    return name[1] - '1';
}

/* Every record whole inside the L bytes, with a name of 1 to 17
   characters, as many as the count says; the variables' names in the
   store's order and none twice, then the functions in their order, each
   with its mark and a text the Y= editor can keep: what the store may take
   as it is. Returns the bytes of the variables' records, or -1. */
static long records_sound(const u8 *p, unsigned bytes, unsigned count) {
    const u8 *start = p, *end = p + bytes, *last = 0, *functions = 0;
    unsigned n = 0;
    int last_function = -1;
    while (p < end) {
        unsigned name_len, len, size;
        int f;
        if ((unsigned)(end - p) < STORE_RECORD_HEAD) return -1;
        name_len = p[0];
        len = get16(p + 2);
        size = STORE_RECORD_HEAD + name_len + len;
        if (name_len == 0 || name_len > STORE_NAME_MAX || size > (unsigned)(end - p)) return -1;
        f = function_of(p);
        if (f >= 0) {
            const u8 *value = p + STORE_RECORD_HEAD + 2;
            if (f <= last_function || len < 2 || len > 1 + FUNCTION_TEXT || value[0] > 1) return -1;
            if (!functions) functions = p;
            last_function = f;
        } else {
            if (functions) return -1;
            if (last && store_name_compare(last + STORE_RECORD_HEAD, last[0], p + STORE_RECORD_HEAD, name_len) >= 0)
                return -1;
            last = p;
        }
        p += size;
        n++;
    }
    if (n != count) return -1;
    return (functions ? functions : end) - start;
}

int backup_restore(const u8 *data, unsigned len) {
    unsigned records, check;
    long variables;
    const u8 *p, *text[FUNCTION_COUNT];
    unsigned text_len[FUNCTION_COUNT];
    u8 marks = 0;
    int i;
    if (!backup_is_own(data, len) || len < HEAD + CHECK) return BACKUP_DAMAGED;
    /* A later version may lay its bytes out otherwise: it is not read. */
    if (get16(data + 4) > VERSION) return BACKUP_NEWER;
    records = get16(data + 8);
    if (HEAD + records + CHECK != len) return BACKUP_DAMAGED;
    check = (unsigned)check_of(data, HEAD + records);
    if (get16(data + HEAD + records) != (check >> 16 & 0xFFFF) || get16(data + HEAD + records + 2) != (check & 0xFFFF))
        return BACKUP_DAMAGED;
    if (get16(data + 4) != VERSION) return BACKUP_DAMAGED;
    variables = records_sound(data + HEAD, records, get16(data + 6));
    if (variables < 0) return BACKUP_DAMAGED;
    if (!store_var_replace(data + HEAD, (unsigned)variables)) return BACKUP_NO_ROOM;
    /* The functions as the backup has them: one it does not hold is empty. */
    for (i = 0; i < FUNCTION_COUNT; i++) {
        text[i] = 0;
        text_len[i] = 0;
    }
    for (p = data + HEAD + variables; p < data + HEAD + records; p += STORE_RECORD_HEAD + 2 + get16(p + 2)) {
        const int f = function_of(p);
        const u8 *value = p + STORE_RECORD_HEAD + 2;
        text[f] = value + 1;
        text_len[f] = get16(p + 2) - 1;
        if (value[0]) marks |= (u8)(1u << f);
    }
    store_functions_replace(text, text_len, marks);
    return BACKUP_RESTORED;
}
