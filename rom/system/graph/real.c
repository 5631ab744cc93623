/* The graphs' binary floating point (real.h). Results are truncated, not
   rounded, after each step: a few units in the last of 32 bits is far
   below a pixel. Functions reduce their argument to a small interval and
   sum a short series there. */
#include "real.h"

typedef uint32_t u32;
typedef int32_t s32;

const Real real_zero = {0, 0, 0, 0};
const Real real_one = {0x80000000u, 0, 0, 0};
const Real real_pi = {0xC90FDAA2u, 1, 0, 0};
const Real real_half_pi = {0xC90FDAA2u, 0, 0, 0};
static const Real sixth_pi = {0x860A91C1u, -1, 0, 0};
static const Real two_over_pi = {0xA2F9836Eu, -1, 0, 0};
/* pi/2 in three parts, the first two of 16 bits, so that k * part is exact
   for the multiples of pi/2 taken off an argument. */
static const Real half_pi_1 = {0xC90F0000u, 0, 0, 0};
static const Real half_pi_2 = {0xDAA20000u, -16, 0, 0};
static const Real half_pi_3 = {0x85A308D3u, -34, 0, 0};
static const Real ln2 = {0xB17217F8u, -1, 0, 0};
static const Real ln2_1 = {0xB1720000u, -1, 0, 0};
static const Real ln2_2 = {0xBFBE8E7Cu, -20, 0, 0};
static const Real inv_ln2 = {0xB8AA3B29u, 0, 0, 0};
static const Real inv_ln10 = {0xDE5BD8A9u, -2, 0, 0};
static const Real sqrt3 = {0xDDB3D743u, 0, 0, 0};
static const Real tan_15deg = {0x8930A2F5u, -2, 0, 0};
static const Real sqrt2 = {0xB504F334u, 0, 0, 0};
static const Real two = {0x80000000u, 1, 0, 0};
static const Real one_third = {0xAAAAAAABu, -2, 0, 0};

/* 10^(2^k) and 10^-(2^k), k = 0..9. */
static const Real tens[10] = {
    {0xA0000000u, 3, 0, 0}, {0xC8000000u, 6, 0, 0}, {0x9C400000u, 13, 0, 0}, {0xBEBC2000u, 26, 0, 0},
    {0x8E1BC9BFu, 53, 0, 0}, {0x9DC5ADA8u, 106, 0, 0}, {0xC2781F4Au, 212, 0, 0}, {0x93BA47CAu, 425, 0, 0},
    {0xAA7EEBFCu, 850, 0, 0}, {0xE319A0AFu, 1700, 0, 0}};
static const Real tenths[10] = {
    {0xCCCCCCCDu, -4, 0, 0}, {0xA3D70A3Du, -7, 0, 0}, {0xD1B71759u, -14, 0, 0}, {0xABCC7712u, -27, 0, 0},
    {0xE69594BFu, -54, 0, 0}, {0xCFB11EADu, -107, 0, 0}, {0xA87FEA28u, -213, 0, 0}, {0xDDD0467Cu, -426, 0, 0},
    {0xC0314325u, -851, 0, 0}, {0x9049EE33u, -1701, 0, 0}};

/* Mantissas with their top bit set; exponents below the range are zero. */
static Real make(u32 m, s32 e, int neg) {
    Real r;
    if (m == 0) return real_zero;
    if (!(m & 0xFFFF0000u)) { m <<= 16; e -= 16; }
    if (!(m & 0xFF000000u)) { m <<= 8; e -= 8; }
    if (!(m & 0xF0000000u)) { m <<= 4; e -= 4; }
    while (!(m & 0x80000000u)) { m <<= 1; e--; }
    if (e < -30000) return real_zero;
    if (e > 30000) e = 30000;
    r.m = m;
    r.e = (int16_t)e;
    r.neg = (uint8_t)(neg ? 1 : 0);
    r.pad = 0;
    return r;
}

/* A result whose mantissa is normal already, inside the exponent's range. */
static Real normal(u32 m, s32 e, int neg) {
    Real r;
    if (e > 30000 || e < -30000) return make(m, e, neg);
    r.m = m;
    r.e = (int16_t)e;
    r.neg = (uint8_t)neg;
    r.pad = 0;
    return r;
}

