/* Decimal floating point for the approximate numbers and the functions
   that cannot be exact. Every operation is rounded once, from an exact or
   truncated intermediate that carries at least one digit more than the
   result, so + - * / and the square root are correctly rounded (half away
   from zero, as a calculator shows). The functions work at DEC_WORK digits
   and are rounded to the 14 kept digits by the caller. */
#include "calc_int.h"

/* Digits of pi (100 decimals: the reduction of angles up to 10^40 needs
   88), 2/pi (1100: angles up to 10^999), ln 10 and ln 2: the integer
   part, then the decimals in groups of four. */
static const limb calc_pi_digits[] = {
    3, 1415, 9265, 3589, 7932, 3846, 2643, 3832, 7950, 2884, 1971, 6939, 9375, 1058,
    2097, 4944, 5923, 781, 6406, 2862, 899, 8628, 348, 2534, 2117, 679};
/* 2/pi, for the reduction of large angles. */
static const limb calc_two_over_pi_digits[] = {
    0, 6366, 1977, 2367, 5813, 4307, 5535, 534, 9005, 7448, 1378, 3858, 2961, 8257,
    9499, 669, 3762, 3558, 7190, 5369, 614, 360, 4552, 1106, 5012, 3438, 2429, 1370,
    9070, 3183, 2147, 5716, 4738, 4458, 3146, 1151, 1869, 6429, 2679, 9356, 9169, 5986,
    7749, 6363, 1029, 2310, 9855, 8770, 1230, 7548, 6957, 1584, 8695, 9064, 6773, 4495,
    6096, 6894, 5160, 4732, 9520, 4568, 9079, 9022, 8637, 6184, 7560, 3476, 1069, 5824,
    4819, 5764, 3747, 7513, 7634, 2114, 8923, 9978, 5773, 6009, 9468, 9390, 9578, 3844,
    3593, 2923, 8713, 2299, 6246, 6794, 5851, 2187, 9779, 4608, 7515, 2629, 9146, 2678,
    5696, 4155, 9834, 9655, 7394, 4399, 3547, 2396, 7998, 4977, 1502, 3406, 8471, 5433,
    7244, 7007, 5068, 6421, 8619, 147, 9520, 3895, 7841, 4590, 3733, 5072, 2372, 997,
    7986, 5412, 2130, 8627, 1020, 1288, 1299, 1112, 6558, 8664, 917, 8699, 2478, 3926,
    6336, 2424, 672, 1214, 3992, 5356, 4794, 9995, 3311, 4661, 7741, 1190, 2028, 64,
    9627, 1025, 7555, 3982, 8524, 3520, 4887, 9750, 4590, 7255, 1105, 8951, 5625, 3227,
    2185, 8319, 1392, 7045, 2497, 925, 6279, 8431, 9, 8001, 1910, 3942, 8356, 2276,
    1118, 7140, 5261, 84, 65, 2709, 8408, 3699, 2464, 2496, 2245, 8248, 1258, 5936,
    3569, 9383, 6765, 7408, 4630, 1630, 2248, 348, 6106, 4272, 886, 8636, 5630, 2989,
    8330, 8903, 9098, 5141, 5995, 62, 1317, 5632, 5592, 7089, 6374, 3301, 9188, 2933,
    1487, 6162, 7999, 363, 630, 8313, 9738, 8157, 4359, 3123, 4869, 3702, 5614, 6758,
    466, 5018, 2823, 7733, 1052, 5074, 6001, 449, 871, 8846, 1284, 5039, 8017, 5467,
    1780, 1505, 224, 3345, 2684, 6781, 390, 3251, 2899, 7664, 9333, 7258, 424, 4941,
    4751, 4252, 4545, 4676, 8668, 5682, 7898, 7840, 5170, 231, 3344};
static const limb calc_ln10_digits[] = {
    2, 3025, 8509, 2994, 456, 8401, 7991, 4546, 8436, 4207, 6011};
static const limb calc_ln2_digits[] = {
    0, 6931, 4718, 559, 9453, 941, 7232, 1214, 5817, 6568, 755};

#define COUNT(t) ((int)(sizeof(t) / sizeof((t)[0])))

void dec_zero(Dec *r)
{
    r->neg = 0;
    r->exp = 0;
    r->n = 0;
}

