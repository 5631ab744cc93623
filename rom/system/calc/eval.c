/* The entry line's parser and evaluator. A line is read twice: once for
   its syntax alone (so a syntax error anywhere is reported before any
   arithmetic runs, at the place it is), then again computing. Values are
   exact rationals while they can be, approximate decimals otherwise. */
#include "calc_int.h"

/* Exact numerators and denominators longer than this become approximate
   (and then overflow: 10^1000 is past the largest approximate number). */
#define MAX_DIGITS CALC_MAX_DIGITS
/* A limb holds four decimal digits, so this is the limb count of the longest exact number kept. */
#define MAX_LIMBS (MAX_DIGITS / 4)
#define MAX_DEPTH CALC_MAX_NESTING
/* The largest exact factorial: 450! has 1001 digits. */
#define MAX_FACTORIAL CALC_MAX_FACTORIAL

/* An unsigned integer as limbs in base LBASE, least significant first; n is the count in use and 0
   stands for zero, whose d may be null. The digits belong to the scratch memory, not to the
   struct, so copying a Big copies only the pointer. */
typedef struct Big {
    limb *d;
    int n;
} Big;

typedef struct Rat {
    /* Never set for a zero numerator: the arithmetic below clears it there, so zero has one form
       and sign tests need no special case. */
    int neg;
    Big num, den; /* den > 0, gcd(num, den) = 1 */
} Rat;

/* The approx flag says which half counts: q while it is 0, d once it is 1. Turning approximate
   leaves the old q in place, so q must not be read without testing the flag. */
typedef struct Val {
    int approx;
    Rat q;
    Dec d;
} Val;

typedef struct Parser {
    CalcCtx c;
    const unsigned char *s;
    /* Byte offsets into s. Error positions are taken from pos, usually just after peek() has moved
       it past the blanks. */
    unsigned len, pos;
    int run;       /* computing, not only checking the syntax */
    int approx;    /* every number is approximate */
    /* Set while the syntax is checked and kept for the second reading, which is how a decimal
       point late in the line makes the numbers before it approximate too. */
    int decimal;   /* a number with a decimal point or exponent was seen */
    /* Open parentheses and negations entered and not yet left, counted together against MAX_DEPTH. */
    int depth;
    unsigned err_pos;
} Parser;

/* Shared digits for the number 1. They lie outside the scratch memory, so big_move() leaves them
   where they are, and they must never be written through. */
static const limb one_limb[1] = {1};

/* ---- scratch memory and errors ---- */

void *arena_alloc(Arena *a, unsigned bytes)
{
    /* Offsets are rounded up to a multiple of 4 because the same memory holds both limbs and u32
       accumulators; with 5 bytes used the next block starts at 8. That only aligns the address if
       base itself is aligned. */
    unsigned at = (a->used + 3u) & ~3u;
    /* The offset is tested before the subtraction, since size - at is unsigned and would wrap to a
       huge number if rounding up had passed the end. */
    if (at > a->size || a->size - at < bytes)
        return 0;
    /* There is no free: callers save the used count beforehand and put it back to drop all that
       was allocated since. */
    a->used = at + bytes;
    return a->base + at;
}

void *calc_alloc(CalcCtx *c, unsigned bytes)
{
    /* Once an error is recorded every later allocation returns null as well. A run of allocations
       can therefore be checked by testing only the last pointer. */
    void *p = c->err ? 0 : arena_alloc(&c->ar, bytes ? bytes : 1);
    if (!p && !c->err)
        c->err = CALC_ERR_MEMORY;
    return p;
}

/* Returns nonzero for an error already recorded as well as for a new break, so a long loop that
   polls also stops after a failed allocation. */
int calc_poll(CalcCtx *c)
{
    if (c->err)
        return 1;
    if (c->env->should_break && c->env->should_break(c->env->ctx)) {
        c->err = CALC_ERR_BREAK;
        return 1;
    }
    return 0;
}

static void fail(Parser *P, int err, unsigned pos)
{
    /* The first error wins; failures that follow from it change neither the code nor the position.
       Errors recorded by calc_alloc() and calc_poll() bypass this function and leave err_pos at 0. */
    if (!P->c.err) {
        P->c.err = err;
        P->err_pos = pos;
    }
}

static limb *alloc_limbs(Parser *P, int n)
{
    /* Two bytes to a limb, and at least one limb, so that an empty number still gets a pointer
       that differs from a failure. */
    return calc_alloc(&P->c, 2u * (unsigned)(n > 0 ? n : 1));
}

/* ---- big integers in the scratch memory ---- */

static Big big_one(void)
{
    Big b;
    /* The cast drops const only to fit the struct; whoever receives this Big may read its digits
       but not change them. */
    b.d = (limb *)one_limb;
    b.n = 1;
    return b;
}

static int big_is_one(Big b)
{
    return b.n == 1 && b.d[0] == 1;
}

/* Splits v into limbs from the low end: 123456 gives 3456, then 12. Three limbs are enough for any
   u32, and 0 leaves n at 0. */
static Big big_small(Parser *P, u32 v)
{
    Big b;
    u32 rem;
    b.n = 0;
    b.d = alloc_limbs(P, 3);
    if (!b.d)
        return b;
    while (v) {
        v = calc_divu32(v, LBASE, &rem);
        b.d[b.n++] = (limb)rem;
    }
    return b;
}

static Big big_mul(Parser *P, Big a, Big b)
{
    Big r;
    unsigned mark;
    u32 *acc;
    r.n = 0;
    r.d = alloc_limbs(P, a.n + b.n);
    /* The product is allocated before the mark and the accumulators after it, so resetting to the
       mark frees only the accumulators. Swapping the two allocations would free the result. */
    mark = P->c.ar.used;
    acc = calc_alloc(&P->c, 4u * (unsigned)(a.n + b.n + 1));
    if (!r.d || !acc)
        return r;
    r.n = lv_mul(r.d, a.d, a.n, b.d, b.n, acc);
    P->c.ar.used = mark;
    return r;
}

static Big big_add(Parser *P, Big a, Big b)
{
    Big r;
    r.n = 0;
    /* One limb more than the longer operand, for a final carry. */
    r.d = alloc_limbs(P, (a.n > b.n ? a.n : b.n) + 1);
    if (r.d)
        r.n = lv_add(r.d, a.d, a.n, b.d, b.n);
    return r;
}

/* There is no sign to return, so the caller compares first and passes the larger number as a. */
static Big big_sub(Parser *P, Big a, Big b) /* a >= b */
{
    Big r;
    r.n = 0;
    r.d = alloc_limbs(P, a.n);
    if (r.d)
        r.n = lv_sub(r.d, a.d, a.n, b.d, b.n);
    return r;
}

/* Quotient and remainder are allocated below the mark and survive; the two work buffers above it
   are released. After a failed allocation both counts are 0, and the caller has to look at the
   recorded error to tell that from a true zero. */
static void big_divmod(Parser *P, Big a, Big b, Big *q, Big *r)
{
    unsigned mark;
    limb *u, *v;
    q->n = r->n = 0;
    q->d = alloc_limbs(P, a.n + 1);
    r->d = alloc_limbs(P, b.n + 1);
    mark = P->c.ar.used;
    u = alloc_limbs(P, a.n + 2);
    v = alloc_limbs(P, b.n + 1);
    if (!q->d || !r->d || !u || !v)
        return;
    lv_divmod(q->d, &q->n, r->d, &r->n, a.d, a.n, b.d, b.n, u, v);
    P->c.ar.used = mark;
}

/* Lehmer's method while the numbers span two limbs or more, Euclid's
   divisions where a round decides nothing, and single words at the end;
   four buffers taken in turn. */
