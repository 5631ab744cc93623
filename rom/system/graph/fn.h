/* A function of x compiled for the plotter: the entry line's expression
   language (calc/calc.h) read once into a list of steps on a stack of
   reals (real.h), then run for each x. Names other than x take the values
   the variables hold when the function is compiled. A line this reader
   does not take (a store, a construct it lacks) is left to calc_eval. */
#ifndef GRAPH_FN_H
#define GRAPH_FN_H

#include "real.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { FN_STEPS = 120, FN_NUMBERS = 40, FN_STACK = 24 };

typedef int (*FnGetVar)(void *ctx, const char *name, const unsigned char **bytes, unsigned *len);

typedef struct FnCode {
    uint8_t step[FN_STEPS];
    uint8_t arg[FN_STEPS];
    Real number[FN_NUMBERS];
    int steps, numbers;
    int degrees;      /* trigonometric functions in degrees */
    int undefined;    /* a name that holds no value: undefined at every x */
} FnCode;

/* Returns 1 with *code ready, 0 when the line is not one it takes (a
   syntax error among them). */
int fn_compile(FnCode *code, const unsigned char *text, unsigned len, int degrees, FnGetVar get_var, void *ctx);
/* f(x): 1 with *y, 0 where f is undefined or too large. */
int fn_eval(const FnCode *code, Real x, Real *y);
/* A value as calc_eval's bytes give it (exact or approximate): 0 when
   the bytes are no value. */
int fn_value_real(const unsigned char *bytes, unsigned len, Real *r);

#ifdef __cplusplus
}
#endif

#endif
