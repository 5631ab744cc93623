/* Internal interface of the arithmetic: limb vectors (base 10000, least
   significant limb first), the decimal floating point of the approximate
   numbers and the scratch memory. Base 10^4 keeps every product of two
   limbs, plus a carry, inside 32 bits and makes decimal output a matter of
   printing each limb as four digits. */
#ifndef CALC_INT_H
#define CALC_INT_H

#include <stddef.h>
#include <stdint.h>
#include "calc.h"

typedef uint16_t limb;
typedef uint32_t u32;
typedef int32_t s32;

#define LBASE 10000u

/* Quotient and remainder of t / d where the quotient fits 16 bits (t < d *
   65536): the 68000's divu.w does this in one instruction, where the
   compiler would call a 32-bit division routine. */
#if defined(__GNUC__)
#define CALC_INLINE static inline __attribute__((always_inline))
#else
#define CALC_INLINE static inline
#endif

CALC_INLINE u32 calc_divu16(u32 t, unsigned d, u32 *rem)
{
#if defined(__mc68000__) && !defined(CALC_PORTABLE_DIVIDE)
    u32 x = t;
    __asm__("divu.w %1,%0" : "+d"(x) : "dm"((uint16_t)d) : "cc");
    *rem = x >> 16;
    return x & 0xFFFFu;
#else
    u32 q = t / d;
    *rem = t - q * d;
    return q;
#endif
}

/* Any 32-bit t by a 16-bit d, as two divu.w steps. */
CALC_INLINE u32 calc_divu32(u32 t, unsigned d, u32 *rem)
{
#if defined(__mc68000__) && !defined(CALC_PORTABLE_DIVIDE)
    u32 r1;
    u32 q1 = calc_divu16(t >> 16, d, &r1);
    u32 q2 = calc_divu16((r1 << 16) | (t & 0xFFFFu), d, rem);
    return (q1 << 16) | q2;
#else
    u32 q = t / d;
    *rem = t - q * d;
    return q;
#endif
}

/* A 16 x 16 -> 32-bit product, both sides below 65536: the 68000's
   mulu.w, where the compiler would call its 32-bit multiply routine. */
CALC_INLINE u32 calc_mul16(unsigned a, unsigned b)
{
#if defined(__mc68000__) && !defined(CALC_PORTABLE_DIVIDE)
    u32 r = (uint16_t)a;
    __asm__("mulu.w %1,%0" : "+d"(r) : "dm"((uint16_t)b) : "cc");
    return r;
#else
    return (u32)(uint16_t)a * (uint16_t)b;
#endif
}
#define MUL16(a, b) calc_mul16((a), (b))

extern const unsigned calc_pow10[4];

void lv_copy(limb *d, const limb *s, int n);
void lv_zero(limb *d, int n);
int lv_trim(const limb *a, int n);
int lv_digits(const limb *a, int n);
int lv_cmp(const limb *a, int na, const limb *b, int nb);
/* r may be a or b; r has room for max(na, nb) + 1 limbs. */
int lv_add(limb *r, const limb *a, int na, const limb *b, int nb);
/* a >= b; r may be a. */
int lv_sub(limb *r, const limb *a, int na, const limb *b, int nb);
/* r (na + nb limbs) is neither a nor b; acc holds na + nb words. */
int lv_mul(limb *r, const limb *a, int na, const limb *b, int nb, u32 *acc);
/* m < 65536; r may be a; r has room for na + 1 limbs (na + 2 when m is
   above 10000). */
int lv_mul_small(limb *r, const limb *a, int na, unsigned m);
/* 0 < d < 65536; q may be a; returns the remainder. */
unsigned lv_div_small(limb *q, const limb *a, int na, unsigned d, int *qn);
/* a = q * b + r, b nonzero. q has room for na - nb + 1 limbs, r for nb;
   u (na + 1 limbs) and v (nb limbs) are scratch. */
void lv_divmod(limb *q, int *qn, limb *r, int *rn, const limb *a, int na, const limb *b, int nb,
               limb *u, limb *v);
