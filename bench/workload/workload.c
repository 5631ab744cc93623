/* The benchmark workload: an integer mix typical of calculator software -
   calls, loops, 16- and 32-bit multiply and divide, block copies, a sort,
   number formatting and a table-driven checksum. It builds both for the
   68000 (the benchmark ROM) and for the host, where it gives the results
   the emulated run must reproduce. Every int is 32 bits on both. */
#include "workload.h"

#include <stddef.h>
#include <stdint.h>

#ifndef WORKLOAD_ROUNDS
#define WORKLOAD_ROUNDS 1400
#endif

typedef unsigned int u32;
typedef unsigned short u16;
typedef unsigned char u8;

#define N_SORT 300
#define N_BYTES 4096

static u32 rng = 0x1234567u;
static u32 crc_table[256];
static int values[N_SORT];
static u8 block_a[N_BYTES], block_b[N_BYTES];
static short mat_a[8][8], mat_b[8][8];
static int mat_c[8][8];
static char text[64];

void* memcpy(void* dst, const void* src, size_t n);
void* memset(void* dst, int c, size_t n);

static u32 next_random(void) {
    rng = rng * 1103515245u + 12345u;
    return rng >> 3;
}

static void crc_init(void) {
    for (u32 i = 0; i < 256; i++) {
        u32 c = i;
        for (int k = 0; k < 8; k++) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        crc_table[i] = c;
    }
}

