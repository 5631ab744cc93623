/* The arithmetic of a graph's picture (plot.h). */
#include "plot.h"
#include "../calc/calc.h"

/* Maps window coordinates to pixels, decides how neighbouring points of a curve connect, places
   axis ticks and writes values in a limited width. plot_map must succeed first, since the
   conversions use its scales; it refuses a window whose maximum is not above its minimum. Dividing
   by one less than the pixel count puts the limits on the first and last pixels, with row 0 at
   ymax. For each pair of columns a caller asks plot_needs_middle, then plot_joins, then
   plot_segment. */
int plot_map(PlotMap *map, const PlotWindow *w) {
    Real xspan = real_sub(w->xmax, w->xmin), yspan = real_sub(w->ymax, w->ymin);
    if (real_cmp(xspan, real_zero) <= 0 || real_cmp(yspan, real_zero) <= 0) return 0;
    map->xmin = w->xmin;
    map->ymax = w->ymax;
    if (!real_div(xspan, real_from_int(PLOT_COLS - 1), &map->dx)) return 0;
    if (!real_div(real_from_int(PLOT_COLS - 1), xspan, &map->per_x)) return 0;
    if (!real_div(real_from_int(PLOT_ROWS - 1), yspan, &map->per_y)) return 0;
    return 1;
}

/* Computed from xmin each time, so rounding does not build up across the columns. */
Real plot_column_x(const PlotMap *map, int col) { return real_add(map->xmin, real_mul(real_from_int(col), map->dx)); }

/* Keeps far values within PLOT_FAR of the picture, so row differences stay small; a value too
   large for an integer goes to the side its sign tells. */
static int held(Real v, int size) {
    int32_t n;
    if (!real_to_int(v, &n) || n < -PLOT_FAR) return real_cmp(v, real_zero) < 0 ? -PLOT_FAR : size + PLOT_FAR;
    if (n > size + PLOT_FAR) return size + PLOT_FAR;
    return (int)n;
}

PlotPoint plot_point(const PlotMap *map, int defined, Real y) {
    PlotPoint p;
    p.defined = defined;
    /* row keeps the fraction for plot_joins, while at is the pixel. Both are 0 when undefined, so
       defined must be tested first. */
    p.row = defined ? real_mul(real_sub(map->ymax, y), map->per_y) : real_zero;
    p.at = defined ? held(p.row, PLOT_ROWS) : 0;
    return p;
}

int plot_on_screen(const PlotPoint *p) { return p->defined && p->at >= 0 && p->at < PLOT_ROWS; }

int plot_x_column(const PlotMap *map, Real x) { return held(real_mul(real_sub(x, map->xmin), map->per_x), PLOT_COLS); }

int plot_y_row(const PlotMap *map, Real y) { return held(real_mul(real_sub(map->ymax, y), map->per_y), PLOT_ROWS); }

int plot_needs_middle(const PlotPoint *a, const PlotPoint *b) {
    int d = a->at - b->at;
    if (!a->defined || !b->defined || (!plot_on_screen(a) && !plot_on_screen(b))) return 0;
    /* Points on the same or neighbouring rows touch already and need no extra evaluation. */
    return d > 1 || d < -1;
}

int plot_joins(const PlotPoint *a, const PlotPoint *b, const PlotPoint *mid) {
    const Real *low, *high;
    if (!a->defined || !b->defined || (!plot_on_screen(a) && !plot_on_screen(b))) return 0;
    if (!mid) return 1;
    if (!mid->defined) return 0;
    low = real_cmp(a->row, b->row) <= 0 ? &a->row : &b->row;
    high = low == &a->row ? &b->row : &a->row;
    /* A middle value outside the two rows suggests a break: rows 10 and 90 join with the middle at
       50, not at 200. */
    return real_cmp(mid->row, *low) >= 0 && real_cmp(mid->row, *high) <= 0;
}

/* A run wholly outside ends with top above bottom, which draws nothing. */
static void clip(int *top, int *bottom) {
    if (*top < 0) *top = 0;
    if (*bottom > PLOT_ROWS - 1) *bottom = PLOT_ROWS - 1;
}

void plot_segment(const PlotPoint *a, const PlotPoint *b, int *top0, int *bottom0, int *top1, int *bottom1) {
    int r0 = a->at, r1 = b->at, half = (r0 + r1) / 2;
    /* Each column takes its half of the climb: rows 10 to 20 give 10-15 in the first column and
       16-20 in the second. */
    if (r0 <= r1) {
        *top0 = r0;
        *bottom0 = half > r0 ? half : r0;
        *top1 = half + 1 < r1 ? half + 1 : r1;
        *bottom1 = r1;
    } else {
        *bottom0 = r0;
        *top0 = half + 1 < r0 ? half + 1 : r0;
        *bottom1 = half > r1 ? half : r1;
        *top1 = r1;
    }
    clip(top0, bottom0);
    clip(top1, bottom1);
}