/* r = a * 10^s (r is not a; room for na + s / 4 + 1 limbs). */
int lv_shift_digits(limb *r, const limb *a, int na, int s);
/* r = floor(sqrt(a)), r with room for na / 2 + 2 limbs; scratch of
   lv_isqrt_scratch(na) limbs. */
int lv_isqrt(limb *r, const limb *a, int na, limb *scratch);
#define lv_isqrt_scratch(na) (4 * (na) + 16)
/* A round of Lehmer's gcd on x >= y (see limbs.c); nx and ny have room
   for xn limbs. */
int lv_lehmer(limb *nx, int *nxn, limb *ny, int *nyn, const limb *x, int xn, const limb *y, int yn);
/* Whether a could be a square: residues modulo 63, 65 and 11 reject most
   numbers that are not before a square root is taken. */
int lv_maybe_square(const limb *a, int na);

/* Scratch memory: a stack of blocks inside env->work. */
typedef struct Arena {
    unsigned char *base;
    unsigned size, used;
} Arena;
void *arena_alloc(Arena *a, unsigned bytes);

/* Decimal floating point: value = (-1)^neg * m * 10^exp, m an integer of
   at most DEC_MAX_DIGITS digits after rounding. Zero has n == 0. */
#define DEC_L 9
#define DEC_MAX_DIGITS 32
typedef struct Dec {
    int neg;
    int exp;
    int n;
    limb m[DEC_L];
} Dec;

/* Digits of the approximate numbers the user sees, and of the working
   precision of functions (enough guard digits that rounding their result
   to 14 digits gives the correctly rounded value but in rare near-ties). */
#define DEC_SHOWN 14
#define DEC_WORK 24

void dec_zero(Dec *r);
void dec_small(Dec *r, s32 v);
/* Rounds m[0..n) * 10^exp to D digits (half away from zero); m is
   clobbered and has room for n + 1 limbs. */
void dec_round_buf(Dec *r, limb *m, int n, int exp, int neg, int D);
void dec_round(Dec *r, const Dec *a, int D);
int dec_sci(const Dec *a); /* exponent of the leading digit */
int dec_cmp_abs(const Dec *a, const Dec *b);
void dec_add(Dec *r, const Dec *a, const Dec *b, int D);
void dec_sub(Dec *r, const Dec *a, const Dec *b, int D);
void dec_mul(Dec *r, const Dec *a, const Dec *b, int D);
void dec_div(Dec *r, const Dec *a, const Dec *b, int D); /* b nonzero */
void dec_sqrt(Dec *r, const Dec *a, int D);              /* a >= 0 */
void dec_mul_small(Dec *r, const Dec *a, s32 v, int D);
void dec_div_small(Dec *r, const Dec *a, s32 v, int D);
/* Whether a is an integer of magnitude below 2^31, and its value. */
int dec_to_int(const Dec *a, s32 *v);
/* pi, ln 10, ln 2 to D digits. */
void dec_pi(Dec *r, int D);
void dec_ln10(Dec *r, int D);
void dec_ln2(Dec *r, int D);

/* The functions, at DEC_WORK digits; they return a CalcError. */
typedef struct CalcCtx CalcCtx;
int dec_exp(CalcCtx *c, Dec *r, const Dec *x);
int dec_ln(CalcCtx *c, Dec *r, const Dec *x);
int dec_sincos(CalcCtx *c, Dec *s, Dec *co, const Dec *x); /* x in radians */
int dec_atan(CalcCtx *c, Dec *r, const Dec *x);
int dec_asin(CalcCtx *c, Dec *r, const Dec *x);
int dec_acos(CalcCtx *c, Dec *r, const Dec *x);
/* x mod 360 exactly, into [0, 360). */
int dec_mod360(CalcCtx *c, Dec *r, const Dec *x);

/* What the evaluation carries around: the environment, the scratch memory
   and the first error. */
struct CalcCtx {
    const CalcEnv *env;
    Arena ar;
    int err;
};
/* Nonzero (and the error set) when the system asks to stop. */
int calc_poll(CalcCtx *c);
void *calc_alloc(CalcCtx *c, unsigned bytes);

#endif
