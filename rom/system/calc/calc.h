/* The calculator's arithmetic: parses an entry line, evaluates it exactly
   (integers of any size, reduced fractions) or approximately (14-digit
   decimal floating point), and formats values for the screen. Plain C for
   a freestanding 68000 build and for the PC, where it is tested against
   an oracle. Nothing here touches the hardware: the system hands in its
   variables, its scratch memory and its break test. */
#ifndef CALC_H
#define CALC_H

#ifdef __cplusplus
extern "C" {
#endif

/* Characters of the entry line and of formatted results beyond ASCII.
   Plain keys insert ASCII: digits, letters, + - * / ^ ( ) , . ! and the
   names of functions followed by '(' ("sin(", "ln(", "asin(", ...). */
enum {
    CALC_CH_NEG = 0x80,    /* the (-) key's negative sign, also in results */
    CALC_CH_PI = 0x81,     /* pi */
    CALC_CH_SQRT = 0x82,   /* square root, typed as CALC_CH_SQRT '(' */
    CALC_CH_STO = 0x83,    /* store arrow: expression CALC_CH_STO name */
    CALC_CH_EE = 0x84,     /* exponent marker of a number: 1.5 EE 3 */
    CALC_CH_E = 0x85,      /* the constant e; the EXP key types CALC_CH_E '^' '(' */
    CALC_CH_DEGREE = 0x86  /* degree mark after a number: 30 DEGREE in radian mode */
};

enum CalcError {
    CALC_OK = 0,
    CALC_ERR_DIVIDE_BY_ZERO,
    CALC_ERR_DOMAIN,
    CALC_ERR_OVERFLOW,
    CALC_ERR_SYNTAX,     /* CalcResult.error_pos says where */
    CALC_ERR_MEMORY,     /* the scratch memory or the variable store is full */
    CALC_ERR_BREAK,      /* should_break answered nonzero */
    CALC_ERR_UNDEFINED   /* a name that holds no value */
};

typedef struct CalcEnv {
    int degrees;  /* angles in degrees, else radians */
    int approx;   /* force an approximate result (the approximate ENTER) */
    /* Variables are kept by the system as the byte strings calc_eval
       produces; names are 1-8 lowercase letters, plus "ans". get_var
       returns 0 and leaves *bytes alone for a name that holds nothing;
       set_var returns 0 when there is no room. */
    int (*get_var)(void *ctx, const char *name, const unsigned char **bytes, unsigned *len);
    int (*set_var)(void *ctx, const char *name, const unsigned char *bytes, unsigned len);
    /* Polled often during long work; nonzero ends it with CALC_ERR_BREAK. */
    int (*should_break)(void *ctx);
    void *ctx;
    /* Scratch memory for one evaluation; nothing in it is kept after. */
    void *work;
    unsigned work_size;
} CalcEnv;

typedef struct CalcResult {
    int error;                   /* a CalcError */
    unsigned error_pos;          /* offset into the input of a syntax error */
    const unsigned char *value;  /* the value as bytes, inside env->work */
    unsigned value_len;
    int stored;                  /* the line ended in a store to a variable */
} CalcResult;

/* What the system provides around the arithmetic. Beyond its own code the
   68000 build calls only __mulsi3, __divsi3, __udivsi3, __modsi3,
   __umodsi3 and memcpy (for copies of its records).

   Scratch memory: CALC_WORK_SIZE bytes is enough for every computation of
   the sizes below; with less, large ones end in CALC_ERR_MEMORY.
   Stack: about 2 KB, plus about 0.55 KB for each of up to CALC_MAX_NESTING
   nested parentheses or signs (deeper is CALC_ERR_MEMORY).

   Sizes: exact integers, numerators and denominators of up to
   CALC_MAX_DIGITS digits (longer ones become approximate, and an integer
   that long is past the approximate range, so it overflows); factorials
   up to CALC_MAX_FACTORIAL!; approximate numbers of 14 digits with
   exponents from -999 to 999 (beyond: overflow, or 0 below). */
#define CALC_WORK_SIZE 24576u
#define CALC_MAX_NESTING 24
#define CALC_MAX_DIGITS 1000
#define CALC_MAX_FACTORIAL 449

/* The value bytes (what calc_eval returns and the variables keep):
   exact:       1, sign (1: negative), n (2 bytes), d (2 bytes), then n
                limbs of the numerator and d of the denominator, each
                limb 0..9999 in 2 bytes, least significant limb first;
                every 2-byte field is big-endian; zero is n = 0, d = 1
                with the limb 1; the fraction is reduced.
   approximate: 2, sign, exponent (2 bytes, big-endian, signed), then 14
                digits in 7 bytes of packed BCD, high digit first: the
                value is d.ddddddddddddd x 10^exponent (all 0 for zero). */
#define CALC_VALUE_EXACT 1
#define CALC_VALUE_APPROX 2
#define CALC_APPROX_VALUE_BYTES 11

/* Evaluates input[0..len). On success the value may be kept with set_var
   (the system stores it as "ans" itself). */
void calc_eval(const CalcEnv *env, const unsigned char *input, unsigned len, CalcResult *res);

/* Writes the value as the screen shows it (digits, CALC_CH_NEG, '/', '.',
   CALC_CH_EE) with a terminating 0; returns its length, or the length it
   needs when out_size is too small. Integers and fractions are written in
   full; approximate numbers with up to 12 significant digits, correctly
   rounded, in scientific notation where plain notation would need more. */
unsigned calc_format(const unsigned char *value, unsigned len, char *out, unsigned out_size);

#ifdef __cplusplus
}
#endif

#endif
