/* Arithmetic on vectors of base-10000 limbs, least significant first.
   Every routine works on caller-given memory, so the exact numbers (in
   the scratch memory) and the mantissas of the approximate ones (on the
   stack) share them. */
#include "calc_int.h"

const unsigned calc_pow10[4] = {1, 10, 100, 1000};

void lv_copy(limb *d, const limb *s, int n)
{
    int i;
    for (i = 0; i < n; i++)
        d[i] = s[i];
}

void lv_zero(limb *d, int n)
{
    int i;
    for (i = 0; i < n; i++)
        d[i] = 0;
}

int lv_trim(const limb *a, int n)
{
    while (n > 0 && a[n - 1] == 0)
        n--;
    return n;
}

int lv_digits(const limb *a, int n)
{
    unsigned top;
    int d;
    if (n <= 0)
        return 0;
    top = a[n - 1];
    d = 1;
    while (d < 4 && top >= calc_pow10[d])
        d++;
    return 4 * (n - 1) + d;
}

int lv_cmp(const limb *a, int na, const limb *b, int nb)
{
    int i;
    if (na != nb)
        return na < nb ? -1 : 1;
    for (i = na - 1; i >= 0; i--)
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    return 0;
}

int lv_add(limb *r, const limb *a, int na, const limb *b, int nb)
{
    int i, n = na > nb ? na : nb;
    unsigned c = 0;
    for (i = 0; i < n; i++) {
        unsigned s = c + (i < na ? a[i] : 0) + (i < nb ? b[i] : 0);
        c = s >= LBASE;
        r[i] = (limb)(c ? s - LBASE : s);
    }
    if (c)
        r[n++] = 1;
    return n;
}

int lv_sub(limb *r, const limb *a, int na, const limb *b, int nb)
{
    int i, borrow = 0;
    for (i = 0; i < na; i++) {
        int s = (int)a[i] - borrow - (i < nb ? (int)b[i] : 0);
        borrow = s < 0;
        r[i] = (limb)(borrow ? s + (int)LBASE : s);
    }
    return lv_trim(r, na);
}

/* Products are summed per column in 32-bit words and carried once a row
   leaves the column behind; a product is below 10^8, so every 32 rows the
   columns still open are carried as well before a word could overflow. */
int lv_mul(limb *r, const limb *a, int na, const limb *b, int nb, u32 *acc)
{
    int i, j, n = na + nb;
    u32 rem;
    if (na == 0 || nb == 0)
        return 0;
    if (na > nb) {
        const limb *t = a;
        int tn = na;
        a = b;
        na = nb;
        b = t;
        nb = tn;
    }
    for (i = 0; i < n; i++)
        acc[i] = 0;
    for (i = 0; i < na; i++) {
        u32 ai = a[i];
        u32 *col = acc + i;
        if (ai)
            for (j = 0; j < nb; j++)
                col[j] += MUL16(ai, b[j]);
        acc[i + 1] += calc_divu32(acc[i], LBASE, &rem);
        r[i] = (limb)rem;
        if ((i & 31) == 31)
            for (j = i + 1; j < i + nb; j++) {
                acc[j + 1] += calc_divu32(acc[j], LBASE, &rem);
                acc[j] = rem;
            }
    }
    for (i = na; i < n; i++) {
        u32 q = calc_divu32(acc[i], LBASE, &rem);
        r[i] = (limb)rem;
        if (i + 1 < n)
            acc[i + 1] += q;
    }
    return lv_trim(r, n);
}

int lv_mul_small(limb *r, const limb *a, int na, unsigned m)
{
    int i;
    u32 c = 0, rem;
    for (i = 0; i < na; i++) {
        c = calc_divu16(MUL16(a[i], m) + c, LBASE, &rem);
        r[i] = (limb)rem;
    }
    while (c) {
        c = calc_divu16(c, LBASE, &rem);
        r[na++] = (limb)rem;
    }
    return lv_trim(r, na);
}

unsigned lv_div_small(limb *q, const limb *a, int na, unsigned d, int *qn)
{
    int i;
    u32 rem = 0;
    for (i = na - 1; i >= 0; i--)
        q[i] = (limb)calc_divu16(MUL16(rem, LBASE) + a[i], d, &rem);
    *qn = lv_trim(q, na);
    return (unsigned)rem;
}

