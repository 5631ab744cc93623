/* The system's start: the kept area checked (or cleared after a hard
   reset), the hardware set up, then the screens, which never return. */
#include "system.h"

void system_main(int cold) {
    /* The programmable timer is not used: its reload is set to the longest
       period, so that its interrupts (level 5, ignored) come rarely. */
    REG_TIMER = 1;
    /* The keyboard is scanned from the start: drawing the first screen
       takes longer than a key's press, which would go unseen. */
    kbd_init();
    /* The link's interrupt looks variables up only once the kept area has
       been checked: before that its lengths may be anything. */
    store_changing = 1;
    __asm__ volatile("move.w #0x2000,%sr");
    screen_init();
    store_init(cold);
    store_changing = 0;
    app_main();
}

void system_idle(void) {
    link_service();
    __asm__ volatile("stop #0x2000");
}

/* The few library functions the compiler may call on its own. Copies go
   a long at a time when source and destination are both even or both odd
   (the 68000 reads and writes longs at even addresses): the link's
   buffers and the variables' records move tens of kilobytes at a time. */
void *memcpy(void *dst, const void *src, unsigned long n) {
    u8 *d = dst;
    const u8 *s = src;
    if (n >= 8 && (((u32)d ^ (u32)s) & 1) == 0) {
        u32 *wd;
        const u32 *ws;
        if ((u32)d & 1) { *d++ = *s++; n--; }
        wd = (u32 *)d;
        ws = (const u32 *)s;
        for (; n >= 4; n -= 4) *wd++ = *ws++;
        d = (u8 *)wd;
        s = (const u8 *)ws;
    }
    while (n--) *d++ = *s++;
    return dst;
}

void *memmove(void *dst, const void *src, unsigned long n) {
    u8 *d = dst;
    const u8 *s = src;
    if (d <= s) return memcpy(dst, src, n);
    d += n;
    s += n;
    if (n >= 8 && (((u32)d ^ (u32)s) & 1) == 0) {
        u32 *wd;
        const u32 *ws;
        if ((u32)d & 1) { *--d = *--s; n--; }
        wd = (u32 *)d;
        ws = (const u32 *)s;
        for (; n >= 4; n -= 4) *--wd = *--ws;
        d = (u8 *)wd;
        s = (const u8 *)ws;
    }
    while (n--) *--d = *--s;
    return dst;
}

void *memset(void *dst, int c, unsigned long n) {
    u8 *d = dst;
    if (n >= 8) {  /* a long at a time between the edges */
        u32 v = (u8)c;
        u32 *w;
        v |= v << 8;
        v |= v << 16;
        if ((u32)d & 1) { *d++ = (u8)c; n--; }
        w = (u32 *)d;
        for (; n >= 4; n -= 4) *w++ = v;
        d = (u8 *)w;
    }
    while (n--) *d++ = (u8)c;
    return dst;
}

int memcmp(const void *a, const void *b, unsigned long n) {
    const u8 *p = a, *q = b;
    for (; n; n--, p++, q++)
        if (*p != *q) return *p < *q ? -1 : 1;
    return 0;
}

unsigned long strlen(const char *s) {
    const char *p = s;
    while (*p) p++;
    return (unsigned long)(p - s);
}
