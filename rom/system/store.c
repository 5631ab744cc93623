/* The area of RAM kept across "Reset TI-92": the modes, the history,
   the variables, and the graph's functions and settings. It starts with a
   magic number, a layout version and a sum over everything in use; a start
   that finds them wrong (a hard reset clears it on purpose, a reset in the
   middle of a change finds the sum broken) starts it empty. The history keeps each entry with its result as
   shown, oldest first. The variables are records sorted by name: the home
   screen's values (the arithmetic's byte strings under their plain names)
   and what arrived over the link (its bytes as they came, under
   folder\name). Records are packed bytes, lengths big-endian. The
   functions y1-y8 are kept as their text, the window and the table's
   start and step as the arithmetic's values. */
#include "system.h"

enum {
    KEPT_MAGIC = 0x47524150,   /* "GRAP" */
    KEPT_VERSION = 3,
    HISTORY_BYTES = 24 * 1024,
    VAR_BYTES = STORE_VAR_BYTES,
    HISTORY_MAX = 99,
    NAME_MAX = 8   /* of a home-screen variable */
};

/* The graph's part: sizes in whole longs, for the sum. */
typedef struct GraphKept {
    u8 selected;                           /* bit i: y(i+1) is drawn */
    u8 pad[3];
    u16 text_len[FUNCTION_COUNT];
    u8 text[FUNCTION_COUNT][FUNCTION_TEXT];
    u8 setting_len[SETTING_COUNT];
    u8 setting[SETTING_COUNT][SETTING_BYTES + 1];
} GraphKept;

typedef struct Kept {
    u32 magic;
    u16 version;
    u16 pad;
    u32 sum;
    u8 degrees, approx;
    u16 history_count;
    u16 history_used;
    u16 vars_used;
    u8 history[HISTORY_BYTES];
    u8 vars[VAR_BYTES];
    GraphKept graph;
} Kept;

extern u8 __persist[];
#define kept ((Kept *)__persist)

typedef char kept_fits[(sizeof(Kept) <= 0xC000) ? 1 : -1];
typedef char graph_in_longs[(sizeof(GraphKept) % 4 == 0 && sizeof(Kept) % 4 == 0) ? 1 : -1];

static unsigned get16(const u8 *p) { return (unsigned)p[0] << 8 | p[1]; }
static void put16(u8 *p, unsigned v) { p[0] = (u8)(v >> 8); p[1] = (u8)v; }

/* Longs from the modes up to the end of the used history and variables. */
static u32 sum_longs(const u8 *from, unsigned bytes) {
    const u32 *p = (const u32 *)from;
    unsigned n = (bytes + 3) / 4;
    u32 s = 0;
    while (n--) s += *p++;
    return s;
}

static u32 kept_sum(void) {
    u32 s = sum_longs(&kept->degrees, (unsigned)(kept->history - &kept->degrees));
    s += sum_longs(kept->history, kept->history_used);
    s += sum_longs(kept->vars, kept->vars_used);
    s += sum_longs((const u8 *)&kept->graph, sizeof kept->graph);
    return s ^ 0x5A5A5A5A;
}

static void index_history(void);
static void graph_reset(void);
static int graph_valid(void);

void store_commit(void) {
    kept->sum = kept_sum();
    index_history();
}

void store_init(int cold) {
    if (!cold && kept->magic == KEPT_MAGIC && kept->version == KEPT_VERSION &&
        kept->history_used <= HISTORY_BYTES && kept->vars_used <= VAR_BYTES && kept->history_count <= HISTORY_MAX &&
        graph_valid() && kept->sum == kept_sum()) {
        index_history();
        return;
    }
    /* Only the header: what lies beyond the lengths in use is never read
       (nor summed), and clearing all of it would hold the start up. */
    memset(kept, 0, (unsigned)(kept->history - (u8 *)kept));
    kept->magic = KEPT_MAGIC;
    kept->version = KEPT_VERSION;
    graph_reset();
    store_commit();
}

int store_degrees(void) { return kept->degrees; }

/* The kept area's sum: it changes with anything the system keeps, which
   tells a screen whether what it drew from it may still stand. */
u32 store_sum(void) { return kept->sum; }
int store_approx(void) { return kept->approx; }
void store_set_modes(int degrees, int approx) {
    kept->degrees = (u8)degrees;
    kept->approx = (u8)approx;
    store_commit();
}

int store_history_count(void) { return kept->history_count; }

/* Where each history record starts, found again after every change, so
   that drawing the history does not walk it from the start for each item. */
static u16 history_offset[HISTORY_MAX];

static void index_history(void) {
    unsigned i, at = 0;
    for (i = 0; i < kept->history_count && i < HISTORY_MAX; i++) {
        history_offset[i] = (u16)at;
        at += 4 + get16(kept->history + at) + get16(kept->history + at + 2);
    }
}

static u8 *history_record(int i) { return kept->history + history_offset[i]; }

void store_history_item(int i, const u8 **entry, unsigned *entry_len, const u8 **result, unsigned *result_len) {
    u8 *p = history_record(i);
    *entry_len = get16(p);
    *result_len = get16(p + 2);
    *entry = p + 4;
    *result = p + 4 + *entry_len;
}