static int too_big(Real a) { return a.m && a.e > REAL_EXP_MAX; }

Real real_from_int(int32_t v) {
    return v < 0 ? make((u32)0 - (u32)v, 31, 1) : make((u32)v, 31, 0);
}

Real real_neg(Real a) {
    if (a.m) a.neg ^= 1;
    return a;
}

Real real_abs(Real a) {
    a.neg = 0;
    return a;
}

int real_is_zero(Real a) { return a.m == 0; }

/* |a| against |b|. */
static int cmp_abs(Real a, Real b) {
    if (!a.m || !b.m) return a.m ? 1 : b.m ? -1 : 0;
    if (a.e != b.e) return a.e > b.e ? 1 : -1;
    return a.m == b.m ? 0 : a.m > b.m ? 1 : -1;
}

int real_cmp(Real a, Real b) {
    int c;
    if (a.neg != b.neg && (a.m || b.m)) return a.neg ? -1 : 1;
    c = cmp_abs(a, b);
    return a.neg ? -c : c;
}

Real real_add(Real a, Real b) {
    int shift;
    u32 bm, sum;
    if (!b.m) return a;
    if (!a.m) return b;
    if (cmp_abs(a, b) < 0) {
        Real t = a;
        a = b;
        b = t;
    }
    shift = a.e - b.e;
    if (shift >= 32) return a;
    bm = b.m >> shift;
    if (a.neg == b.neg) {
        sum = a.m + bm;
        if (sum < a.m) return normal((sum >> 1) | 0x80000000u, (s32)a.e + 1, a.neg);
        return normal(sum, a.e, a.neg);
    }
    return make(a.m - bm, a.e, a.neg);
}

Real real_sub(Real a, Real b) { return real_add(a, real_neg(b)); }

/* 16 by 16 bits: the 68000's mulu.w, which the compiler does not pick
   for this on its own (it calls the 32-bit multiply). */
static u32 mul16(u32 a, u32 b) {
#if defined(__m68k__)
    __asm__("mulu.w %2,%0" : "=d"(a) : "0"(a), "d"(b));
    return a;
#else
    return (a & 0xFFFF) * (b & 0xFFFF);
#endif
}

/* The high 32 bits of a 64-bit product, from three 16-bit multiplies:
   the low halves' product reaches only the bits below those kept, and
   leaving it out costs at most a unit in the last place. *next is the bit
   below the 32, for a product that needs a shift to be normal. */
static u32 mul_high(u32 a, u32 b, u32 *next) {
    u32 ah = a >> 16, al = a & 0xFFFF, bh = b >> 16, bl = b & 0xFFFF;
    u32 hl = mul16(ah, bl), lh = mul16(al, bh);
    u32 mid = (hl & 0xFFFF) + (lh & 0xFFFF);
    *next = mid & 0x8000u;
    return mul16(ah, bh) + (hl >> 16) + (lh >> 16) + (mid >> 16);
}

Real real_mul(Real a, Real b) {
    u32 next, hi;
    s32 e;
    if (!a.m || !b.m) return real_zero;
    hi = mul_high(a.m, b.m, &next);
    e = (s32)a.e + b.e + 1;
    if (!(hi & 0x80000000u)) {
        hi = hi << 1 | (next ? 1 : 0);
        e--;
    }
    return normal(hi, e, a.neg ^ b.neg);
}

Real real_mul2k(Real a, int k) {
    if (!a.m) return a;
    return make(a.m, (s32)a.e + k, a.neg);
}

int real_div(Real a, Real b, Real *r) {
    u32 rem, q, d = b.m;
    int n, top;
    s32 e;
    if (!d) return 0;
    if (!a.m) {
        *r = real_zero;
        return 1;
    }
    if (a.m >= d) {
        rem = a.m - d;
        q = 1;
        n = 31;
        e = (s32)a.e - b.e;
    } else {
        rem = a.m;
        q = 0;
        n = 32;
        e = (s32)a.e - b.e - 1;
    }
    while (n--) {
        top = (int)(rem >> 31);
        rem <<= 1;
        q <<= 1;
        if (top || rem >= d) {
            rem -= d;
            q |= 1;
        }
    }
    *r = make(q, e, a.neg ^ b.neg);
    return !too_big(*r);
}