int plot_ticks(const PlotMap *map, int vertical, Real scl, int *at, int max) {
    Real per = vertical ? map->per_y : map->per_x, low, first;
    int size = vertical ? PLOT_ROWS : PLOT_COLS, n = 0, i;
    int32_t k;
    scl = real_abs(scl);
    /* Ticks less than two pixels apart would merge into a bar, so none are given. */
    if (real_is_zero(scl) || real_cmp(real_mul(scl, per), real_from_int(2)) < 0) return 0;
    if (vertical) {
        /* rows count down from ymax: the ticks go up from the lowest y shown */
        Real span;
        if (!real_div(real_from_int(PLOT_ROWS - 1), per, &span)) return 0;
        low = real_sub(map->ymax, span);
    } else {
        low = map->xmin;
    }
    if (!real_div(low, scl, &first) || !real_to_int(first, &k)) return 0;
    /* Starts one tick early in case the conversion to an integer went past the edge, and stops at
       the first tick outside after one inside. */
    for (k--, i = 0; n < max && i < size; i++, k++) {
        Real v = real_mul(real_from_int(k), scl);
        int p = vertical ? plot_y_row(map, v) : plot_x_column(map, v);
        if (p >= 0 && p < size) at[n++] = p;
        else if (n > 0) break;
    }
    return n;
}

/* --- Short values ------------------------------------------------------- */

static int put_int(char *out, int v) {
    char d[6];
    int n = 0, i;
    do {
        d[n++] = (char)('0' + v % 10);
        v /= 10;
    } while (v);
    for (i = 0; i < n; i++) out[i] = d[n - 1 - i];
    return n;
}

/* digits[0..sig) rounded in place; returns 1 when it carried into a new
   leading digit (the exponent goes up). */
static int round_digits(unsigned char *d, int sig) {
    int i;
    if (sig >= 14 || d[sig] < 5) return 0;
    /* Carries to the left: 9.96 at two digits becomes 1.0 and returns 1. */
    for (i = sig - 1; i >= 0; i--) {
        if (d[i] < 9) {
            d[i]++;
            return 0;
        }
        d[i] = 0;
    }
    d[0] = 1;
    return 1;
}

/* The value written plain with sig digits, or -1 when that is longer
   than width. */
static int plain(const unsigned char *d, int sig, int exp10, int neg, char *out, int width) {
    int n = 0, i, last = sig;
    while (last > 1 && d[last - 1] == 0) last--;
    if (neg) out[n++] = (char)CALC_CH_NEG;
    if (exp10 >= 0) {
        /* Counts the sign, exp10 + 1 whole digits and the point, which is written even after a
           whole number. */
        if (exp10 >= 12 || n + exp10 + 2 > width) return -1;
        for (i = 0; i <= exp10; i++) out[n++] = (char)('0' + (i < last ? d[i] : 0));
        out[n++] = '.';
        for (; i < last; i++) {
            if (n >= width) return -1;
            out[n++] = (char)('0' + d[i]);
        }
    } else {
        /* 0.0025 has exp10 -3 and two digits: 1 + 3 + 2 = 6 characters. */
        if (n + 1 - exp10 + last > width) return -1;
        out[n++] = '0';
        out[n++] = '.';
        for (i = -1; i > exp10; i--) out[n++] = '0';
        for (i = 0; i < last; i++) out[n++] = (char)('0' + d[i]);
    }
    return n;
}

static int scientific(const unsigned char *d, int sig, int exp10, int neg, char *out, int width) {
    char e[8];
    int n = 0, en = 0, i, last = sig;
    while (last > 1 && d[last - 1] == 0) last--;
    e[en++] = (char)CALC_CH_EE;
    if (exp10 < 0) e[en++] = (char)CALC_CH_NEG;
    en += put_int(e + en, exp10 < 0 ? -exp10 : exp10);
    if (neg) out[n++] = (char)CALC_CH_NEG;
    out[n++] = (char)('0' + d[0]);
    out[n++] = '.';
    for (i = 1; i < last; i++) out[n++] = (char)('0' + d[i]);
    /* The digits are already in out by now, so out needs room for 14 characters (sign, point, 12
       digits) even when width is smaller. */
    if (n + en > width) return -1;
    for (i = 0; i < en; i++) out[n++] = e[i];
    return n;
}

int plot_format(const unsigned char *v, unsigned len, char *out, int width) {
    unsigned char digits[15], d[15];
    int exp10, neg, sig, i, zero = 1;
    if (len != CALC_APPROX_VALUE_BYTES || v[0] != CALC_VALUE_APPROX) {
        out[0] = '?';
        return 1;
    }
    neg = v[1];
    exp10 = (int16_t)((unsigned)v[2] << 8 | v[3]);
    for (i = 0; i < 14; i++) {
        digits[i] = (unsigned char)((v[4 + i / 2] >> (i & 1 ? 0 : 4)) & 0xF);
        if (digits[i]) zero = 0;
    }
    digits[14] = 0;
    if (zero) {
        out[0] = '0';
        out[1] = '.';
        return 2;
    }
    /* Gives up digits until the text fits: -1/3 in 14 characters needs 15 with twelve digits, so
       eleven are shown. */
    for (sig = 12; sig >= 1; sig--) {
        int e = exp10, n;
        /* Each try rounds the full digits afresh, as rounding a rounded value could change the
           result. */
        for (i = 0; i < 15; i++) d[i] = digits[i];
        if (round_digits(d, sig)) e++;
        n = plain(d, sig, e, neg, out, width);
        if (n < 0) n = scientific(d, sig, e, neg, out, width);
        if (n >= 0) return n;
    }
    out[0] = '?';
    return 1;
}