/* Long division as in Knuth's algorithm D: both sides scaled so that the
   divisor's top limb is at least 5000, each quotient limb estimated from
   the top two limbs and corrected at most twice, then once more by adding
   back in the rare case the estimate was still one too large. */
void lv_divmod(limb *q, int *qn, limb *r, int *rn, const limb *a, int na, const limb *b, int nb,
               limb *u, limb *v)
{
    unsigned f;
    int i, j, n;
    if (lv_cmp(a, na, b, nb) < 0) {
        *qn = 0;
        lv_copy(r, a, na);
        *rn = na;
        return;
    }
    if (nb == 1) {
        unsigned rem = lv_div_small(q, a, na, b[0], qn);
        r[0] = (limb)rem;
        *rn = rem ? 1 : 0;
        return;
    }
    f = LBASE / ((unsigned)b[nb - 1] + 1);
    lv_copy(u, a, na);
    u[na] = 0;
    n = lv_mul_small(u, u, na, f);
    if (n <= na)
        u[na] = 0;
    lv_copy(v, b, nb);
    lv_mul_small(v, v, nb, f);
    for (j = na - nb; j >= 0; j--) {
        u32 num = MUL16(u[j + nb], LBASE) + u[j + nb - 1], rhat, carry = 0, lo;
        u32 qhat = calc_divu32(num, v[nb - 1], &rhat);
        int borrow = 0;
        s32 t;
        while (qhat >= LBASE || MUL16(qhat, v[nb - 2]) > MUL16(rhat, LBASE) + u[j + nb - 2]) {
            qhat--;
            rhat += v[nb - 1];
            if (rhat >= LBASE)
                break;
        }
        for (i = 0; i < nb; i++) {
            carry = calc_divu16(MUL16(qhat, v[i]) + carry, LBASE, &lo);
            t = (s32)u[i + j] - (s32)lo - borrow;
            borrow = t < 0;
            u[i + j] = (limb)(borrow ? t + (s32)LBASE : t);
        }
        t = (s32)u[j + nb] - (s32)carry - borrow;
        if (t < 0) {
            unsigned c = 0;
            qhat--;
            for (i = 0; i < nb; i++) {
                unsigned s = (unsigned)u[i + j] + v[i] + c;
                c = s >= LBASE;
                u[i + j] = (limb)(c ? s - LBASE : s);
            }
            t += (s32)c;
        }
        u[j + nb] = (limb)t;
        q[j] = (limb)qhat;
    }
    *qn = lv_trim(q, na - nb + 1);
    lv_div_small(r, u, nb, f, rn);
}

int lv_shift_digits(limb *r, const limb *a, int na, int s)
{
    int w = s / 4;
    if (na == 0)
        return 0;
    lv_zero(r, w);
    return w + lv_mul_small(r + w, a, na, calc_pow10[s % 4]);
}

static u32 isqrt32(u32 x)
{
    u32 r = 0, bit = (u32)1 << 30;
    while (bit > x)
        bit >>= 2;
    while (bit) {
        if (x >= r + bit) {
            x -= r + bit;
            r = (r >> 1) + bit;
        } else
            r >>= 1;
        bit >>= 2;
    }
    return r;
}

/* Newton's iteration from above: the first guess comes from the top two
   limbs, so it is good to four digits, and each step doubles that; the
   iteration stops when it no longer decreases. */
int lv_isqrt(limb *r, const limb *a, int na, limb *scratch)
{
    int h = na / 2 + 2, xn, yn, qn, rn, e;
    limb *x = r, *y = scratch, *q = y + h + 1, *rem = q + na + 1, *u = rem + h + 1, *v = u + na + 2;
    limb g[3];
    int gn;
    u32 top;
    na = lv_trim(a, na);
    if (na == 0)
        return 0;
    if (na == 1) {
        r[0] = (limb)isqrt32(a[0]);
        return 1;
    }
    top = MUL16(a[na - 1], LBASE) + a[na - 2];
    e = na - 2; /* a < (top + 1) * 10^(4e) */
    top = isqrt32(top) + 1;
    g[0] = (limb)(top % LBASE);
    g[1] = (limb)(top / LBASE);
    gn = lv_trim(g, 2);
    xn = lv_shift_digits(x, g, gn, 2 * e);
    for (;;) {
        lv_divmod(q, &qn, rem, &rn, a, na, x, xn, u, v);
        yn = lv_add(y, x, xn, q, qn);
        lv_div_small(y, y, yn, 2, &yn);
        if (lv_cmp(y, yn, x, xn) >= 0)
            break;
        lv_copy(x, y, yn);
        xn = yn;
    }
    return xn;
}