static Big big_gcd(Parser *P, Big a, Big b)
{
    int size = (a.n > b.n ? a.n : b.n) + 2, xn, yn, zn, wn, qn;
    limb *x = alloc_limbs(P, size), *y = alloc_limbs(P, size), *z = alloc_limbs(P, size);
    limb *w = alloc_limbs(P, size), *q = alloc_limbs(P, size), *u = alloc_limbs(P, size + 1);
    limb *v = alloc_limbs(P, size);
    Big g;
    g.n = 0;
    g.d = x;
    /* v was allocated last, and allocation fails for good after the first failure, so this one
       test covers all seven buffers. */
    if (!v)
        return g;
    /* The larger number goes into x, which the rounds below rely on. When the smaller is zero no
       round runs and x is returned as it stands. */
    if (lv_cmp(a.d, a.n, b.d, b.n) < 0) {
        Big t = a;
        a = b;
        b = t;
    }
    lv_copy(x, a.d, a.n);
    xn = a.n;
    lv_copy(y, b.d, b.n);
    yn = b.n;
    while (yn > 2) {
        limb *t;
        if (calc_poll(&P->c))
            return g;
        /* A successful round leaves the next pair in z and w. The pointers are exchanged instead
           of copying digits, and the old x and y become the buffers for the next round. */
        if (lv_lehmer(z, &zn, w, &wn, x, xn, y, yn)) {
            t = x;
            x = z;
            z = t;
            xn = zn;
            t = y;
            y = w;
            w = t;
            yn = wn;
        } else {
            /* One Euclidean step: y becomes x and the remainder becomes y, while the old x is
               recycled as the remainder buffer. */
            lv_divmod(q, &qn, z, &zn, x, xn, y, yn, u, v);
            t = x;
            x = y;
            xn = yn;
            y = z;
            yn = zn;
            z = t;
        }
    }
    if (yn) {
        /* both below 10^8 once one division brings x down to y's size */
        u32 s, r;
        int i;
        /* For 12 and 8 the division leaves z = 4, so s = 8 and r = 4; the word loop then reaches s
           = 4, r = 0, and 4 is written back as the result. */
        lv_divmod(q, &qn, z, &zn, x, xn, y, yn, u, v);
        s = 0;
        r = 0;
        for (i = yn - 1; i >= 0; i--)
            s = s * LBASE + y[i];
        for (i = zn - 1; i >= 0; i--)
            r = r * LBASE + z[i];
        while (r) {
            u32 t = s % r;
            s = r;
            r = t;
        }
        /* The word result is split into limbs again in x, low limb first. */
        xn = 0;
        while (s) {
            x[xn++] = (limb)(s % LBASE);
            s /= LBASE;
        }
    }
    g.d = x;
    g.n = xn;
    return g;
}

static int big_digits(Big b)
{
    return lv_digits(b.d, b.n);
}

/* ---- rationals ---- */

static void rat_reduce(Parser *P, Rat *r)
{
    Big g, q, rem;
    /* Zero is always stored as +0/1. Other code compares the denominator with 1 to recognise whole
       numbers, so a zero over some other denominator would not count as one. */
    if (r->num.n == 0) {
        r->den = big_one();
        r->neg = 0;
        return;
    }
    if (big_is_one(r->den))
        return;
    g = big_gcd(P, r->num, r->den);
    if (P->c.err || big_is_one(g))
        return;
    big_divmod(P, r->num, g, &q, &rem);
    r->num = q;
    big_divmod(P, r->den, g, &q, &rem);
    r->den = q;
}

/* gcd(a, b), without the work when either is 1 */
static Big big_gcd1(Parser *P, Big a, Big b)
{
    if (big_is_one(a) || big_is_one(b))
        return big_one();
    return big_gcd(P, a, b);
}

/* a / g where g divides a */
static Big big_exact_div(Parser *P, Big a, Big g)
{
    Big q, r;
    /* The result then shares a's digits instead of copying them. */
    if (big_is_one(g))
        return a;
    big_divmod(P, a, g, &q, &r);
    return q;
}

/* Sums as in Knuth's 4.5.1: with d1 = gcd(u', v'), u/u' + v/v' =
   t / ((u'/d1) v') for t = u (v'/d1) + v (u'/d1), and only gcd(t, d1)
   can remain to cancel; the gcds stay the size of the denominators. */
static void rat_add(Parser *P, Rat *r, const Rat *a, const Rat *b, int negate_b)
{
    /* Subtraction is addition with b's sign turned. A zero b is kept positive so that it never
       gets a minus sign. */
    int bneg = b->num.n ? (b->neg ^ negate_b) : 0;
    Big x, y, d1, ua, vb, t;
    Rat out;
    /* For 1/6 + 1/10: d1 = 2, ua = 3, vb = 5, so x = 5, y = 3 and t = 8. Then d2 = gcd(8, 2) = 2,
       the numerator is 4 and the denominator 3 * (10 / 2) = 15, giving 4/15. */
    d1 = big_gcd1(P, a->den, b->den);
    ua = big_exact_div(P, a->den, d1);
    vb = big_exact_div(P, b->den, d1);
    x = big_is_one(vb) ? a->num : big_mul(P, a->num, vb);
    y = big_is_one(ua) ? b->num : big_mul(P, b->num, ua);
    if (P->c.err)
        return;
    /* Equal signs add the magnitudes; otherwise the smaller is taken from the larger and the
       larger one's sign is kept, because big_sub() cannot go below zero. */
    if (a->neg == bneg) {
        t = big_add(P, x, y);
        out.neg = a->neg;
    } else if (lv_cmp(x.d, x.n, y.d, y.n) >= 0) {
        t = big_sub(P, x, y);
        out.neg = a->neg;
    } else {
        t = big_sub(P, y, x);
        out.neg = bneg;
    }
    if (P->c.err)
        return;
    if (t.n == 0) {
        out.num = t;
        out.den = big_one();
        out.neg = 0;
    } else {
        Big d2 = big_gcd1(P, t, d1);
        out.num = big_exact_div(P, t, d2);
        out.den = big_is_one(ua) ? big_exact_div(P, b->den, d2) : big_mul(P, ua, big_exact_div(P, b->den, d2));
    }
    if (!P->c.err)
        *r = out;
}

/* (u/u')(v/v') = ((u/d1)(v/d2)) / ((u'/d2)(v'/d1)), d1 = gcd(u, v'),
   d2 = gcd(u', v): reduced as it is formed. */
static void rat_mul(Parser *P, Rat *r, const Rat *a, const Rat *b)
{
    Rat t;
    Big d1, d2;
    /* Zero is answered at once; its null digit pointer is harmless because the count is 0. */
    if (a->num.n == 0 || b->num.n == 0) {
        t.num.n = 0;
        t.num.d = 0;
        t.den = big_one();
        t.neg = 0;
        *r = t;
        return;
    }
    /* For 2/3 * 9/4: d1 = gcd(2, 4) = 2 and d2 = gcd(3, 9) = 3, so the result is (1 * 3) / (1 * 2)
       = 3/2 with no reduction afterwards. */
    d1 = big_gcd1(P, a->num, b->den);
    d2 = big_gcd1(P, a->den, b->num);
    t.num = big_mul(P, big_exact_div(P, a->num, d1), big_exact_div(P, b->num, d2));
    t.den = big_mul(P, big_exact_div(P, a->den, d2), big_exact_div(P, b->den, d1));
    t.neg = a->neg ^ b->neg;
    if (P->c.err)
        return;
    *r = t;
}

/* b is not zero */
static void rat_div(Parser *P, Rat *r, const Rat *a, const Rat *b)
{
    Rat inv;
    /* Multiplies by the reciprocal. The sign sits outside both Bigs, so exchanging them is enough;
       a zero b would put 0 in a denominator, hence the condition above. */
    inv.num = b->den;
    inv.den = b->num;
    inv.neg = b->neg;
    rat_mul(P, r, a, &inv);
}

/* D digits of q, truncated with a digit to spare, then rounded. */
static void rat_to_dec(Parser *P, const Rat *q, Dec *d, int D)
{
    unsigned mark = P->c.ar.used;
    limb *t;
    int s;
    Big N, Q, R;
    if (q->num.n == 0) {
        dec_zero(d);
        return;
    }
    /* A whole number needs no division, but its digits are copied because the rounding works in
       the buffer it is given. */
    if (big_is_one(q->den)) {
        t = alloc_limbs(P, q->num.n + 1);
        if (!t)
            return;
        lv_copy(t, q->num.d, q->num.n);
        dec_round_buf(d, t, q->num.n, 0, q->neg, D);
        P->c.ar.used = mark;
        return;
    }
    /* The numerator is scaled by 10^s so that the whole quotient has at least D + 1 digits. For
       1/3 with D = 14, s = 15 and 10^15 / 3 gives fifteen 3s, which are rounded to 14 with the
       exponent -15. */
    s = D + 1 + big_digits(q->den) - big_digits(q->num);
    if (s < 0)
        s = 0;
    N.d = alloc_limbs(P, q->num.n + s / 4 + 2);
    if (!N.d)
        return;
    N.n = lv_shift_digits(N.d, q->num.d, q->num.n, s);
    big_divmod(P, N, q->den, &Q, &R);
    if (P->c.err)
        return;
    dec_round_buf(d, Q.d, Q.n, -s, q->neg, D);
    P->c.ar.used = mark;
}