void dec_small(Dec *r, s32 v)
{
    u32 a = v < 0 ? (u32)0 - (u32)v : (u32)v, rem;
    int n = 0;
    r->neg = v < 0;
    r->exp = 0;
    while (a) {
        a = calc_divu32(a, LBASE, &rem);
        r->m[n++] = (limb)rem;
    }
    r->n = n;
}

void dec_round_buf(Dec *r, limb *m, int n, int exp, int neg, int D)
{
    int T, k;
    n = lv_trim(m, n);
    if (n == 0) {
        dec_zero(r);
        return;
    }
    T = lv_digits(m, n);
    if (T > D) {
        int i, w, pn;
        unsigned c;
        limb *p;
        k = T - D;
        i = (k - 1) / 4;
        w = k / 4;
        c = 5 * calc_pow10[(k - 1) % 4];
        m[n] = 0;
        /* adding half a unit of the last kept digit, then truncating */
        while (c) {
            unsigned s = m[i] + c;
            c = s >= LBASE;
            m[i++] = (limb)(c ? s - LBASE : s);
        }
        n = lv_trim(m, n + 1);
        p = m + w;
        pn = n - w;
        if (k % 4)
            lv_div_small(p, p, pn, calc_pow10[k % 4], &pn);
        else
            pn = lv_trim(p, pn);
        if (lv_digits(p, pn) > D) {
            lv_div_small(p, p, pn, 10, &pn);
            k++;
        }
        exp += k;
        m = p;
        n = pn;
    }
    lv_copy(r->m, m, n);
    r->n = n;
    r->exp = exp;
    r->neg = neg;
}

void dec_round(Dec *r, const Dec *a, int D)
{
    limb t[DEC_L + 1];
    lv_copy(t, a->m, a->n);
    dec_round_buf(r, t, a->n, a->exp, a->neg, D);
}

int dec_sci(const Dec *a)
{
    return a->exp + lv_digits(a->m, a->n) - 1;
}

int dec_cmp_abs(const Dec *a, const Dec *b)
{
    limb x[2 * DEC_L + 4], y[2 * DEC_L + 4];
    int sa, sb, emin, xn, yn;
    if (a->n == 0 || b->n == 0)
        return (a->n != 0) - (b->n != 0);
    sa = dec_sci(a);
    sb = dec_sci(b);
    if (sa != sb)
        return sa < sb ? -1 : 1;
    emin = a->exp < b->exp ? a->exp : b->exp;
    xn = lv_shift_digits(x, a->m, a->n, a->exp - emin);
    yn = lv_shift_digits(y, b->m, b->n, b->exp - emin);
    return lv_cmp(x, xn, y, yn);
}

void dec_add(Dec *r, const Dec *a, const Dec *b, int D)
{
    limb bx[28], by[28], s[29];
    const Dec *x = a, *y = b;
    Dec tiny;
    int tx, ty, emin, nx, ny, n, neg;
    if (a->n == 0 || b->n == 0) {
        dec_round(r, a->n ? a : b, D);
        return;
    }
    tx = dec_sci(a);
    ty = dec_sci(b);
    if (ty > tx) {
        int t = tx;
        x = b;
        y = a;
        tx = ty;
        ty = t;
    }
    /* An addend below the last digit by a wide margin only decides the
       rounding, as a single unit far down would. */
    if (tx - ty > D + 2) {
        tiny.neg = y->neg;
        tiny.exp = tx - D - 3;
        tiny.n = 1;
        tiny.m[0] = 1;
        y = &tiny;
    }
    emin = x->exp < y->exp ? x->exp : y->exp;
    nx = lv_shift_digits(bx, x->m, x->n, x->exp - emin);
    ny = lv_shift_digits(by, y->m, y->n, y->exp - emin);
    if (x->neg == y->neg) {
        n = lv_add(s, bx, nx, by, ny);
        neg = x->neg;
    } else if (lv_cmp(bx, nx, by, ny) >= 0) {
        n = lv_sub(s, bx, nx, by, ny);
        neg = x->neg;
    } else {
        n = lv_sub(s, by, ny, bx, nx);
        neg = y->neg;
    }
    dec_round_buf(r, s, n, emin, n ? neg : 0, D);
}

void dec_sub(Dec *r, const Dec *a, const Dec *b, int D)
{
    Dec nb = *b;
    nb.neg = nb.n ? !nb.neg : 0;
    dec_add(r, a, &nb, D);
}