int real_to_int(Real a, int32_t *v) {
    u32 m;
    int shift;
    if (!a.m || a.e < -1) {
        *v = 0;
        return 1;
    }
    if (a.e >= 30) return 0;
    /* the mantissa's integer part and one more bit, then rounded */
    shift = 30 - a.e;
    m = ((a.m >> shift) + 1) >> 1;
    *v = a.neg ? -(s32)m : (s32)m;
    return 1;
}

Real real_scale10(Real a, int k) {
    const Real *table = k < 0 ? tenths : tens;
    unsigned n = (unsigned)(k < 0 ? -k : k);
    int i;
    if (n > 1023) n = 1023;
    for (i = 0; n; i++, n >>= 1)
        if (n & 1) a = real_mul(a, table[i]);
    return a;
}

/* --- Functions ---------------------------------------------------------- */

/* c[0] + x c[1] + x^2 c[2] + ..., n coefficients. */
static Real poly(Real x, const Real *c, int n) {
    Real r = c[n - 1];
    while (--n > 0) r = real_add(real_mul(r, x), c[n - 1]);
    return r;
}

/* The series of sine and cosine near 0 in fixed point, without the
   normalising of each step: coefficients times 2^30 (Q1.30), the square of
   the argument times 2^32 (Q0.32, below pi^2/16). sin r = r (1 - r^2/3! +
   r^4/5! - r^6/7! + r^8/9!), cos r = 1 - r^2/2! + ... - r^10/10!. */
static const s32 sin_fixed[5] = {1073741824, -178956971, 8947849, -213044, 2959};
static const s32 cos_fixed[6] = {1073741824, -536870912, 44739243, -1491308, 26631, -296};

/* The polynomial in z (Q0.32) by Horner's rule, in Q1.30. A negative
   partial sum read as unsigned gains z 2^32 in the product, taken off. */
static s32 poly_fixed(u32 z, const s32 *c, int n) {
    s32 t = c[n - 1];
    u32 next;
    while (--n > 0) {
        u32 hi = mul_high((u32)t, z, &next);
        t = (s32)(t < 0 ? hi - z : hi) + c[n - 1];
    }
    return t;
}

/* r^2 in Q0.32, for |r| < 1. */
static u32 square_fixed(Real r) {
    u32 next, hi;
    int shift;
    if (!r.m) return 0;
    hi = mul_high(r.m, r.m, &next);
    shift = -(2 * r.e + 2);
    return shift >= 32 ? 0 : hi >> shift;
}

static Real from_fixed(s32 t) { return t < 0 ? make((u32)-t, 1, 1) : make((u32)t, 1, 0); }

/* The remainder of a after the nearest multiple k of pi/2, |r| <= pi/4,
   and k's last two bits. */
static int reduce_half_pi(Real a, Real *r, int *quadrant) {
    int32_t k;
    Real kr;
    if (!real_to_int(real_mul(a, two_over_pi), &k) || k > 30000 || k < -30000) return 0;
    kr = real_from_int(k);
    *r = real_sub(real_sub(real_sub(a, real_mul(kr, half_pi_1)), real_mul(kr, half_pi_2)), real_mul(kr, half_pi_3));
    *quadrant = (int)(k & 3);
    return 1;
}

static Real sin_small(Real r) { return real_mul(r, from_fixed(poly_fixed(square_fixed(r), sin_fixed, 5))); }
static Real cos_small(Real r) { return from_fixed(poly_fixed(square_fixed(r), cos_fixed, 6)); }

int real_sin(Real a, Real *out) {
    Real r;
    int q;
    if (!reduce_half_pi(a, &r, &q)) return 0;
    *out = q & 1 ? cos_small(r) : sin_small(r);
    if (q & 2) *out = real_neg(*out);
    return 1;
}