static int rat_is_int(const Rat *q)
{
    return big_is_one(q->den);
}

/* q as a small integer, when it is one */
static int rat_to_small(const Rat *q, s32 *v)
{
    u32 x = 0;
    int i;
    /* Two limbs hold at most 99999999, which fits an s32 with either sign. */
    if (!rat_is_int(q) || q->num.n > 2)
        return 0;
    for (i = q->num.n - 1; i >= 0; i--)
        x = x * LBASE + q->num.d[i];
    *v = q->neg ? -(s32)x : (s32)x;
    return 1;
}

/* ---- values ---- */

static void val_zero(Val *v)
{
    v->approx = 0;
    v->q.neg = 0;
    v->q.num.n = 0;
    v->q.num.d = 0;
    v->q.den = big_one();
    dec_zero(&v->d);
}

/* Builds num/den in lowest terms; den must be positive. The value comes out exact even if v was
   approximate, so callers that need an approximate result convert it again. */
static void val_small(Parser *P, Val *v, s32 num, s32 den)
{
    val_zero(v);
    v->q.num = big_small(P, (u32)(num < 0 ? -num : num));
    v->q.neg = num < 0;
    if (den != 1)
        v->q.den = big_small(P, (u32)den);
    rat_reduce(P, &v->q);
}

/* A rounded approximate result: 14 digits, exponents within +-999. */
static void val_set_dec(Parser *P, Val *v, const Dec *d, unsigned pos)
{
    Dec r;
    /* Rounding comes before the range test because it can raise the exponent: fifteen nines with
       exponent 999 round up to 1E1000, which must count as overflow. Results that are too small
       become zero without an error. */
    dec_round(&r, d, DEC_SHOWN);
    if (r.n) {
        int e = dec_sci(&r);
        if (e > 999)
            fail(P, CALC_ERR_OVERFLOW, pos);
        else if (e < -999)
            dec_zero(&r);
    }
    v->approx = 1;
    v->d = r;
}

/* Converts in place and does nothing when the value is already approximate, so it can be called on
   any operand. */
static void val_approx(Parser *P, Val *v, unsigned pos)
{
    Dec d;
    if (v->approx || P->c.err)
        return;
    rat_to_dec(P, &v->q, &d, DEC_SHOWN);
    val_set_dec(P, v, &d, pos);
}

/* A value's approximation at the working precision of the functions. */
static void val_work(Parser *P, const Val *v, Dec *d)
{
    if (v->approx)
        *d = v->d;
    else
        rat_to_dec(P, &v->q, d, DEC_WORK);
}

/* Exact results past the digits kept become approximate. */
static void val_check(Parser *P, Val *v, unsigned pos)
{
    if (!v->approx && !P->c.err &&
        (big_digits(v->q.num) > MAX_DIGITS || big_digits(v->q.den) > MAX_DIGITS))
        val_approx(P, v, pos);
}

static int val_is_zero(const Val *v)
{
    return v->approx ? v->d.n == 0 : v->q.num.n == 0;
}

static int val_is_neg(const Val *v)
{
    return v->approx ? v->d.neg : v->q.neg;
}

static void val_negate(Val *v)
{
    /* Zero keeps a positive sign in both forms. */
    if (v->approx)
        v->d.neg = v->d.n ? !v->d.neg : 0;
    else
        v->q.neg = v->q.num.n ? !v->q.neg : 0;
}

/* Moves the exact value's digits down to mark, freeing what its
   computation left above it. */
static void big_move(Parser *P, Big *b, unsigned mark, unsigned *at)
{
    unsigned char *p = (unsigned char *)b->d, *base = P->c.ar.base;
    limb *dst;
    int i;
    /* Zero has no digits to move. Digits outside the range from mark to the end of the used
       memory, such as the shared 1 or an operand kept below the mark, stay where they are. */
    if (b->n == 0 || p < base + mark || p >= base + P->c.ar.used)
        return;
    *at = (*at + 3u) & ~3u;
    dst = (limb *)(base + *at);
    for (i = 0; i < b->n; i++)
        dst[i] = b->d[i];
    b->d = dst;
    *at += 2u * (unsigned)b->n;
}

/* Called after an operation to keep only its result: the surviving digits slide down to the mark
   and everything above them is released. Any other value whose digits lie above the mark is lost. */
static void val_keep(Parser *P, Val *v, unsigned mark)
{
    unsigned at = mark;
    if (P->c.err)
        return;
    if (!v->approx) {
        Big *first = &v->q.num, *second = &v->q.den;
        /* The digits that lie lower are moved first. In the other order the first move could
           overwrite digits not yet copied. */
        if ((unsigned char *)second->d < (unsigned char *)first->d) {
            first = &v->q.den;
            second = &v->q.num;
        }
        big_move(P, first, mark, &at);
        big_move(P, second, mark, &at);
    }
    P->c.ar.used = at;
}

/* ---- arithmetic on values ---- */

enum { OP_ADD, OP_SUB, OP_MUL, OP_DIV };

static void val_arith(Parser *P, Val *r, Val *a, Val *b, int op, unsigned pos)
{
    /* Tested before the two forms part, so an exact zero and an approximate zero both give the
       divide error at the operator. */
    if (op == OP_DIV && val_is_zero(b)) {
        fail(P, CALC_ERR_DIVIDE_BY_ZERO, pos);
        return;
    }
    if (!a->approx && !b->approx) {
        /* The result is built in a local and copied only on success, because callers pass the same
           Val as r and a. */
        Rat q;
        if (op == OP_ADD || op == OP_SUB)
            rat_add(P, &q, &a->q, &b->q, op == OP_SUB);
        else if (op == OP_MUL)
            rat_mul(P, &q, &a->q, &b->q);
        else
            rat_div(P, &q, &a->q, &b->q);
        if (P->c.err)
            return;
        r->approx = 0;
        r->q = q;
        val_check(P, r, pos);
    } else {
        Dec d;
        /* One approximate operand makes the whole operation approximate; both are converted in
           place, so the caller's copies change too. */
        val_approx(P, a, pos);
        val_approx(P, b, pos);
        if (P->c.err)
            return;
        switch (op) {
        case OP_ADD: dec_add(&d, &a->d, &b->d, DEC_SHOWN); break;
        case OP_SUB: dec_sub(&d, &a->d, &b->d, DEC_SHOWN); break;
        case OP_MUL: dec_mul(&d, &a->d, &b->d, DEC_SHOWN); break;
        default: dec_div(&d, &a->d, &b->d, DEC_SHOWN); break;
        }
        val_set_dec(P, r, &d, pos);
    }
}

/* b^n by repeated squaring, giving up (returning 0) past MAX_LIMBS. */
static int big_pow(Parser *P, Big b, u32 n, Big *out)
{
    /* The limits below hold r to MAX_LIMBS + 1 limbs and let a number be squared only up to
       MAX_LIMBS / 2 + 1 limbs, so products fit this capacity. */
    int cap = 2 * MAX_LIMBS + 4, rn = 1, bn = b.n, tn;
    limb *r = alloc_limbs(P, cap), *sq = alloc_limbs(P, cap), *t = alloc_limbs(P, cap);
    u32 *acc = calc_alloc(&P->c, 4u * (unsigned)cap);
    if (!acc)
        return 0;
    r[0] = 1;
    lv_copy(sq, b.d, b.n);
    for (;;) {
        limb *x;
        if (calc_poll(&P->c))
            return 0;
        /* The bits of n are used from the lowest up. For n = 5 the result takes b, skips b^2 and
           takes b^4. For n = 0 the loop ends at once with 1. */
        if (n & 1) {
            tn = lv_mul(t, r, rn, sq, bn, acc);
            x = r;
            r = t;
            t = x;
            rn = tn;
            if (rn > MAX_LIMBS + 1)
                return 0;
        }
        n >>= 1;
        if (!n)
            break;
        /* Bits of n remain here, so the next square would be part of the result; squaring a number
           this long is already past the limit. */
        if (bn > MAX_LIMBS / 2 + 1)
            return 0;
        tn = lv_mul(t, sq, bn, sq, bn, acc);
        x = sq;
        sq = t;
        t = x;
        bn = tn;
    }
    out->d = r;
    out->n = rn;
    return 1;
}