void dec_mul(Dec *r, const Dec *a, const Dec *b, int D)
{
    limb t[2 * DEC_L + 1];
    u32 acc[2 * DEC_L + 1];
    int n = lv_mul(t, a->m, a->n, b->m, b->n, acc);
    dec_round_buf(r, t, n, a->exp + b->exp, a->neg ^ b->neg, D);
}

void dec_div(Dec *r, const Dec *a, const Dec *b, int D)
{
    limb num[32], q[32], rem[DEC_L], u[33], v[DEC_L];
    int da = lv_digits(a->m, a->n), db = lv_digits(b->m, b->n), s, nn, qn, rn;
    if (a->n == 0) {
        dec_zero(r);
        return;
    }
    /* scaled so that the truncated quotient has at least D + 1 digits */
    s = D + 1 + db - da;
    if (s < 0)
        s = 0;
    nn = lv_shift_digits(num, a->m, a->n, s);
    lv_divmod(q, &qn, rem, &rn, num, nn, b->m, b->n, u, v);
    dec_round_buf(r, q, qn, a->exp - s - b->exp, a->neg ^ b->neg, D);
}

void dec_sqrt(Dec *r, const Dec *a, int D)
{
    limb buf[28], s[16], scratch[lv_isqrt_scratch(20)];
    int T, k, n, sn;
    if (a->n == 0) {
        dec_zero(r);
        return;
    }
    T = lv_digits(a->m, a->n);
    k = 2 * D + 2 - T;
    if (k < 0)
        k = 0;
    if ((a->exp - k) & 1)
        k++;
    n = lv_shift_digits(buf, a->m, a->n, k);
    sn = lv_isqrt(s, buf, n, scratch);
    dec_round_buf(r, s, sn, (a->exp - k) / 2, 0, D);
}

void dec_mul_small(Dec *r, const Dec *a, s32 v, int D)
{
    Dec t;
    dec_small(&t, v);
    dec_mul(r, a, &t, D);
}

/* A divisor below 65536 takes one pass of short division. */
void dec_div_small(Dec *r, const Dec *a, s32 v, int D)
{
    limb num[32];
    u32 d = v < 0 ? (u32)0 - (u32)v : (u32)v;
    int s, nn, dv = 1;
    if (d >= 65536u) {
        Dec t;
        dec_small(&t, v);
        dec_div(r, a, &t, D);
        return;
    }
    if (a->n == 0) {
        dec_zero(r);
        return;
    }
    while (dv < 5 && d >= (dv < 4 ? calc_pow10[dv] : LBASE))
        dv++;
    s = D + 1 + dv - lv_digits(a->m, a->n);
    if (s < 0)
        s = 0;
    nn = lv_shift_digits(num, a->m, a->n, s);
    lv_div_small(num, num, nn, (unsigned)d, &nn);
    dec_round_buf(r, num, nn, a->exp - s, a->neg ^ (v < 0), D);
}

/* |a| truncated to an integer below 2^31 (0 when it is larger); *frac
   tells whether a fraction was dropped. */
static int dec_trunc(const Dec *a, u32 *v, int *frac)
{
    limb t[DEC_L + 1];
    int n = a->n, e = a->exp, i;
    u32 x = 0;
    *frac = 0;
    *v = 0;
    if (n == 0)
        return 1;
    if (dec_sci(a) > 8)
        return 0;
    lv_copy(t, a->m, n);
    while (e < 0 && n > 0) {
        int step = -e > 4 ? 4 : -e, qn;
        if (lv_div_small(t, t, n, calc_pow10[step % 4] * (step == 4 ? LBASE : 1), &qn))
            *frac = 1;
        n = qn;
        e += step;
    }
    for (i = n - 1; i >= 0; i--)
        x = x * LBASE + t[i];
    for (i = 0; i < e; i++)
        x *= 10;
    if (x >= 0x80000000u)
        return 0;
    *v = x;
    return 1;
}

int dec_to_int(const Dec *a, s32 *v)
{
    u32 x;
    int frac;
    if (!dec_trunc(a, &x, &frac) || frac)
        return 0;
    *v = a->neg ? -(s32)x : (s32)x;
    return 1;
}