static u32 crc_update(u32 crc, const u8* p, u32 n) {
    crc = ~crc;
    while (n--) crc = crc_table[(crc ^ *p++) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

/* Word-at-a-time copy of aligned blocks, bytes for the rest. */
static void copy_block(u8* dst, const u8* src, u32 n) {
    if ((((uintptr_t)dst | (uintptr_t)src) & 3) == 0) {
        u32* d = (u32*)dst;
        const u32* s = (const u32*)src;
        for (; n >= 16; n -= 16) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
            d[3] = s[3];
            d += 4;
            s += 4;
        }
        dst = (u8*)d;
        src = (const u8*)s;
    }
    while (n--) *dst++ = *src++;
}

static void insertion_sort(int* v, int lo, int hi) {
    for (int i = lo + 1; i <= hi; i++) {
        int x = v[i], j = i - 1;
        while (j >= lo && v[j] > x) {
            v[j + 1] = v[j];
            j--;
        }
        v[j + 1] = x;
    }
}

static void quick_sort(int* v, int lo, int hi) {
    while (hi - lo > 12) {
        int pivot = v[lo + (hi - lo) / 2];
        int i = lo, j = hi;
        while (i <= j) {
            while (v[i] < pivot) i++;
            while (v[j] > pivot) j--;
            if (i <= j) {
                int t = v[i];
                v[i] = v[j];
                v[j] = t;
                i++;
                j--;
            }
        }
        /* Recurse into the smaller side, loop on the larger. */
        if (j - lo < hi - i) {
            quick_sort(v, lo, j);
            lo = i;
        } else {
            quick_sort(v, i, hi);
            hi = j;
        }
    }
    insertion_sort(v, lo, hi);
}

/* Decimal text of a signed number, then back: divide and multiply by 10. */
static int format_int(char* out, int value) {
    char tmp[12];
    int n = 0, len = 0;
    u32 m = value < 0 ? 0u - (u32)value : (u32)value;
    do {
        tmp[n++] = (char)('0' + m % 10);
        m /= 10;
    } while (m);
    if (value < 0) out[len++] = '-';
    while (n) out[len++] = tmp[--n];
    out[len] = 0;
    return len;
}

static int parse_int(const char* s) {
    int sign = 1;
    u32 v = 0;
    if (*s == '-') {
        sign = -1;
        s++;
    }
    while (*s >= '0' && *s <= '9') v = v * 10 + (u32)(*s++ - '0');
    return sign < 0 ? (int)(0u - v) : (int)v;
}

static void matrix_multiply(void) {
    for (int i = 0; i < 8; i++)
        for (int j = 0; j < 8; j++) {
            int sum = 0;
            for (int k = 0; k < 8; k++) sum += mat_a[i][k] * mat_b[k][j];
            mat_c[i][j] = sum;
        }
}

/* The processor's own 32/16 divides, remainder in the high word. The
   callers keep the quotient within 16 bits. */
#ifdef WORKLOAD_HOSTED
static u32 divu_w(u32 x, u16 w) { return (x % w) << 16 | (x / w); }
static u32 divs_w(int x, short w) { return (u32)(u16)(short)(x % w) << 16 | (u16)(short)(x / w); }
#else
static u32 divu_w(u32 x, u16 w) {
    __asm__("divu.w %1,%0" : "+d"(x) : "dm"(w) : "cc");
    return x;
}
static u32 divs_w(int x, short w) {
    __asm__("divs.w %1,%0" : "+d"(x) : "dm"(w) : "cc");
    return (u32)x;
}
#endif

static u32 divide_mix(u32 acc) {
    for (int i = 0; i < 64; i++) {
        u32 a = next_random();
        u32 b = next_random() >> (i & 15);
        if (b == 0) b = 7;
        int sa = (int)(a ^ 0x80000000u), sb = (int)(b | 1);
        if (i & 1) sb = -sb;
        acc += a / b + a % b;
        acc ^= (u32)(sa / sb) + (u32)(sa % sb);
        /* 16-bit quotients, as the calculator's own code mostly uses. */
        u16 w = (u16)(a >> 7) | 1;
        acc += (u16)(a / w) ^ (u32)(short)(b % w);
        short h = (short)(b >> 3), k = (short)((a & 0x7FF) + 1);
        acc += (u32)(short)(h / k) + (u32)(short)(h % k);
        u16 d16 = (u16)(a >> 16 | 0x100);
        acc += divu_w(a & 0xFFFFFF, d16);
        acc ^= divs_w((int)(b & 0x7FFFFF) - 0x400000, (short)(i & 2 ? (d16 >> 1 | 0x100) : -(d16 >> 1 | 0x100)));
    }
    return acc;
}

static u32 bit_mix(u32 acc) {
    for (int i = 0; i < 32; i++) {
        u32 v = next_random();
        acc = (acc << 5 | acc >> 27) ^ v;
        acc += (v >> (i & 7)) & 0x0F0F0F0Fu;
        if (v & (1u << (i & 31))) acc ^= 0x5A5A5A5Au;
    }
    return acc;
}

void workload(u32* result) {
    u32 crc = 0, sorted = 0, arith = 0;
    crc_init();
    for (int i = 0; i < N_BYTES; i++) block_a[i] = (u8)next_random();
    for (int round = 0; round < WORKLOAD_ROUNDS; round++) {
        for (int i = 0; i < N_SORT; i++) values[i] = (int)(next_random() % 100000u) - 50000;
        quick_sort(values, 0, N_SORT - 1);
        for (int i = 1; i < N_SORT; i++)
            if (values[i - 1] > values[i]) sorted += 0x10000;
        sorted += (u32)values[round % N_SORT];

        for (int i = 0; i < 32; i++) {
            int len = format_int(text, values[(i * 37) % N_SORT] * (i - 16));
            arith += (u32)parse_int(text) + (u32)len;
        }
        arith = divide_mix(arith);
        arith = bit_mix(arith);

        for (int i = 0; i < 8; i++)
            for (int j = 0; j < 8; j++) {
                mat_a[i][j] = (short)(next_random() & 0x7FF) - 0x400;
                mat_b[i][j] = (short)(i * 8 + j - round);
            }
        matrix_multiply();
        for (int i = 0; i < 8; i++) arith += (u32)mat_c[i][i];

        copy_block(block_b, block_a, N_BYTES);
        copy_block(block_b + 1, block_a + 3, N_BYTES - 3);
        memset(block_a + (round & 255), round, 64);
        memcpy(block_a + 512, block_b + 1024, 256);
        crc = crc_update(crc, block_b, N_BYTES);
    }
    result[0] = crc;
    result[1] = sorted;
    result[2] = arith;
    /* The sorted values, most significant byte first on either host. */
    u32 sum = 0;
    for (int i = 0; i < N_SORT; i++) {
        u32 v = (u32)values[i];
        u8 be[4] = {(u8)(v >> 24), (u8)(v >> 16), (u8)(v >> 8), (u8)v};
        sum = crc_update(sum, be, 4);
    }
    result[3] = sum;
}

#ifndef WORKLOAD_HOSTED
/* The 68000 image has no C library; these are what the compiler may call. */
void* memcpy(void* dst, const void* src, size_t n) {
    u8* d = dst;
    const u8* s = src;
    while (n--) *d++ = *s++;
    return dst;
}
void* memset(void* dst, int c, size_t n) {
    u8* d = dst;
    while (n--) *d++ = (u8)c;
    return dst;
}
#endif