int real_cos(Real a, Real *out) {
    Real r;
    int q;
    if (!reduce_half_pi(a, &r, &q)) return 0;
    *out = q & 1 ? sin_small(r) : cos_small(r);
    if (q == 1 || q == 2) *out = real_neg(*out);
    return 1;
}

int real_tan(Real a, Real *out) {
    Real r, s, c;
    int q;
    if (!reduce_half_pi(a, &r, &q)) return 0;
    s = sin_small(r);
    c = cos_small(r);
    /* tan(r + k pi/2) is tan r for even k, -1/tan r for odd */
    if (q & 1) return real_div(real_neg(c), s, out);
    return real_div(s, c, out);
}

/* 1, -1/3, 1/5, ... -1/15: atan t = t (c0 + t^2 c1 + ...) */
static const Real atan_series[7] = {
    {0x80000000u, 0, 0, 0}, {0xAAAAAAABu, -2, 1, 0}, {0xCCCCCCCDu, -3, 0, 0}, {0x92492492u, -3, 1, 0},
    {0xE38E38E4u, -4, 0, 0}, {0xBA2E8BA3u, -4, 1, 0}, {0x9D89D89Eu, -4, 0, 0}};

int real_atan(Real a, Real *out) {
    Real t = real_abs(a), r;
    int inverted = 0, shifted = 0;
    if (!t.m) {
        *out = real_zero;
        return 1;
    }
    if (real_cmp(t, real_one) > 0) {
        real_div(real_one, t, &t);
        inverted = 1;
    }
    if (real_cmp(t, tan_15deg) > 0) {
        /* atan t = pi/6 + atan((t sqrt3 - 1) / (t + sqrt3)) */
        real_div(real_sub(real_mul(t, sqrt3), real_one), real_add(t, sqrt3), &t);
        shifted = 1;
    }
    r = real_mul(t, poly(real_mul(t, t), atan_series, 7));
    if (shifted) r = real_add(r, sixth_pi);
    if (inverted) r = real_sub(real_half_pi, r);
    *out = a.neg ? real_neg(r) : r;
    return 1;
}

int real_asin(Real a, Real *out) {
    Real c, q;
    int k = cmp_abs(a, real_one);
    if (k > 0) return 0;
    if (k == 0) {
        *out = a.neg ? real_neg(real_half_pi) : real_half_pi;
        return 1;
    }
    /* asin a = atan(a / sqrt(1 - a^2)) */
    if (!real_sqrt(real_sub(real_one, real_mul(a, a)), &c) || !real_div(a, c, &q)) return 0;
    return real_atan(q, out);
}

int real_acos(Real a, Real *out) {
    Real s;
    if (!real_asin(a, &s)) return 0;
    *out = real_sub(real_half_pi, s);
    return 1;
}

int real_sqrt(Real a, Real *out) {
    Real x, y;
    int i;
    s32 e;
    if (a.neg && a.m) return 0;
    if (!a.m) {
        *out = real_zero;
        return 1;
    }
    /* a = m 2^e with m in [1, 4) and e even; sqrt m from the line through
       its ends, (m + 2) / 3, then four Newton steps (each doubles the
       digits). */
    e = a.e;
    x = a;
    x.e = (int16_t)(e & 1);
    e -= e & 1;
    y = real_mul(real_add(x, two), one_third);
    for (i = 0; i < 4; i++) {
        Real q;
        real_div(x, y, &q);
        y = real_mul2k(real_add(y, q), -1);
    }
    *out = real_mul2k(y, (int)(e / 2));
    return 1;
}

/* 1, 1, 1/2!, ..., 1/8! */
static const Real exp_series[9] = {
    {0x80000000u, 0, 0, 0}, {0x80000000u, 0, 0, 0}, {0x80000000u, -1, 0, 0}, {0xAAAAAAABu, -3, 0, 0},
    {0xAAAAAAABu, -5, 0, 0}, {0x88888889u, -7, 0, 0}, {0xB60B60B6u, -10, 0, 0}, {0xD00D00D0u, -13, 0, 0},
    {0xD00D00D0u, -16, 0, 0}};