/* floor(a), a below 2^31 in magnitude */
static s32 dec_floor(const Dec *a)
{
    u32 x;
    int frac;
    dec_trunc(a, &x, &frac);
    if (a->neg)
        return -(s32)x - (frac ? 1 : 0);
    return (s32)x;
}

static void dec_const(Dec *r, const limb *tab, int count, int D)
{
    limb t[DEC_L + 1];
    int k = count < DEC_L ? count : DEC_L, i;
    for (i = 0; i < k; i++)
        t[i] = tab[k - 1 - i];
    dec_round_buf(r, t, k, -4 * (k - 1), 0, D);
}

void dec_pi(Dec *r, int D)
{
    dec_const(r, calc_pi_digits, COUNT(calc_pi_digits), D);
}

void dec_ln10(Dec *r, int D)
{
    dec_const(r, calc_ln10_digits, COUNT(calc_ln10_digits), D);
}

void dec_ln2(Dec *r, int D)
{
    dec_const(r, calc_ln2_digits, COUNT(calc_ln2_digits), D);
}

/* A term of a series no longer counts once it lies W + 2 digits below
   the sum (and, for sums near 1, below 10^-(W+2)). */
static int negligible(const Dec *term, const Dec *sum, int absolute)
{
    int st;
    if (term->n == 0)
        return 1;
    st = dec_sci(term);
    if (absolute && st >= -DEC_WORK - 2)
        return 0;
    return sum->n && st < dec_sci(sum) - DEC_WORK - 2;
}

/* e^x = 10^k e^r with r = x - k ln 10 in [0, ln 10); e^r from the series
   of r / 256, squared eight times. */
int dec_exp(CalcCtx *c, Dec *r, const Dec *x)
{
    static const Dec inv256 = {0, -8, 2, {625, 39}}; /* 0.00390625 */
    Dec ln10, t, s, sum, term;
    s32 k;
    int i;
    if (x->n == 0) {
        dec_small(r, 1);
        return CALC_OK;
    }
    if (dec_sci(x) >= 5) {
        if (x->neg) {
            dec_zero(r);
            return CALC_OK;
        }
        return CALC_ERR_OVERFLOW;
    }
    dec_ln10(&ln10, DEC_MAX_DIGITS);
    dec_div(&t, x, &ln10, DEC_WORK);
    k = dec_floor(&t);
    if (k > 1001)
        return CALC_ERR_OVERFLOW;
    if (k < -1003) {
        dec_zero(r);
        return CALC_OK;
    }
    dec_mul_small(&t, &ln10, k, DEC_MAX_DIGITS);
    dec_sub(&s, x, &t, DEC_MAX_DIGITS);
    dec_mul(&s, &s, &inv256, DEC_MAX_DIGITS);
    dec_small(&sum, 1);
    dec_small(&term, 1);
    for (i = 1; i < 80; i++) {
        dec_mul(&term, &term, &s, DEC_WORK);
        dec_div_small(&term, &term, i, DEC_WORK);
        if (negligible(&term, &sum, 0))
            break;
        dec_add(&sum, &sum, &term, DEC_WORK);
        if (calc_poll(c))
            return c->err;
    }
    for (i = 0; i < 8; i++)
        dec_mul(&sum, &sum, &sum, DEC_WORK);
    sum.exp += k;
    *r = sum;
    return CALC_OK;
}

/* y + y^3/3 + y^5/5 + ... (atanh), or with alternating signs y - y^3/3 +
   y^5/5 - ... (atan), summed until a term no longer counts; the powers stop
   below `limit`. Nonzero when a break was asked for. */
static int odd_power_series(CalcCtx *c, Dec *sum, const Dec *y, int alternate, int limit)
{
    Dec t = *y, y2, q;
    int i;
    dec_mul(&y2, y, y, DEC_WORK);
    *sum = *y;
    for (i = 3; i < limit; i += 2) {
        dec_mul(&t, &t, &y2, DEC_WORK);
        if (alternate)
            t.neg = !t.neg;
        dec_div_small(&q, &t, i, DEC_WORK);
        if (negligible(&q, sum, 0))
            break;
        dec_add(sum, sum, &q, DEC_WORK);
        if (calc_poll(c))
            return 1;
    }
    return 0;
}

/* ln x = E ln 10 + j ln 2 + ln g, with g = x / (10^E 2^j) in [0.7, 1.4),
   ln g = 2 atanh((g - 1) / (g + 1)). E is chosen so that x near 1 keeps
   E = j = 0 and loses nothing to cancellation. */
