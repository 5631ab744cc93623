/* Binary floating point for drawing graphs: a 32-bit mantissa and a wide
   exponent, about nine and a half decimal digits. The arithmetic of
   calc/ works in 14 decimal digits and takes a tenth of a second for a
   sine on the 68000; a graph needs a value for each of its 239 columns
   within a second or two, and a pixel is a hundredth of the window, so
   the plotter computes in this form instead, with 16-bit multiplies and
   shifts only. Plain C for the ROM and the PC alike. */
#ifndef GRAPH_REAL_H
#define GRAPH_REAL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* m * 2^(e - 31): m has its top bit set, or is 0 for zero (e then 0). */
typedef struct Real {
    uint32_t m;
    int16_t e;
    uint8_t neg;
    uint8_t pad;
} Real;

/* The exponents past which a result counts as too large or too small to
   be anything but off the screen (or zero). */
enum { REAL_EXP_MAX = 8000 };

extern const Real real_zero, real_one, real_pi, real_half_pi;

Real real_from_int(int32_t v);
Real real_neg(Real a);
Real real_abs(Real a);
Real real_add(Real a, Real b);
Real real_sub(Real a, Real b);
Real real_mul(Real a, Real b);
Real real_mul2k(Real a, int k);  /* a * 2^k */
/* The functions that can fail return 0 with *r undefined: b zero, an
   argument outside the domain or a result past REAL_EXP_MAX. */
int real_div(Real a, Real b, Real *r);
int real_cmp(Real a, Real b);     /* -1, 0 or 1 */
int real_is_zero(Real a);
/* a rounded to the nearest whole number when |a| < 2^30. */
int real_to_int(Real a, int32_t *v);
/* a * 10^k, for the digits of a decimal number. */
Real real_scale10(Real a, int k);

int real_sqrt(Real a, Real *r);
int real_sin(Real a, Real *r);
int real_cos(Real a, Real *r);
int real_tan(Real a, Real *r);
int real_asin(Real a, Real *r);
int real_acos(Real a, Real *r);
int real_atan(Real a, Real *r);
int real_exp(Real a, Real *r);
int real_ln(Real a, Real *r);
int real_log10(Real a, Real *r);
int real_pow(Real a, Real b, Real *r);
int real_factorial(Real a, Real *r);

#ifdef __cplusplus
}
#endif

#endif