static void history_drop_oldest(void) {
    unsigned size = 4 + get16(kept->history) + get16(kept->history + 2);
    memmove(kept->history, kept->history + size, kept->history_used - size);
    kept->history_used = (u16)(kept->history_used - size);
    kept->history_count--;
}

void store_history_add(const u8 *entry, unsigned entry_len, const u8 *result, unsigned result_len) {
    unsigned size = 4 + entry_len + result_len;
    u8 *p;
    if (size > HISTORY_BYTES) return;
    while (kept->history_count > 0 &&
           (kept->history_count >= HISTORY_MAX || kept->history_used + size > HISTORY_BYTES))
        history_drop_oldest();
    p = kept->history + kept->history_used;
    put16(p, entry_len);
    put16(p + 2, result_len);
    memcpy(p + 4, entry, entry_len);
    memcpy(p + 4 + entry_len, result, result_len);
    kept->history_used = (u16)(kept->history_used + size);
    kept->history_count++;
    store_commit();
}

void store_history_clear(void) {
    kept->history_count = 0;
    kept->history_used = 0;
    store_commit();
}

/* --- Variables -------------------------------------------------------------

   A record: name length, type, value length (2 bytes), the size the
   sender announced (2 bytes; the value length for the home screen's
   values), the name, the value. Records are sorted by name, small and
   capital letters alike, so that listing them needs no sorting. Only the
   screens' side changes them; the link's interrupt may read them while
   store_changing is clear (link.c). */
enum { REC_HEAD = STORE_RECORD_HEAD };

u16 store_changes;
volatile u8 store_changing;

static unsigned rec_size(const u8 *p) { return REC_HEAD + p[0] + get16(p + 2); }

static u8 lower(u8 c) { return c >= 'A' && c <= 'Z' ? (u8)(c + 'a' - 'A') : c; }