int dec_ln(CalcCtx *c, Dec *r, const Dec *x)
{
    static const Dec seven = {0, 0, 1, {7}}, half = {0, -1, 1, {5}};
    static const Dec lims[3] = {{0, -1, 1, {14}}, {0, -1, 1, {28}}, {0, -1, 1, {56}}};
    Dec f, one, num, den, z, sum, k;
    int E, j, i;
    if (x->n == 0 || x->neg)
        return CALC_ERR_DOMAIN;
    E = dec_sci(x);
    f = *x;
    f.exp -= E;
    if (dec_cmp_abs(&f, &seven) > 0) {
        E++;
        f.exp--;
    }
    for (j = 0; j < 3 && dec_cmp_abs(&f, &lims[j]) >= 0; j++)
        ;
    for (i = 0; i < j; i++)
        dec_mul(&f, &f, &half, DEC_MAX_DIGITS);
    dec_small(&one, 1);
    dec_sub(&num, &f, &one, DEC_MAX_DIGITS);
    dec_add(&den, &f, &one, DEC_MAX_DIGITS);
    dec_div(&z, &num, &den, DEC_WORK);
    if (odd_power_series(c, &sum, &z, 0, 400))
        return c->err;
    dec_mul_small(&sum, &sum, 2, DEC_WORK);
    if (E) {
        dec_ln10(&k, DEC_MAX_DIGITS);
        dec_mul_small(&k, &k, E, DEC_MAX_DIGITS);
        dec_add(&sum, &sum, &k, DEC_WORK);
    }
    if (j) {
        dec_ln2(&k, DEC_MAX_DIGITS);
        dec_mul_small(&k, &k, j, DEC_MAX_DIGITS);
        dec_add(&sum, &sum, &k, DEC_WORK);
    }
    *r = sum;
    return CALC_OK;
}

/* x = k pi/2 + r with |r| <= pi/4. Up to 10^40, from integers: pi/2 to L
   decimals divides |x| 10^L, L running 44 digits past the units of x.
   Larger angles take only the digits of 2/pi that matter: for x = M 10^e,
   x 2/pi modulo 4 needs those from the tens place of 10^e 2/pi on (the
   rest is a multiple of 100), 96 of them, times M. */
#define TWO_OVER_PI_WINDOW 24
static int reduce_large(CalcCtx *c, Dec *r, int *oct, const Dec *ax)
{
    limb g[TWO_OVER_PI_WINDOW], p[TWO_OVER_PI_WINDOW + DEC_L + 2];
    u32 acc[TWO_OVER_PI_WINDOW + DEC_L + 1];
    int i0 = (ax->exp + 2) / 4, i, pn, s, t, w, fn;
    Dec f, half, one, hp;
    (void)c;
    /* i0 = ceil((e - 1) / 4): the first group whose place is below 100 */
    if (i0 + TWO_OVER_PI_WINDOW > COUNT(calc_two_over_pi_digits))
        return CALC_ERR_DOMAIN;
    for (i = 0; i < TWO_OVER_PI_WINDOW; i++)
        g[i] = calc_two_over_pi_digits[i0 + TWO_OVER_PI_WINDOW - 1 - i];
    pn = lv_mul(p, ax->m, ax->n, g, lv_trim(g, TWO_OVER_PI_WINDOW), acc);
    /* the product's units sit at digit -s; shifted to a whole limb */
    s = ax->exp - 4 * (i0 + TWO_OVER_PI_WINDOW - 1);
    t = (4 - (-s) % 4) % 4;
    if (t) {
        limb q[TWO_OVER_PI_WINDOW + DEC_L + 3];
        pn = lv_shift_digits(q, p, pn, t);
        lv_copy(p, q, pn);
    }
    w = (-s + t) / 4;
    *oct = pn > w ? p[w] % 4 : 0;
    fn = pn < w ? pn : w;
    p[fn] = 0;
    dec_round_buf(&f, p, fn, -4 * w, 0, DEC_MAX_DIGITS);
    half.neg = 0;
    half.exp = -1;
    half.n = 1;
    half.m[0] = 5;
    if (dec_cmp_abs(&f, &half) > 0) {
        dec_small(&one, 1);
        dec_sub(&f, &f, &one, DEC_MAX_DIGITS);
        *oct = (*oct + 1) & 3;
    }
    dec_pi(&hp, DEC_MAX_DIGITS);
    dec_div_small(&hp, &hp, 2, DEC_MAX_DIGITS);
    dec_mul(r, &f, &hp, DEC_WORK);
    return CALC_OK;
}

