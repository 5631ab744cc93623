/* A qemu-user plugin that counts the guest instructions a program executes:
 *
 *   qemu-arm -plugin libinsn_count.so[,out=FILE][,top=N] PROGRAM ARGS
 *
 * At exit it writes "insns N" (to FILE, or standard error) and, with top=N,
 * the N functions (ELF symbols of the guest program) that executed the most
 * instructions themselves, as "count share symbol", most first. Every
 * instruction gets an inline addition to its counter when it is translated,
 * so the count is exact for a program whose instructions run on one thread
 * (the threads of a program share the counters without locking). */
#include "qemu_plugin_v1.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

QEMU_PLUGIN_EXPORT int qemu_plugin_version = QEMU_PLUGIN_VERSION;

/* One counter per guest symbol (and one for code outside every symbol). */
struct counter {
    char* name;
    uint64_t count;
};

static uint64_t total;
static struct counter* counters;
static size_t counters_used, counters_size;
static size_t top;
static char* out_path;

/* The counter of a symbol, found by name among those seen so far. Symbols
 * are looked up once per translated instruction, not per execution; a hash
 * of the name's pointer would do, but qemu does not promise stable ones. */
static struct counter* counter_for(const char* name) {
    static size_t* slots;
    static size_t slots_size;
    if (!name) name = "(no symbol)";
    if (counters_used * 2 >= slots_size) {
        size_t n = slots_size ? slots_size * 2 : 4096;
        size_t* grown = calloc(n, sizeof *grown);
        if (!grown) abort();
        for (size_t i = 0; i < counters_used; i++) {
            size_t h = 5381;
            for (const char* c = counters[i].name; *c; c++) h = h * 33 + (unsigned char)*c;
            while (grown[h & (n - 1)]) h++;
            grown[h & (n - 1)] = i + 1;
        }
        free(slots);
        slots = grown;
        slots_size = n;
    }
    size_t h = 5381;
    for (const char* c = name; *c; c++) h = h * 33 + (unsigned char)*c;
    for (;; h++) {
        size_t slot = slots[h & (slots_size - 1)];
        if (!slot) break;
        if (strcmp(counters[slot - 1].name, name) == 0) return &counters[slot - 1];
    }
    if (counters_used == counters_size) {
        /* The counters' addresses are compiled into translated code: they
         * are never moved, so the array is allocated once, large. */
        abort();
    }
    struct counter* c = &counters[counters_used++];
    c->name = strdup(name);
    c->count = 0;
    slots[h & (slots_size - 1)] = counters_used;
    return c;
}

static void translated(qemu_plugin_id_t id, struct qemu_plugin_tb* tb) {
    (void)id;
    const size_t n = qemu_plugin_tb_n_insns(tb);
    for (size_t i = 0; i < n; i++) {
        struct qemu_plugin_insn* insn = qemu_plugin_tb_get_insn(tb, i);
        qemu_plugin_register_vcpu_insn_exec_inline(insn, QEMU_PLUGIN_INLINE_ADD_U64, &total, 1);
        if (top)
            qemu_plugin_register_vcpu_insn_exec_inline(insn, QEMU_PLUGIN_INLINE_ADD_U64,
                                                       &counter_for(qemu_plugin_insn_symbol(insn))->count, 1);
    }
}

static int by_count(const void* a, const void* b) {
    const uint64_t x = ((const struct counter*)a)->count, y = ((const struct counter*)b)->count;
    return x < y ? 1 : x > y ? -1 : 0;
}

static void at_exit(qemu_plugin_id_t id, void* userdata) {
    (void)id;
    (void)userdata;
    FILE* out = out_path ? fopen(out_path, "w") : stderr;
    if (!out) {
        fprintf(stderr, "insn_count: cannot write %s\n", out_path);
        out = stderr;
    }
    fprintf(out, "insns %llu\n", (unsigned long long)total);
    if (top) {
        qsort(counters, counters_used, sizeof *counters, by_count);
        for (size_t i = 0; i < top && i < counters_used; i++)
            fprintf(out, "%14llu %6.2f%%  %s\n", (unsigned long long)counters[i].count,
                    total ? 100.0 * (double)counters[i].count / (double)total : 0.0, counters[i].name);
    }
    if (out != stderr) fclose(out);
}

QEMU_PLUGIN_EXPORT int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t* info, int argc, char** argv) {
    (void)info;
    for (int i = 0; i < argc; i++) {
        if (strncmp(argv[i], "out=", 4) == 0) {
            out_path = strdup(argv[i] + 4);
        } else if (strncmp(argv[i], "top=", 4) == 0) {
            top = strtoul(argv[i] + 4, NULL, 10);
        } else {
            fprintf(stderr, "insn_count: unknown argument %s (out=FILE, top=N)\n", argv[i]);
            return -1;
        }
    }
    if (top) {
        counters_size = 1 << 20;
        counters = calloc(counters_size, sizeof *counters);
        if (!counters) return -1;
    }
    qemu_plugin_register_vcpu_tb_trans_cb(id, translated);
    qemu_plugin_register_atexit_cb(id, at_exit, NULL);
    return 0;
}