int lv_maybe_square(const limb *a, int na)
{
    static const unsigned mods[3] = {63, 65, 11};
    int i;
    unsigned rem, k;
    /* the remainder modulo 63 * 65 * 11 = 45045, limb by limb */
    u32 rr = 0;
    for (i = na - 1; i >= 0; i--) {
        u32 x;
        calc_divu32(MUL16(rr, LBASE) + a[i], 45045u, &x);
        rr = x;
    }
    for (k = 0; k < 3; k++) {
        unsigned m = mods[k], s, found = 0;
        rem = rr % m;
        for (s = 0; s < m && !found; s++)
            found = (s * s) % m == rem;
        if (!found)
            return 0;
    }
    return 1;
}

/* One column of A x + B y, |A|, |B| < 10000 with their signs apart:
   inside 32 signed bits, and carried as a floor so digits stay >= 0. */
CALC_INLINE limb lehmer_column(u32 xa, u32 yb, int aneg, s32 *carry)
{
    u32 rem, q;
    s32 t = (aneg ? (s32)yb - (s32)xa : (s32)xa - (s32)yb) + *carry;
    if (t >= 0) {
        *carry = (s32)calc_divu16((u32)t, LBASE, &rem);
        return (limb)rem;
    }
    q = calc_divu16((u32)-t, LBASE, &rem);
    if (rem) {
        q++;
        rem = LBASE - rem;
    }
    *carry = -(s32)q;
    return (limb)rem;
}

/* nx = A x + B y and ny = C x + D y in one pass; A and B are of opposite
   signs or one of them is 0, and so are C and D; both results are >= 0. */
static void lehmer_combine(limb *nx, int *nxn, limb *ny, int *nyn, const limb *x, int xn, const limb *y,
                           int yn, s32 A, s32 B, s32 C, s32 D)
{
    u32 a = (u32)(A < 0 ? -A : A), b = (u32)(B < 0 ? -B : B), c = (u32)(C < 0 ? -C : C),
        d = (u32)(D < 0 ? -D : D);
    s32 cx = 0, cy = 0;
    int i;
    for (i = 0; i < xn; i++) {
        unsigned xi = x[i], yi = i < yn ? y[i] : 0;
        nx[i] = lehmer_column(MUL16(a, xi), MUL16(b, yi), A < 0 || B > 0, &cx);
        ny[i] = lehmer_column(MUL16(c, xi), MUL16(d, yi), C < 0 || D > 0, &cy);
    }
    *nxn = lv_trim(nx, xn);
    *nyn = lv_trim(ny, xn);
}

/* One round of Lehmer's method on x >= y: the Euclidean steps that the
   leading eight digits of both decide for certain, gathered into
   cofactors below 10000 and applied to the whole numbers at once. Returns
   0 when the leading digits decide no step (then a full division step is
   due), else writes the new pair. */
int lv_lehmer(limb *nx, int *nxn, limb *ny, int *nyn, const limb *x, int xn, const limb *y, int yn)
{
    s32 xh, yh, A = 1, B = 0, C = 0, D = 1;
    if (xn < 2 || yn < xn - 1)
        return 0;
    xh = (s32)(MUL16(x[xn - 1], LBASE) + x[xn - 2]);
    yh = (s32)((yn == xn ? MUL16(y[xn - 1], LBASE) : 0) + y[xn - 2]);
    for (;;) {
        s32 q, q2, T;
        if (yh + C == 0 || yh + D == 0)
            break;
        q = (xh + A) / (yh + C);
        q2 = (xh + B) / (yh + D);
        if (q != q2)
            break;
        T = A - q * C;
        if (T >= 10000 || T <= -10000)
            break;
        T = B - q * D;
        if (T >= 10000 || T <= -10000)
            break;
        T = A - q * C;
        A = C;
        C = T;
        T = B - q * D;
        B = D;
        D = T;
        T = xh - q * yh;
        xh = yh;
        yh = T;
    }
    if (B == 0)
        return 0;
    lehmer_combine(nx, nxn, ny, nyn, x, xn, y, yn, A, B, C, D);
    return 1;
}