/* x^n at the working precision, n a nonzero integer; *range is +1 when
   the result lies past the largest number, -1 below the smallest. */
static void dec_ipow(Parser *P, Dec *r, const Dec *x, s32 n, int *range)
{
    /* Negated as unsigned, because the most negative s32 has no positive counterpart. */
    u32 e = n < 0 ? (u32)0 - (u32)n : (u32)n;
    Dec res, base = *x;
    int big = 0;
    dec_small(&res, 1);
    *range = 0;
    while (e) {
        if (calc_poll(&P->c))
            return;
        if (e & 1)
            dec_mul(&res, &res, &base, DEC_WORK);
        e >>= 1;
        if (e) {
            int s;
            dec_mul(&base, &base, &base, DEC_WORK);
            s = dec_sci(&base);
            /* The remaining bits of e multiply the result by at least this base, so it would leave
               the range in the same direction. Stopping here also keeps the exponent from growing
               with each squaring. */
            if (s > 2100 || s < -2100) {
                big = s > 0 ? 1 : -1;
                break;
            }
        }
    }
    if (!big && res.n) {
        int s = dec_sci(&res);
        if (s > 2100 || s < -2100)
            big = s > 0 ? 1 : -1;
    }
    /* A negative power is the reciprocal, so a huge positive power becomes a vanishing one and the
       direction flips. */
    if (big) {
        *range = n < 0 ? -big : big;
        return;
    }
    if (n < 0) {
        Dec one;
        dec_small(&one, 1);
        dec_div(&res, &one, &res, DEC_WORK);
    }
    *r = res;
}

static void val_from_work(Parser *P, Val *v, const Dec *d, int range, unsigned pos)
{
    /* Too large is an error at the operator; too small is an ordinary approximate zero. */
    if (range > 0) {
        fail(P, CALC_ERR_OVERFLOW, pos);
        return;
    }
    if (range < 0) {
        Dec z;
        dec_zero(&z);
        val_set_dec(P, v, &z, pos);
        return;
    }
    val_set_dec(P, v, d, pos);
}

/* Whole exponents go through repeated multiplication, which also copes with a negative base; the
   others are computed as exp(y ln x). */
static void approx_pow(Parser *P, Val *r, Val *a, Val *b, unsigned pos)
{
    Dec x, y, t;
    s32 n;
    int range = 0;
    val_work(P, a, &x);
    val_work(P, b, &y);
    if (P->c.err)
        return;
    /* Zero to a positive power is zero; to the power zero or a negative one it is a domain error. */
    if (x.n == 0) {
        if (y.n == 0 || y.neg)
            fail(P, CALC_ERR_DOMAIN, pos);
        else
            val_set_dec(P, r, &x, pos);
        return;
    }
    if (y.n == 0) {
        dec_small(&t, 1);
        val_set_dec(P, r, &t, pos);
        return;
    }
    if (dec_to_int(&y, &n)) {
        dec_ipow(P, &t, &x, n, &range);
    } else {
        int neg = 0, err;
        if (x.neg) {
            /* a negative base takes only exact exponents of odd denominator */
            if (b->approx || !(b->q.den.d[0] & 1)) {
                fail(P, CALC_ERR_DOMAIN, pos);
                return;
            }
            /* The numerator's parity gives the sign, and the lowest limb shows it because the limb
               base is even. In (-8)^(1/3) the denominator 3 is odd and the numerator 1 is odd, so
               the power of 8 is computed and then negated to -2. */
            neg = b->q.num.n && (b->q.num.d[0] & 1);
            x.neg = 0;
        }
        err = dec_ln(&P->c, &t, &x);
        if (!err) {
            dec_mul(&t, &t, &y, DEC_WORK);
            err = dec_exp(&P->c, &t, &t);
        }
        if (err) {
            fail(P, err, pos);
            return;
        }
        t.neg = t.n ? neg : 0;
    }
    if (!P->c.err)
        val_from_work(P, r, &t, range, pos);
}

/* An exact square root of an exact value, when it has one. */
static int rat_sqrt(Parser *P, const Rat *q, Rat *r)
{
    Big s[2], part[2];
    int i;
    part[0] = q->num;
    part[1] = q->den;
    for (i = 0; i < 2; i++) {
        Big sq;
        limb *scratch;
        unsigned mark;
        if (!lv_maybe_square(part[i].d, part[i].n))
            return 0;
        s[i].d = alloc_limbs(P, part[i].n / 2 + 3);
        mark = P->c.ar.used;
        scratch = alloc_limbs(P, lv_isqrt_scratch(part[i].n));
        if (!scratch)
            return 0;
        s[i].n = lv_isqrt(s[i].d, part[i].d, part[i].n, scratch);
        P->c.ar.used = mark;
        /* The integer root is rounded down for a number that is not a square; squaring it again
           and comparing settles the question. */
        sq = big_mul(P, s[i], s[i]);
        if (P->c.err || lv_cmp(sq.d, sq.n, part[i].d, part[i].n) != 0)
            return 0;
    }
    r->neg = 0;
    r->num = s[0];
    r->den = s[1];
    return 1;
}

static void val_pow(Parser *P, Val *r, Val *a, Val *b, unsigned pos)
{
    s32 n;
    if (!a->approx && !b->approx) {
        if (rat_is_int(&b->q)) {
            Big num, den;
            if (a->q.num.n == 0) {
                if (b->q.num.n == 0 || b->q.neg)
                    fail(P, CALC_ERR_DOMAIN, pos);
                else
                    val_zero(r);
                return;
            }
            /* 1 and -1 are answered from the exponent's parity alone, so exponents too large for
               rat_to_small() still give an exact result. */
            if (big_is_one(a->q.num) && big_is_one(a->q.den)) {
                int odd = b->q.num.n && (b->q.num.d[0] & 1);
                val_small(P, r, a->q.neg && odd ? -1 : 1, 1);
                return;
            }
            if (rat_to_small(&b->q, &n) && n > -0x7FFFFFF && n < 0x7FFFFFF) {
                u32 e = n < 0 ? (u32)-n : (u32)n;
                unsigned mark = P->c.ar.used;
                /* Numerator and denominator are raised separately and need no reduction, since
                   powers of coprime numbers stay coprime. A negative exponent exchanges them:
                   (2/3)^-3 takes 8 and 27 and gives 27/8. */
                den = big_one();
                if (big_pow(P, a->q.num, e, &num) && (big_is_one(a->q.den) || big_pow(P, a->q.den, e, &den))) {
                    r->approx = 0;
                    r->q.neg = a->q.neg && (e & 1);
                    r->q.num = n < 0 ? den : num;
                    r->q.den = n < 0 ? num : den;
                    if (r->q.num.n == 0)
                        r->q.neg = 0;
                    val_check(P, r, pos);
                    return;
                }
                if (P->c.err)
                    return;
                /* The exact attempt outgrew its limit without an error; its buffers are returned
                   before the approximate one starts. */
                P->c.ar.used = mark;
            }
        } else if (big_digits(b->q.den) == 1 && b->q.den.d[0] == 2 && !a->q.neg) {
            /* a^(p/2): exact when a is a square */
            Rat root;
            unsigned mark = P->c.ar.used;
            if (rat_sqrt(P, &a->q, &root)) {
                /* The root is raised to the whole power p, so this recursion goes one level deep:
                   (4/9)^(3/2) becomes (2/3)^3 = 8/27. */
                Val rv, e;
                rv.approx = 0;
                rv.q = root;
                e.approx = 0;
                e.q.neg = b->q.neg;
                e.q.num = b->q.num;
                e.q.den = big_one();
                val_pow(P, r, &rv, &e, pos);
                return;
            }
            if (P->c.err)
                return;
            P->c.ar.used = mark;
        }
    }
    approx_pow(P, r, a, b, pos);
}