int dec_sincos(CalcCtx *c, Dec *sn, Dec *cs, const Dec *x)
{
    static const Dec quarter = {0, -3, 1, {785}};
    Dec ax = *x, r, t, S, C;
    int oct = 0, i;
    ax.neg = 0;
    if (dec_cmp_abs(&ax, &quarter) <= 0)
        r = ax;
    else if (dec_sci(&ax) > 40) {
        int err = reduce_large(c, &r, &oct, &ax);
        if (err)
            return err;
    } else {
        unsigned mark = c->ar.used;
        int sci = dec_sci(&ax), L, pn, hn, sh, xn, qn, rn, r2n, rneg = 0;
        limb *P, *X, *q, *R, *u, *v, *R2;
        L = ((sci > 0 ? sci : 0) + 44 + 3) & ~3;
        pn = L / 4 + 1;
        sh = ax.exp + L;
        P = calc_alloc(c, 2 * (pn + 1));
        X = calc_alloc(c, 2 * (ax.n + sh / 4 + 2));
        if (!P || !X)
            return c->err;
        for (i = 0; i < pn; i++)
            P[i] = calc_pi_digits[pn - 1 - i];
        lv_div_small(P, P, pn, 2, &hn);
        xn = lv_shift_digits(X, ax.m, ax.n, sh);
        q = calc_alloc(c, 2 * (xn + 1));
        R = calc_alloc(c, 2 * (hn + 1));
        u = calc_alloc(c, 2 * (xn + 2));
        v = calc_alloc(c, 2 * (hn + 1));
        R2 = calc_alloc(c, 2 * (hn + 2));
        if (!q || !R || !u || !v || !R2)
            return c->err;
        lv_divmod(q, &qn, R, &rn, X, xn, P, hn, u, v);
        oct = qn ? q[0] % 4 : 0;
        r2n = lv_add(R2, R, rn, R, rn);
        if (lv_cmp(R2, r2n, P, hn) > 0) {
            rn = lv_sub(R, P, hn, R, rn);
            rneg = 1;
            oct = (oct + 1) & 3;
        }
        dec_round_buf(&r, R, rn, -L, rneg, DEC_WORK);
        c->ar.used = mark;
    }
    dec_zero(&S);
    dec_small(&C, 1);
    dec_small(&t, 1);
    for (i = 1; i < 100; i++) {
        dec_mul(&t, &t, &r, DEC_WORK);
        dec_div_small(&t, &t, i, DEC_WORK);
        if (i > 1 && negligible(&t, &S, 1))
            break;
        switch (i & 3) {
        case 1: dec_add(&S, &S, &t, DEC_WORK); break;
        case 2: dec_sub(&C, &C, &t, DEC_WORK); break;
        case 3: dec_sub(&S, &S, &t, DEC_WORK); break;
        default: dec_add(&C, &C, &t, DEC_WORK); break;
        }
        if (calc_poll(c))
            return c->err;
    }
    switch (oct) {
    case 0: *sn = S; *cs = C; break;
    case 1: *sn = C; *cs = S; cs->neg = cs->n ? !cs->neg : 0; break;
    case 2: *sn = S; *cs = C; sn->neg = sn->n ? !sn->neg : 0; cs->neg = cs->n ? !cs->neg : 0; break;
    default: *sn = C; *cs = S; sn->neg = sn->n ? !sn->neg : 0; break;
    }
    if (x->neg && sn->n)
        sn->neg = !sn->neg;
    return CALC_OK;
}

/* atan by three halvings, y -> y / (1 + sqrt(1 + y^2)), down to |y| < 0.1,
   then its series; arguments above 1 through pi/2 - atan(1/x). */
