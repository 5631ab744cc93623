/* Values as the screen shows them. Exact numbers are written in full;
   approximate ones are rounded from their 14 digits to 12 and always carry
   a decimal point, so an approximate 2 reads "2." and never passes for an
   exact one. */
#include "calc_int.h"

/* Output cursor over the caller's buffer. n counts each character asked for, even past size, so
   after an overflow it still holds the full length needed. */
typedef struct Out {
    char *p;
    unsigned size, n;
} Out;

static void put(Out *o, int ch)
{
    if (o->n < o->size)
        o->p[o->n] = (char)ch;
    o->n++;
}

static unsigned get16(const unsigned char *p)
{
    return (unsigned)p[0] << 8 | p[1];
}

/* n limbs, stored big-endian two bytes each, least significant first */
static void put_limbs(Out *o, const unsigned char *limbs, unsigned n)
{
    unsigned i;
    int d;
    if (n == 0) {
        put(o, '0');
        return;
    }
    /* Limbs go out from the top one down. Only the top limb drops leading zeros; lower ones keep
       all four digits, so limbs 5, 12 print as 120005. */
    for (i = n; i-- > 0;) {
        unsigned x = get16(limbs + 2 * i);
        int started = i + 1 < n;
        for (d = 3; d >= 0; d--) {
            unsigned dgt = x / calc_pow10[d] % 10;
            if (dgt || started || d == 0) {
                put(o, (int)('0' + dgt));
                started = 1;
            }
        }
    }
}

static void put_int(Out *o, int v)
{
    char t[6];
    int n = 0;
    if (v < 0) {
        put(o, CALC_CH_NEG);
        v = -v;
    }
    do {
        t[n++] = (char)('0' + v % 10);
        v /= 10;
    } while (v && n < 6);
    while (n)
        put(o, t[--n]);
}

static void put_approx(Out *o, const unsigned char *b)
{
    unsigned char d[14];
    int i, k, e = (int)get16(b + 2);
    /* The exponent is a 16-bit two's complement number: 0xFFFD becomes -3. */
    if (e >= 0x8000)
        e -= 0x10000;
    /* Two decimal digits per byte, high nibble first, from byte 4 on. */
    for (i = 0; i < 14; i++)
        d[i] = (unsigned char)((b[4 + i / 2] >> (i & 1 ? 0 : 4)) & 15);
    if (d[0] == 0) {
        put(o, '0');
        put(o, '.');
        return;
    }
    if (b[1] & 1)
        put(o, CALC_CH_NEG);
    /* 12 digits, half away from zero */
    if (d[12] >= 5) {
        /* A carry runs back through nines. If all twelve are nines they become 1 followed by zeros
           and the exponent grows by one. */
        for (i = 11; i >= 0 && d[i] == 9; i--)
            d[i] = 0;
        if (i >= 0)
            d[i]++;
        else {
            d[0] = 1;
            e++;
        }
    }
    /* Drops trailing zeros but keeps at least one digit. */
    for (k = 12; k > 1 && d[k - 1] == 0; k--)
        ;
    /* Tested after rounding, since a carry can raise e from 11 to 12. */
    if (e >= 12 || e <= -4) {
        put(o, '0' + d[0]);
        put(o, '.');
        for (i = 1; i < k; i++)
            put(o, '0' + d[i]);
        put(o, CALC_CH_EE);
        put_int(o, e);
    } else if (e >= 0) {
        /* Places beyond the kept digits are filled with zeros: digits 12 with e = 3 give "1200.". */
        for (i = 0; i <= e; i++)
            put(o, '0' + (i < k ? d[i] : 0));
        put(o, '.');
        for (; i < k; i++)
            put(o, '0' + d[i]);
    } else {
        put(o, '0');
        put(o, '.');
        /* Writes -e - 1 zeros, so 5 with e = -3 gives "0.005". */
        for (i = -1; i > e; i--)
            put(o, '0');
        for (i = 0; i < k; i++)
            put(o, '0' + d[i]);
    }
}

/* Returns the full length without the terminator; a value of neither form gives an empty string
   and 0. */
unsigned calc_format(const unsigned char *value, unsigned len, char *out, unsigned out_size)
{
    Out o;
    o.p = out;
    o.size = out_size;
    o.n = 0;
    if (value && len == 11 && value[0] == 2)
        put_approx(&o, value);
    else if (value && len >= 6 && value[0] == 1 && len == 6 + 2 * (get16(value + 2) + get16(value + 4))) {
        unsigned n = get16(value + 2), dn = get16(value + 4);
        if (n && (value[1] & 1))
            put(&o, CALC_CH_NEG);
        put_limbs(&o, value + 6, n);
        /* A denominator of 1 is left out, so whole numbers show no slash. */
        if (!(dn == 1 && get16(value + 6 + 2 * n) == 1)) {
            put(&o, '/');
            put_limbs(&o, value + 6 + 2 * n, dn);
        }
    }
    /* Text that doesn't fit with its terminator is replaced by an empty string, not cut short. */
    if (o.n < out_size)
        out[o.n] = 0;
    else if (out_size)
        out[0] = 0;
    return o.n;
}