static void val_factorial(Parser *P, Val *v, unsigned pos)
{
    s32 n;
    int i, rn = 1, approx = v->approx;
    limb *r;
    /* Negative values and exact fractions are refused here. An approximate fraction is only
       noticed below, when it does not convert to an integer. */
    if (approx ? v->d.neg : (v->q.neg || !rat_is_int(&v->q))) {
        fail(P, CALC_ERR_DOMAIN, pos);
        return;
    }
    if (approx ? !dec_to_int(&v->d, &n) : !rat_to_small(&v->q, &n)) {
        /* a whole number too large, or an approximate fraction */
        fail(P, approx && dec_sci(&v->d) < 9 ? CALC_ERR_DOMAIN : CALC_ERR_OVERFLOW, pos);
        return;
    }
    if (n > MAX_FACTORIAL) {
        fail(P, CALC_ERR_OVERFLOW, pos);
        return;
    }
    r = alloc_limbs(P, MAX_LIMBS + 2);
    if (!r)
        return;
    r[0] = 1;
    /* factors gathered while their product fits 16 bits, one pass each */
    for (i = 2; i <= n;) {
        /* For a large enough n the first pass multiplies by 2 * 3 * ... * 8 = 40320, since times 9
           would exceed 16 bits; the next takes 9 * 10 * 11 * 12 = 11880. */
        u32 m = (u32)i++;
        while (i <= n && m * (u32)i < 65536u)
            m *= (u32)i++;
        if (calc_poll(&P->c))
            return;
        rn = lv_mul_small(r, r, rn, (unsigned)m);
    }
    /* val_zero() clears the approx flag, so the original form was noted at the top and is restored
       at the end. */
    val_zero(v);
    v->q.num.d = r;
    v->q.num.n = rn;
    if (approx)
        val_approx(P, v, pos);
}

static void val_sqrt(Parser *P, Val *v, unsigned pos)
{
    Dec d;
    if (val_is_neg(v)) {
        fail(P, CALC_ERR_DOMAIN, pos);
        return;
    }
    if (!v->approx) {
        Rat root;
        unsigned mark = P->c.ar.used;
        /* A perfect square stays exact; for anything else the scratch memory goes back to the mark
           and the decimal root is used. */
        if (rat_sqrt(P, &v->q, &root)) {
            v->q = root;
            return;
        }
        if (P->c.err)
            return;
        P->c.ar.used = mark;
    }
    val_work(P, v, &d);
    dec_sqrt(&d, &d, DEC_SHOWN);
    val_set_dec(P, v, &d, pos);
}

/* ---- functions ---- */

enum { F_SIN, F_COS, F_TAN, F_ASIN, F_ACOS, F_ATAN, F_LN, F_LOG, F_ABS, F_COUNT };
static const char *const func_names[F_COUNT] = {"sin", "cos", "tan", "asin", "acos", "atan", "ln", "log", "abs"};

/* Trigonometric values at whole multiples of 30 (sin, cos) or 45 (tan)
   degrees, in halves; 9 marks an irrational or undefined value. */
static const signed char sin30[12] = {0, 1, 9, 2, 9, 1, 0, -1, 9, -2, 9, -1};
static const signed char tan45[8] = {0, 2, 9, -2, 0, 2, 9, -2};

/* The exact value, in halves, of a trigonometric function at a whole
   number of degrees r in [0, 360), or 9 when there is none. */
static int trig_table(int f, s32 r)
{
    if (f == F_TAN)
        return r % 45 ? 9 : tan45[r / 45];
    if (r % 30)
        return 9;
    /* Cosine reads the sine table a quarter turn, three entries, further on: cos 60 uses entry 2 +
       3 = 5, which is 1 half. */
    return sin30[(r / 30 + (f == F_COS ? 3 : 0)) % 12];
}

static void apply_trig(Parser *P, Val *v, int f, unsigned pos)
{
    Dec x, s, c, t;
    s32 whole;
    int err;
    if (P->c.env->degrees) {
        if (!v->approx && rat_is_int(&v->q)) {
            /* whole degrees of any size reduce exactly */
            limb *q = alloc_limbs(P, v->q.num.n);
            int qn;
            if (!q)
                return;
            /* The remainder is that of the magnitude, so the sign is put back after it: for -30
               this gives -30, and the next reduction turns it into 330, entry 11, which is -1/2. */
            dec_small(&x, (s32)lv_div_small(q, v->q.num.d, v->q.num.n, 360, &qn));
            x.neg = x.n ? v->q.neg : 0;
        } else
            val_work(P, v, &x);
        if (P->c.err)
            return;
        dec_mod360(&P->c, &x, &x);
        if (dec_to_int(&x, &whole)) {
            int h = trig_table(f, whole);
            /* The table's mark 9 does not tell undefined from irrational, so the two poles of the
               tangent are caught before it is used. */
            if (f == F_TAN && (whole == 90 || whole == 270)) {
                fail(P, CALC_ERR_DOMAIN, pos);
                return;
            }
            if (h != 9) {
                /* Noted because val_small() makes the value exact; an approximate argument has to
                   give an approximate answer. */
                int approx = v->approx;
                val_small(P, v, h, 2);
                if (approx)
                    val_approx(P, v, pos);
                return;
            }
        }
        /* Degrees become radians at the full number of digits, so this step costs the sine and
           cosine little accuracy. */
        dec_pi(&t, DEC_MAX_DIGITS);
        dec_mul(&x, &x, &t, DEC_MAX_DIGITS);
        dec_div_small(&x, &x, 180, DEC_MAX_DIGITS);
    } else {
        /* In radians an exact zero is the one argument with an exact answer here: 1 for the
           cosine, 0 for the other two. */
        if (!v->approx && v->q.num.n == 0) {
            val_small(P, v, f == F_COS ? 1 : 0, 1);
            return;
        }
        val_work(P, v, &x);
        if (P->c.err)
            return;
    }
    err = dec_sincos(&P->c, &s, &c, &x);
    if (err) {
        fail(P, err, pos);
        return;
    }
    if (f == F_SIN)
        t = s;
    else if (f == F_COS)
        t = c;
    else
        dec_div(&t, &s, &c, DEC_WORK);
    val_set_dec(P, v, &t, pos);
}

/* Exact inverse values at 0, +-1/2 and +-1, as whole degrees (999: none);
   in radians only the zeros are exact. */
static int inverse_table(int f, s32 halves)
{
    static const short asin_deg[5] = {-90, -30, 0, 30, 90};
    static const short acos_deg[5] = {180, 120, 90, 60, 0};
    if (halves < -2 || halves > 2)
        return 999;
    if (f == F_ASIN)
        return asin_deg[halves + 2];
    if (f == F_ACOS)
        return acos_deg[halves + 2];
    /* The arctangent has whole degrees only at 0 and +-1, so one half falls through to 999. */
    return halves == 0 ? 0 : halves == 2 ? 45 : halves == -2 ? -45 : 999;
}

static void apply_inverse(Parser *P, Val *v, int f, unsigned pos)
{
    Dec x, r, t;
    int err, deg = P->c.env->degrees;
    if (!v->approx) {
        Rat twice;
        Val two;
        s32 h;
        val_small(P, &two, 2, 1);
        /* Doubling turns the table's arguments into the integers -2 to 2. For asin(1/2) the index
           is 1 + 2 = 3, which holds 30. */
        rat_mul(P, &twice, &v->q, &two.q);
        if (!P->c.err && rat_to_small(&twice, &h)) {
            int a = inverse_table(f, h);
            /* The table is in degrees, so in radians only an answer of 0 may be used: asin 0, acos
               1 and atan 0. */
            if (a != 999 && (deg || a == 0)) {
                val_small(P, v, a, 1);
                return;
            }
        }
    }
    val_work(P, v, &x);
    if (P->c.err)
        return;
    err = f == F_ASIN ? dec_asin(&P->c, &r, &x) : f == F_ACOS ? dec_acos(&P->c, &r, &x) : dec_atan(&P->c, &r, &x);
    if (err) {
        fail(P, err, pos);
        return;
    }
    if (deg) {
        /* The decimal functions answer in radians; this converts to degrees. */
        dec_mul_small(&r, &r, 180, DEC_WORK);
        dec_pi(&t, DEC_MAX_DIGITS);
        dec_div(&r, &r, &t, DEC_WORK);
    }
    val_set_dec(P, v, &r, pos);
}