int dec_atan(CalcCtx *c, Dec *r, const Dec *x)
{
    Dec y = *x, one, t, sum;
    int inv = 0, i;
    if (x->n == 0) {
        dec_zero(r);
        return CALC_OK;
    }
    y.neg = 0;
    dec_small(&one, 1);
    if (dec_cmp_abs(&y, &one) > 0) {
        dec_div(&y, &one, &y, DEC_MAX_DIGITS);
        inv = 1;
    }
    for (i = 0; i < 3; i++) {
        dec_mul(&t, &y, &y, DEC_WORK + 2);
        dec_add(&t, &t, &one, DEC_WORK + 2);
        dec_sqrt(&t, &t, DEC_WORK + 2);
        dec_add(&t, &t, &one, DEC_WORK + 2);
        dec_div(&y, &y, &t, DEC_WORK + 2);
    }
    if (odd_power_series(c, &sum, &y, 1, 200))
        return c->err;
    dec_mul_small(&sum, &sum, 8, DEC_WORK);
    if (inv) {
        dec_pi(&t, DEC_MAX_DIGITS);
        dec_div_small(&t, &t, 2, DEC_MAX_DIGITS);
        dec_sub(&sum, &t, &sum, DEC_WORK);
    }
    sum.neg = sum.n ? x->neg : 0;
    *r = sum;
    return CALC_OK;
}

int dec_asin(CalcCtx *c, Dec *r, const Dec *x)
{
    Dec one, a, b, t;
    int cmp;
    dec_small(&one, 1);
    cmp = dec_cmp_abs(x, &one);
    if (cmp > 0)
        return CALC_ERR_DOMAIN;
    if (cmp == 0) {
        dec_pi(r, DEC_WORK);
        dec_div_small(r, r, 2, DEC_WORK);
        r->neg = x->neg;
        return CALC_OK;
    }
    dec_sub(&a, &one, x, DEC_MAX_DIGITS);
    dec_add(&b, &one, x, DEC_MAX_DIGITS);
    dec_mul(&t, &a, &b, DEC_MAX_DIGITS);
    dec_sqrt(&t, &t, DEC_MAX_DIGITS);
    dec_div(&t, x, &t, DEC_MAX_DIGITS);
    return dec_atan(c, r, &t);
}

/* acos x = 2 atan(sqrt((1 - x) / (1 + x))), exact in its cancellations
   near 1 and -1. */
int dec_acos(CalcCtx *c, Dec *r, const Dec *x)
{
    Dec one, a, b, t;
    int cmp, err;
    dec_small(&one, 1);
    cmp = dec_cmp_abs(x, &one);
    if (cmp > 0)
        return CALC_ERR_DOMAIN;
    if (cmp == 0 && x->neg) {
        dec_pi(r, DEC_WORK);
        return CALC_OK;
    }
    dec_sub(&a, &one, x, DEC_MAX_DIGITS);
    dec_add(&b, &one, x, DEC_MAX_DIGITS);
    dec_div(&t, &a, &b, DEC_MAX_DIGITS);
    dec_sqrt(&t, &t, DEC_MAX_DIGITS);
    err = dec_atan(c, r, &t);
    if (!err)
        dec_mul_small(r, r, 2, DEC_WORK);
    return err;
}

int dec_mod360(CalcCtx *c, Dec *r, const Dec *arg)
{
    limb t[DEC_L + 1];
    int qn, i;
    Dec in = *arg;
    const Dec *x = &in;
    (void)c;
    if (x->n == 0) {
        dec_zero(r);
        return CALC_OK;
    }
    if (x->exp >= 0) {
        u32 m = lv_div_small(t, x->m, x->n, 360, &qn), p = 1, rem;
        for (i = 0; i < x->exp; i++)
            calc_divu32(p * 10, 360, &p);
        calc_divu32(m * p, 360, &rem);
        dec_small(r, (s32)rem);
    } else {
        limb mod[16], q[DEC_L + 1], rem[16], u[DEC_L + 2], v[16];
        limb three60[1] = {360};
        int s = -x->exp, mn, rn;
        if (s > 40) { /* |x| < 1 */
            *r = *x;
            r->neg = 0;
        } else {
            mn = lv_shift_digits(mod, three60, 1, s);
            lv_divmod(q, &qn, rem, &rn, x->m, x->n, mod, mn, u, v);
            lv_copy(t, rem, rn);
            dec_round_buf(r, t, rn, x->exp, 0, DEC_MAX_DIGITS);
        }
    }
    /* the sign kept: 360 - r would lose a small r to rounding */
    r->neg = r->n ? x->neg : 0;
    return CALC_OK;
}