int real_exp(Real a, Real *out) {
    int32_t k = 0;
    Real kr, r;
    if (a.m && a.e > 16) {
        if (a.neg) {
            *out = real_zero;
            return 1;
        }
        return 0;
    }
    real_to_int(real_mul(a, inv_ln2), &k);
    kr = real_from_int(k);
    r = real_sub(real_sub(a, real_mul(kr, ln2_1)), real_mul(kr, ln2_2));
    *out = real_mul2k(poly(r, exp_series, 9), (int)k);
    return !too_big(*out);
}

/* 2, 2/3, 2/5, ..., 2/11: ln m = s (c0 + s^2 c1 + ...), s = (m-1)/(m+1) */
static const Real ln_series[6] = {
    {0x80000000u, 1, 0, 0}, {0xAAAAAAABu, -1, 0, 0}, {0xCCCCCCCDu, -2, 0, 0},
    {0x92492492u, -2, 0, 0}, {0xE38E38E4u, -3, 0, 0}, {0xBA2E8BA3u, -3, 0, 0}};

int real_ln(Real a, Real *out) {
    Real m = a, s;
    s32 e;
    if (!a.m || a.neg) return 0;
    e = a.e;
    m.e = 0;
    if (real_cmp(m, sqrt2) > 0) {
        m.e = -1;
        e++;
    }
    real_div(real_sub(m, real_one), real_add(m, real_one), &s);
    *out = real_add(real_mul(real_from_int(e), ln2), real_mul(s, poly(real_mul(s, s), ln_series, 6)));
    return 1;
}

int real_log10(Real a, Real *out) {
    if (!real_ln(a, out)) return 0;
    *out = real_mul(*out, inv_ln10);
    return 1;
}

/* Whether a is whole, with its value when it is below 2^30. */
static int whole(Real a, int32_t *v) {
    u32 frac;
    if (!a.m) {
        *v = 0;
        return 1;
    }
    if (a.e < 0 || a.e >= 30) return 0;
    frac = a.m << (a.e + 1);
    if (frac) return 0;
    *v = (s32)(a.m >> (31 - a.e));
    if (a.neg) *v = -*v;
    return 1;
}

int real_pow(Real a, Real b, Real *out) {
    int32_t n;
    Real r = real_one, base = a, l;
    int q;
    if (!a.m) {
        if (!b.m || b.neg) return 0;
        *out = real_zero;
        return 1;
    }
    if (whole(b, &n) && n <= 4096 && n >= -4096) {
        unsigned k = (unsigned)(n < 0 ? -n : n);
        int first = 1;
        while (k) {
            if (k & 1) {
                r = first ? base : real_mul(r, base);
                first = 0;
            }
            k >>= 1;
            if (k) base = real_mul(base, base);
            if (too_big(r) || too_big(base)) {
                if (n >= 0) return 0;
                *out = real_zero;  /* 1 / something past the range */
                return 1;
            }
        }
        if (n < 0) return real_div(real_one, r, out);
        *out = r;
        return !too_big(r);
    }
    if (a.neg) {
        /* a negative base takes the roots of odd degree: b = p/q, q odd */
        int32_t p = 0;
        for (q = 3; q <= 9; q += 2) {
            Real bq = real_mul(b, real_from_int(q));
            int32_t near;
            if (real_to_int(bq, &near) && real_cmp(real_abs(real_sub(bq, real_from_int(near))), real_scale10(real_one, -6)) < 0) {
                p = near;
                break;
            }
        }
        if (q > 9) return 0;
        if (!real_ln(real_abs(a), &l) || !real_exp(real_mul(l, b), out)) return 0;
        if (p & 1) *out = real_neg(*out);
        return 1;
    }
    if (!real_ln(a, &l)) return 0;
    return real_exp(real_mul(l, b), out);
}

int real_factorial(Real a, Real *out) {
    int32_t n, i;
    Real r = real_one;
    if (!whole(a, &n) || n < 0 || n > 450) return 0;
    for (i = 2; i <= n; i++) r = real_mul(r, real_from_int(i));
    *out = r;
    return !too_big(r);
}