/* Whether a positive exact value is 10^k, and k. */
static int rat_power_of_ten(const Rat *q, s32 *k)
{
    const Big *b;
    int i, d;
    if (q->neg || q->num.n == 0)
        return 0;
    if (big_is_one(q->den))
        b = &q->num;
    else if (big_is_one(q->num))
        b = &q->den;
    else
        return 0;
    /* A power of ten has zeros in all limbs but the top one, which is 1, 10, 100 or 1000. For
       100000 the limbs are 0 and 10, so k = 4 * 1 + 1 = 5; for 1/100 the denominator gives 2,
       negated to -2. */
    for (i = 0; i < b->n - 1; i++)
        if (b->d[i])
            return 0;
    for (d = 0; d < 4 && b->d[b->n - 1] != calc_pow10[d]; d++)
        ;
    if (d == 4)
        return 0;
    *k = 4 * (b->n - 1) + d;
    if (b == &q->den)
        *k = -*k;
    return 1;
}

static void apply_log(Parser *P, Val *v, int f, unsigned pos)
{
    Dec x, r, t;
    s32 k;
    int err;
    if (val_is_zero(v) || val_is_neg(v)) {
        fail(P, CALC_ERR_DOMAIN, pos);
        return;
    }
    /* A power of ten has an exact common logarithm; for ln only the argument 1, where k is 0, has
       one. */
    if (!v->approx && rat_power_of_ten(&v->q, &k) && (f == F_LOG || k == 0)) {
        val_small(P, v, k, 1);
        return;
    }
    val_work(P, v, &x);
    if (P->c.err)
        return;
    err = dec_ln(&P->c, &r, &x);
    if (err) {
        fail(P, err, pos);
        return;
    }
    if (f == F_LOG) {
        dec_ln10(&t, DEC_MAX_DIGITS);
        /* The common logarithm is ln x / ln 10. */
        dec_div(&r, &r, &t, DEC_WORK);
    }
    val_set_dec(P, v, &r, pos);
}

static void apply_exp(Parser *P, Val *v, unsigned pos)
{
    Dec x, r;
    int err;
    /* Only e^0 is exact. */
    if (!v->approx && v->q.num.n == 0) {
        val_small(P, v, 1, 1);
        return;
    }
    val_work(P, v, &x);
    if (P->c.err)
        return;
    err = dec_exp(&P->c, &r, &x);
    if (err)
        fail(P, err, pos);
    else
        val_set_dec(P, v, &r, pos);
}

static void apply_func(Parser *P, Val *v, int f, unsigned pos)
{
    switch (f) {
    case F_SIN:
    case F_COS:
    case F_TAN: apply_trig(P, v, f, pos); break;
    case F_ASIN:
    case F_ACOS:
    case F_ATAN: apply_inverse(P, v, f, pos); break;
    case F_LN:
    case F_LOG: apply_log(P, v, f, pos); break;
    /* What is left is the absolute value, which keeps exact values exact. */
    default:
        if (val_is_neg(v))
            val_negate(v);
        break;
    }
}

/* ---- values kept in variables ---- */

static unsigned get16(const unsigned char *p)
{
    return (unsigned)p[0] << 8 | p[1];
}

/* Reads the two layouts encode_val() writes and returns 0 for any other. Tag 2 is approximate:
   sign, two-byte exponent, then 14 digits at two to a byte. Tag 1 is exact: sign, two limb counts,
   then the limbs of numerator and denominator, low limb first. All 16-bit fields have the high
   byte first. */
static int decode_val(Parser *P, const unsigned char *b, unsigned len, Val *v)
{
    val_zero(v);
    if (len == 11 && b[0] == 2) {
        int i, e = (int)(b[2] << 8 | b[3]);
        limb t[DEC_L + 1];
        /* Restores the sign of the exponent, which is stored as 16 bits in two's complement. */
        if (e >= 0x8000)
            e -= 0x10000;
        lv_zero(t, 4);
        for (i = 0; i < 14; i++) {
            unsigned dgt = (b[4 + i / 2] >> (i & 1 ? 0 : 4)) & 15;
            int place = 13 - i;
            if (dgt > 9)
                return 0;
            t[place / 4] = (limb)(t[place / 4] + dgt * calc_pow10[place % 4]);
        }
        /* The 14 digits are collected as a whole number while e belongs to the first digit, hence
           e - 13: for 2.5 the digits are 25000000000000 with e = 0, and times 10^-13 that is 2.5. */
        dec_round_buf(&v->d, t, 4, e - 13, b[1] & 1, DEC_SHOWN);
        v->d.neg = v->d.n ? (b[1] & 1) : 0;
        v->approx = 1;
        return 1;
    }
    if (len >= 6 && b[0] == 1) {
        unsigned n = get16(b + 2), d = get16(b + 4), i;
        limb *num, *den;
        /* The two counts must account for every byte and stay within the size of an exact number,
           or nothing is allocated. */
        if (len != 6 + 2 * (n + d) || d == 0 || n > MAX_LIMBS + 1 || d > MAX_LIMBS + 1)
            return 0;
        num = alloc_limbs(P, (int)n);
        den = alloc_limbs(P, (int)d);
        if (!den)
            return 0;
        for (i = 0; i < n + d; i++) {
            unsigned x = get16(b + 6 + 2 * i);
            /* A limb of LBASE or more would break the carries of the arithmetic, so it spoils the
               whole value. */
            if (x >= LBASE)
                return 0;
            if (i < n)
                num[i] = (limb)x;
            else
                den[i - n] = (limb)x;
        }
        v->q.num.d = num;
        v->q.num.n = lv_trim(num, (int)n);
        v->q.den.d = den;
        v->q.den.n = lv_trim(den, (int)d);
        v->q.neg = v->q.num.n ? (b[1] & 1) : 0;
        /* A denominator whose limbs are all zero is refused. */
        return v->q.den.n != 0;
    }
    return 0;
}

static void put16(unsigned char *p, unsigned x)
{
    p[0] = (unsigned char)(x >> 8);
    p[1] = (unsigned char)x;
}

/* The bytes are allocated in the scratch memory, so they last only until that memory is used
   again. */
static unsigned char *encode_val(Parser *P, const Val *v, unsigned *len)
{
    unsigned char *b;
    int i;
    if (v->approx) {
        unsigned char digits[14];
        const Dec *d = &v->d;
        int T = lv_digits(d->m, d->n), e = d->n ? dec_sci(d) : 0;
        b = calc_alloc(&P->c, 11);
        if (!b)
            return 0;
        for (i = 0; i < 14; i++) {
            /* Digits are taken from the most significant down, and places below the last stored
               digit are written as 0, so a short mantissa fills all 14 positions. */
            int place = T - 1 - i; /* digit place within m */
            digits[i] = place >= 0 ? (unsigned char)(d->m[place / 4] / calc_pow10[place % 4] % 10) : 0;
        }
        b[0] = 2;
        b[1] = (unsigned char)(d->n ? d->neg : 0);
        put16(b + 2, (unsigned)e & 0xFFFFu);
        for (i = 0; i < 7; i++)
            b[4 + i] = (unsigned char)(digits[2 * i] << 4 | digits[2 * i + 1]);
        *len = 11;
        return b;
    }
    *len = 6 + 2u * (unsigned)(v->q.num.n + v->q.den.n);
    b = calc_alloc(&P->c, *len);
    if (!b)
        return 0;
    b[0] = 1;
    b[1] = (unsigned char)v->q.neg;
    put16(b + 2, (unsigned)v->q.num.n);
    put16(b + 4, (unsigned)v->q.den.n);
    for (i = 0; i < v->q.num.n; i++)
        put16(b + 6 + 2 * i, v->q.num.d[i]);
    for (i = 0; i < v->q.den.n; i++)
        put16(b + 6 + 2 * (v->q.num.n + i), v->q.den.d[i]);
    return b;
}