int store_name_compare(const u8 *a, unsigned an, const u8 *b, unsigned bn) {
    unsigned i, n = an < bn ? an : bn;
    for (i = 0; i < n; i++) {
        u8 x = lower(a[i]), y = lower(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return an == bn ? 0 : an < bn ? -1 : 1;
}

static void fill(StoreVar *v, const u8 *p) {
    v->name = p + REC_HEAD;
    v->name_len = p[0];
    v->type = p[1];
    v->len = get16(p + 2);
    v->size = get16(p + 4);
    v->data = p + REC_HEAD + p[0];
}

/* The record of that name, or where it would go (*found clear). */
static u8 *locate(const u8 *name, unsigned n, int *found) {
    u8 *p = kept->vars, *end = kept->vars + kept->vars_used;
    *found = 0;
    for (; p < end; p += rec_size(p)) {
        int c = store_name_compare(p + REC_HEAD, p[0], name, n);
        if (c == 0) *found = 1;
        if (c >= 0) break;
    }
    return p;
}

int store_var_next(unsigned *at, StoreVar *v) {
    const u8 *p = kept->vars + *at;
    if (*at >= kept->vars_used) return 0;
    fill(v, p);
    *at += rec_size(p);
    return 1;
}

int store_var_find(const u8 *name, unsigned n, StoreVar *v) {
    int found;
    const u8 *p = locate(name, n, &found);
    if (found) fill(v, p);
    return found;
}

static void remove_record(u8 *p) {
    unsigned size = rec_size(p);
    memmove(p, p + size, (unsigned)(kept->vars + kept->vars_used - (p + size)));
    kept->vars_used = (u16)(kept->vars_used - size);
}

int store_var_put(const u8 *name, unsigned n, unsigned type, unsigned size, const u8 *data, unsigned len) {
    u8 *p;
    int found;
    unsigned need = REC_HEAD + n + len, old = 0;
    if (n == 0 || n > STORE_NAME_MAX || len > 0xFFFF || size > 0xFFFF) return 0;
    p = locate(name, n, &found);
    if (found) old = rec_size(p);
    /* Without room the old value stays as it was. */
    if (kept->vars_used - old + need > VAR_BYTES) return 0;
    store_changing = 1;
    __asm__ volatile("" : : : "memory");
    if (found) remove_record(p);
    memmove(p + need, p, (unsigned)(kept->vars + kept->vars_used - p));
    p[0] = (u8)n;
    p[1] = (u8)type;
    put16(p + 2, len);
    put16(p + 4, size);
    memcpy(p + REC_HEAD, name, n);
    memcpy(p + REC_HEAD + n, data, len);
    kept->vars_used = (u16)(kept->vars_used + need);
    __asm__ volatile("" : : : "memory");  /* the record is whole before it may be read */
    store_changing = 0;
    store_commit();
    store_changes++;
    return 1;
}

int store_var_delete(const u8 *name, unsigned n) {
    int found;
    u8 *p = locate(name, n, &found);
    if (found) {
        store_changing = 1;
        remove_record(p);
        __asm__ volatile("" : : : "memory");
        store_changing = 0;
        store_commit();
        store_changes++;
    }
    return found;
}

unsigned store_var_room(void) { return VAR_BYTES - kept->vars_used; }

const u8 *store_var_records(unsigned *used) {
    *used = kept->vars_used;
    return kept->vars;
}

int store_var_replace(const u8 *records, unsigned used) {
    if (used > VAR_BYTES) return 0;
    store_changing = 1;
    __asm__ volatile("" : : : "memory");
    memcpy(kept->vars, records, used);
    kept->vars_used = (u16)used;
    __asm__ volatile("" : : : "memory");
    store_changing = 0;
    store_commit();
    store_changes++;
    return 1;
}

/* The home screen's values are those of its own type under a plain name:
   what came over the link always has a folder, and is never taken for a
   value of the arithmetic. */
int store_get_var(void *ctx, const char *name, const unsigned char **bytes, unsigned *len) {
    StoreVar v;
    (void)ctx;
    if (!store_var_find((const u8 *)name, (unsigned)strlen(name), &v) || v.type != STORE_TYPE_VALUE) return 0;
    *len = v.len;
    *bytes = v.data;
    return 1;
}

int store_set_var(void *ctx, const char *name, const unsigned char *bytes, unsigned len) {
    unsigned n = (unsigned)strlen(name);
    (void)ctx;
    if (n > NAME_MAX) return 0;
    return store_var_put((const u8 *)name, n, STORE_TYPE_VALUE, len, bytes, len);
}

/* --- The graph's functions and settings -------------------------------- */

/* The arithmetic's exact value of a small whole number: type, sign, one
   limb of numerator and one of denominator. */
static void put_small(u8 *out, u8 *len, int v) {
    unsigned a = (unsigned)(v < 0 ? -v : v);
    out[0] = 1;
    out[1] = v < 0;
    put16(out + 2, a ? 1 : 0);
    put16(out + 4, 1);
    if (a) {
        put16(out + 6, a);
        put16(out + 8, 1);
        *len = 10;
    } else {
        put16(out + 6, 1);
        *len = 8;
    }
}

static const signed char setting_default[SETTING_COUNT] = {-10, 10, 1, -10, 10, 1, 0, 1};

static void graph_reset(void) {
    int k;
    memset(&kept->graph, 0, sizeof kept->graph);
    for (k = 0; k < SETTING_COUNT; k++) put_small(kept->graph.setting[k], &kept->graph.setting_len[k], setting_default[k]);
}

static int graph_valid(void) {
    int i;
    for (i = 0; i < FUNCTION_COUNT; i++)
        if (kept->graph.text_len[i] > FUNCTION_TEXT) return 0;
    for (i = 0; i < SETTING_COUNT; i++)
        if (kept->graph.setting_len[i] == 0 || kept->graph.setting_len[i] > SETTING_BYTES) return 0;
    return 1;
}

int store_function(int i, const u8 **text, unsigned *len, int *selected) {
    if (i < 0 || i >= FUNCTION_COUNT) return 0;
    *text = kept->graph.text[i];
    *len = kept->graph.text_len[i];
    *selected = (kept->graph.selected >> i) & 1;
    return *len != 0;
}

int store_function_set(int i, const u8 *text, unsigned len) {
    if (i < 0 || i >= FUNCTION_COUNT || len > FUNCTION_TEXT) return 0;
    memcpy(kept->graph.text[i], text, len);
    kept->graph.text_len[i] = (u16)len;
    /* a function typed in is drawn, as on the calculator; an empty one is not */
    if (len) kept->graph.selected |= (u8)(1u << i);
    else kept->graph.selected &= (u8)~(1u << i);
    store_commit();
    return 1;
}

void store_function_select(int i, int selected) {
    if (i < 0 || i >= FUNCTION_COUNT) return;
    if (selected && kept->graph.text_len[i]) kept->graph.selected |= (u8)(1u << i);
    else kept->graph.selected &= (u8)~(1u << i);
    store_commit();
}

void store_function_clear(int i) { store_function_set(i, 0, 0); }

void store_functions_replace(const u8 *const text[FUNCTION_COUNT], const unsigned len[FUNCTION_COUNT], u8 marks) {
    int i;
    for (i = 0; i < FUNCTION_COUNT; i++) {
        unsigned n = len[i] <= FUNCTION_TEXT ? len[i] : 0;
        if (n) memcpy(kept->graph.text[i], text[i], n);
        kept->graph.text_len[i] = (u16)n;
        if (!n) marks &= (u8)~(1u << i);
    }
    kept->graph.selected = marks;
    store_commit();
}

void store_setting(int k, const u8 **bytes, unsigned *len) {
    *bytes = kept->graph.setting[k];
    *len = kept->graph.setting_len[k];
}

int store_setting_set(int k, const u8 *bytes, unsigned len) {
    if (k < 0 || k >= SETTING_COUNT || len == 0 || len > SETTING_BYTES) return 0;
    memcpy(kept->graph.setting[k], bytes, len);
    kept->graph.setting_len[k] = (u8)len;
    store_commit();
    return 1;
}

void store_setting_small(int k, int v) {
    u8 bytes[10], len;
    put_small(bytes, &len, v);
    store_setting_set(k, bytes, len);
}