/* ---- the parser ---- */

static int peek(Parser *P)
{
    while (P->pos < P->len && P->s[P->pos] == ' ')
        P->pos++;
    return P->pos < P->len ? P->s[P->pos] : -1;
}

static int is_digit(int c)
{
    return c >= '0' && c <= '9';
}

static int is_letter(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

/* Characters that begin a factor with no sign before it. Digits and the point are left out, so "2
   3" is a syntax error and not a product; the plain '-' is left out because after an operand it
   subtracts. */
static int starts_operand(int c)
{
    return is_letter(c) || c == '(' || c == CALC_CH_PI || c == CALC_CH_E || c == CALC_CH_SQRT ||
           c == CALC_CH_NEG;
}

static void parse_sum(Parser *P, Val *v);
static void parse_unary(Parser *P, Val *v);

/* The value of the digits s[start..int_end) and s[frac_start..frac_end)
   times 10^exp10. An approximate number keeps its first 34 significant
   digits (truncated: rounding to 14 needs only one digit more). */
static void number_value(Parser *P, Val *v, unsigned start, unsigned int_end, unsigned frac_start,
                         unsigned frac_end, int exp10, int decimal)
{
    const unsigned char *s = P->s;
    unsigned n_int = int_end - start, total = n_int + (frac_end - frac_start), first = 0, kept, k;
    int approx = P->approx || decimal, n;
    /* For exact numbers one digit more than allowed is kept, which is enough to notice below that
       the number is too long. */
    unsigned cap = approx ? 4 * (DEC_L - 1) + 2 : MAX_DIGITS + 1;
    limb *t;
#define DIGIT_AT(k) (s[(k) < n_int ? start + (k) : frac_start + ((k) - n_int)] - '0')
    /* Leading zeros count neither towards the kept digits nor towards the limit. */
    while (first < total && DIGIT_AT(first) == 0)
        first++;
    kept = total - first < cap ? total - first : cap;
    /* Digits dropped at the end raise the exponent and fraction digits lower it. For 0.00125 three
       zeros are skipped, 125 is kept and the exponent is -5. */
    exp10 += (int)(total - first - kept) - (int)(frac_end - frac_start);
    n = (int)(kept / 4 + 1);
    t = alloc_limbs(P, n + 1);
    if (!t)
        return;
    lv_zero(t, n + 1);
    for (k = 0; k < kept; k++) {
        unsigned place = kept - 1 - k;
        t[place / 4] = (limb)(t[place / 4] + DIGIT_AT(first + k) * calc_pow10[place % 4]);
    }
#undef DIGIT_AT
    if (approx) {
        Dec d;
        dec_round_buf(&d, t, n, exp10, 0, DEC_SHOWN);
        val_set_dec(P, v, &d, start);
    } else if (kept > MAX_DIGITS) {
        fail(P, CALC_ERR_OVERFLOW, start);
    } else {
        v->q.num.d = t;
        v->q.num.n = lv_trim(t, n);
    }
}

/* digits [. digits] [EE [-] digits] */
static void parse_number(Parser *P, Val *v)
{
    const unsigned char *s = P->s;
    unsigned start = P->pos, i = P->pos, int_end, frac_start, frac_end;
    int exp10 = 0, point = 0, ee = 0;
    while (i < P->len && is_digit(s[i]))
        i++;
    int_end = i;
    frac_start = frac_end = i;
    if (i < P->len && s[i] == '.') {
        point = 1;
        frac_start = ++i;
        while (i < P->len && is_digit(s[i]))
            i++;
        frac_end = i;
        /* A point needs a digit on at least one side, so "5." and ".5" are numbers and "." alone
           is not. */
        if (int_end == start && frac_end == frac_start) {
            fail(P, CALC_ERR_SYNTAX, start);
            return;
        }
    }
    if (i < P->len && s[i] == CALC_CH_EE) {
        int neg = 0;
        unsigned dstart;
        ee = 1;
        i++;
        if (i < P->len && (s[i] == CALC_CH_NEG || s[i] == '-')) {
            neg = 1;
            i++;
        } else if (i < P->len && s[i] == '+')
            i++;
        dstart = i;
        while (i < P->len && is_digit(s[i])) {
            /* The exponent stops growing once it has reached six digits, so a long run of digits
               cannot overflow the int; such a number is far out of range anyway. */
            if (exp10 < 100000)
                exp10 = exp10 * 10 + (s[i] - '0');
            i++;
        }
        if (i == dstart) {
            fail(P, CALC_ERR_SYNTAX, i);
            return;
        }
        if (neg)
            exp10 = -exp10;
    }
    P->pos = i;
    /* A second point or exponent directly after the number, as in 1.2.3, is reported where it
       stands. */
    if (i < P->len && (s[i] == '.' || is_digit(s[i]) || s[i] == CALC_CH_EE)) {
        fail(P, CALC_ERR_SYNTAX, i);
        return;
    }
    if (point || ee)
        P->decimal = 1;
    /* While only the syntax is checked v is left untouched, so nothing may read a value unless
       P->run is set. */
    if (!P->run)
        return;
    val_zero(v);
    number_value(P, v, start, int_end, frac_start, frac_end, exp10, point || ee);
}

static int is_function(const char *name, int n)
{
    int f, i;
    for (f = 0; f < F_COUNT; f++) {
        const char *fn = func_names[f];
        for (i = 0; i < n && fn[i] && fn[i] == name[i]; i++)
            ;
        /* Both strings must end together: neither "si" nor "sine" matches "sin". */
        if (i == n && !fn[i])
            return f;
    }
    return -1;
}

/* Reads a run of letters into name (lowercase, 0-terminated, up to 8);
   returns its length, or 9 when longer. */
static int read_name(Parser *P, char *name)
{
    int n = 0;
    while (P->pos < P->len && is_letter(P->s[P->pos])) {
        int ch = P->s[P->pos++];
        if (ch < 'a')
            ch += 'a' - 'A';
        /* Letters past the eighth are consumed but not stored, so the whole run is skipped;
           callers must test for a length of 9 before they use the cut-off name. */
        if (n < 8)
            name[n] = (char)ch;
        n++;
    }
    if (n > 8)
        n = 9;
    name[n < 8 ? n : 8] = 0;
    return n;
}

static void parse_group(Parser *P, Val *v)
{
    /* after '(': a sum and ')', which may be left out at the end of the line */
    if (++P->depth > MAX_DEPTH) {
        fail(P, CALC_ERR_MEMORY, P->pos);
        return;
    }
    parse_sum(P, v);
    /* The depth is not counted back after an error, which is harmless because parsing stops there. */
    if (P->c.err)
        return;
    P->depth--;
    if (peek(P) == ')')
        P->pos++;
    else if (peek(P) != -1)
        fail(P, CALC_ERR_SYNTAX, P->pos);
}

static void parse_primary(Parser *P, Val *v)
{
    int c = peek(P);
    unsigned start = P->pos;
    if (is_digit(c) || c == '.') {
        parse_number(P, v);
    } else if (c == '(') {
        P->pos++;
        parse_group(P, v);
    } else if (c == CALC_CH_PI) {
        P->pos++;
        if (P->run) {
            Dec d;
            dec_pi(&d, DEC_WORK);
            val_set_dec(P, v, &d, start);
        }
    } else if (c == CALC_CH_E) {
        P->pos++;
        /* A power of e goes straight to the exponential function, not through val_pow() with a
           rounded e. The exponent is read by parse_unary(), so it may be negated or contain
           further powers. */
        if (peek(P) == '^') {
            unsigned op = P->pos++;
            parse_unary(P, v);
            if (P->run && !P->c.err)
                apply_exp(P, v, op);
        } else if (P->run) {
            Val one;
            val_small(P, &one, 1, 1);
            apply_exp(P, &one, start);
            *v = one;
        }
    } else if (c == CALC_CH_SQRT) {
        P->pos++;
        if (peek(P) != '(') {
            fail(P, CALC_ERR_SYNTAX, P->pos);
            return;
        }
        P->pos++;
        parse_group(P, v);
        if (P->run && !P->c.err)
            val_sqrt(P, v, start);
    } else if (is_letter(c)) {
        char name[9];
        /* A run of letters is one name: "xy" is the variable xy and not x times y. Function names
           are tried first and require a parenthesis. */
        int n = read_name(P, name), f = n <= 8 ? is_function(name, n) : -1;
        if (f >= 0) {
            if (peek(P) != '(') {
                fail(P, CALC_ERR_SYNTAX, P->pos);
                return;
            }
            P->pos++;
            parse_group(P, v);
            if (P->run && !P->c.err)
                apply_func(P, v, f, start);
        } else if (n > 8) {
            fail(P, CALC_ERR_SYNTAX, start);
        } else if (P->run) {
            const unsigned char *bytes = 0;
            unsigned len = 0;
            const CalcEnv *env = P->c.env;
            /* Variables are looked up only when computing, so an undefined name is reported only
               after the whole line has passed the syntax check. Bytes that do not decode count as
               undefined. */
            if (!env->get_var || !env->get_var(env->ctx, name, &bytes, &len) || !decode_val(P, bytes, len, v)) {
                fail(P, CALC_ERR_UNDEFINED, start);
                return;
            }
            if (P->approx)
                val_approx(P, v, start);
        }
    } else {
        fail(P, CALC_ERR_SYNTAX, P->pos);
    }
}

/* primary followed by ! and degree marks */
static void parse_postfix(Parser *P, Val *v)
{
    parse_primary(P, v);
    /* Marks may be repeated and apply from left to right: 3!! is (3!)! = 720. */
    while (!P->c.err) {
        int c = peek(P);
        unsigned op = P->pos;
        if (c == '!') {
            P->pos++;
            if (P->run)
                val_factorial(P, v, op);
        } else if (c == CALC_CH_DEGREE) {
            P->pos++;
            /* In degree mode the mark changes nothing; in radian mode it multiplies by pi / 180. */
            if (P->run && !P->c.env->degrees) {
                Val f;
                Dec d, pi;
                val_work(P, v, &d);
                dec_pi(&pi, DEC_MAX_DIGITS);
                dec_mul(&d, &d, &pi, DEC_MAX_DIGITS);
                dec_div_small(&d, &d, 180, DEC_WORK);
                val_zero(&f);
                val_set_dec(P, &f, &d, op);
                *v = f;
            }
        } else
            break;
    }
}

/* postfix [^ unary]: right-associative, and the exponent may be negated */
static void parse_power(Parser *P, Val *v)
{
    parse_postfix(P, v);
    if (!P->c.err && peek(P) == '^') {
        unsigned op = P->pos++;
        Val e;
        /* Taken after the base has been read, so the base's digits lie below the mark and the
           exponent's above it, where val_keep() can release them. */
        unsigned mark = P->c.ar.used;
        /* Reading the exponent through parse_unary() comes back here for a further '^', so 2^3^2
           is 2^9 = 512. */
        parse_unary(P, &e);
        if (P->run && !P->c.err) {
            val_pow(P, v, v, &e, op);
            val_keep(P, v, mark);
        }
    }
}

static void parse_unary(Parser *P, Val *v)
{
    int c = peek(P);
    if (c == CALC_CH_NEG || c == '-') {
        if (++P->depth > MAX_DEPTH) {
            fail(P, CALC_ERR_MEMORY, P->pos);
            return;
        }
        P->pos++;
        /* The sign applies to the whole power that follows, so -2^2 gives -4. */
        parse_unary(P, v);
        P->depth--;
        if (P->run && !P->c.err)
            val_negate(v);
        return;
    }
    parse_power(P, v);
}

/* unary { (* | / | nothing) unary }: a product written without its sign
   (2pi, 3(4+5), 2x) binds as an ordinary one */
static void parse_term(Parser *P, Val *v)
{
    /* Taken before the first factor, so each partial product slides down to where that factor
       began and a long chain does not pile up old operands. */
    unsigned mark = P->c.ar.used;
    parse_unary(P, v);
    while (!P->c.err) {
        int c = peek(P), op;
        unsigned at = P->pos;
        Val w;
        if (c == '*' || c == '/') {
            P->pos++;
            op = c == '*' ? OP_MUL : OP_DIV;
        } else if (starts_operand(c))
            op = OP_MUL;
        else
            break;
        parse_unary(P, &w);
        if (P->c.err)
            return;
        if (P->run) {
            /* Each factor is applied as soon as it is read, so products and quotients group from
               the left: 8/2(4) is 4 * 4 = 16. */
            val_arith(P, v, v, &w, op, at);
            val_keep(P, v, mark);
        }
    }
}

static void parse_sum(Parser *P, Val *v)
{
    unsigned mark = P->c.ar.used;
    parse_term(P, v);
    while (!P->c.err) {
        int c = peek(P);
        unsigned at = P->pos;
        Val w;
        if (c != '+' && c != '-')
            break;
        P->pos++;
        /* Each side is a complete term, which makes products bind tighter than sums. */
        parse_term(P, &w);
        if (P->c.err)
            return;
        if (P->run) {
            val_arith(P, v, v, &w, c == '+' ? OP_ADD : OP_SUB, at);
            val_keep(P, v, mark);
        }
    }
}

/* sum [STO name], then the end of the line */
static void parse_line(Parser *P, Val *v, char *store)
{
    /* An empty name tells calc_eval() that there is nothing to store. */
    store[0] = 0;
    if (peek(P) == -1) {
        fail(P, CALC_ERR_SYNTAX, P->pos);
        return;
    }
    parse_sum(P, v);
    if (P->c.err)
        return;
    if (peek(P) == CALC_CH_STO) {
        unsigned at;
        int n;
        P->pos++;
        /* Called only to skip blanks, so that the position saved next is that of the name. */
        peek(P);
        at = P->pos;
        n = read_name(P, store);
        /* A function name could never be read back as a variable, and "ans" is refused as a target
           as well. */
        if (n == 0 || n > 8 || is_function(store, n) >= 0 || (n == 3 && store[0] == 'a' && store[1] == 'n' && store[2] == 's')) {
            fail(P, CALC_ERR_SYNTAX, at);
            return;
        }
    }
    if (peek(P) != -1)
        fail(P, CALC_ERR_SYNTAX, P->pos);
}

void calc_eval(const CalcEnv *env, const unsigned char *input, unsigned len, CalcResult *res)
{
    Parser P;
    Val v;
    char store[9];
    int pass;
    res->error = CALC_OK;
    res->error_pos = 0;
    res->value = 0;
    res->value_len = 0;
    res->stored = 0;
    P.c.env = env;
    P.c.ar.base = env->work;
    P.c.ar.size = env->work_size;
    P.s = input;
    P.len = len;
    /* Cleared once, outside the loop: the first reading sets it and the second depends on it. */
    P.decimal = 0;
    for (pass = 0; pass < 2; pass++) {
        P.c.ar.used = 0;
        P.c.err = CALC_OK;
        P.err_pos = 0;
        P.pos = 0;
        P.depth = 0;
        P.run = pass;
        /* The first reading only looks for decimals; in the second, one decimal anywhere makes the
           whole line approximate. */
        P.approx = env->approx || P.decimal;
        val_zero(&v);
        parse_line(&P, &v, store);
        if (P.c.err) {
            res->error = P.c.err;
            res->error_pos = P.err_pos;
            return;
        }
    }
    if (P.approx)
        val_approx(&P, &v, 0);
    if (!P.c.err) {
        /* The value returned points into env->work, so the caller must copy it before that memory
           is used for anything else. */
        res->value = encode_val(&P, &v, &res->value_len);
        if (store[0] && !P.c.err) {
            /* A variable that cannot be stored is reported as a memory error, and the block below
               then withdraws the computed value too. */
            if (!env->set_var || !env->set_var(env->ctx, store, res->value, res->value_len))
                P.c.err = CALC_ERR_MEMORY;
            else
                res->stored = 1;
        }
    }
    if (P.c.err) {
        res->error = P.c.err;
        res->error_pos = P.err_pos;
        res->value = 0;
        res->value_len = 0;
    }
}
