/* One entry line evaluated by the system ROM's arithmetic on the 68000,
   for m68k-bench: the line is chosen when the image is built
   (-DCALC_BENCH_LINE=n), so the instructions the run reports are those of
   the start-up (a few dozen) and of that one evaluation. The first 16
   bytes of the formatted result, and its error, are left at 0x100. */
#include "calc.h"

static const unsigned char pi[] = {CALC_CH_PI};
static const unsigned char e_exp[] = {CALC_CH_E, '^', '(', '1', '.', '5', ')'};
static const unsigned char sqrt2[] = {CALC_CH_SQRT, '(', '2', ')'};
static const unsigned char sin_large[] = {'s', 'i', 'n', '(', '1', CALC_CH_EE, '3', '0', '0', ')'};
static const unsigned char sin_largest[] = {'s', 'i', 'n', '(', '9', '.', '8', '7', '6', '5', '4', '3', '2', '1',
                                            '0', '9', '8', '7', '6', CALC_CH_EE, '9', '9', '9', ')'};

/* One row per line, each on its own source line: the build counts them
   and times.sh takes their labels from here. */
#define LINE(s) {(const unsigned char *)(s), sizeof(s) - 1, s}
static const struct {
    const unsigned char *text;
    unsigned len;
    const char *label;
} lines[] = {
    LINE("2^1000"),
    LINE("100!"),
    LINE("1/3+1/6"),
    LINE("2^100"),
    LINE("30!"),
    LINE("3(4+5)"),
    {pi, 1, "pi"},
    LINE("sin(1)"),
    LINE("cos(1)"),
    LINE("tan(1)"),
    LINE("asin(0.5)"),
    LINE("atan(2)"),
    LINE("ln(2)"),
    LINE("log(7)"),
    {e_exp, sizeof e_exp, "e^(1.5)"},
    {sqrt2, sizeof sqrt2, "sqrt(2)"},
    LINE("2^0.5"),
    {sin_large, sizeof sin_large, "sin(1E300)"},
    {sin_largest, sizeof sin_largest, "sin(9.8765432109876E999)"},
    LINE("449!"),
    LINE("acos(0.3)"),
    LINE("2^1000/3^500"),
    LINE("(2^300+1)/(3^200+1)"),
    LINE("(10^499-7)/(10^498+3)+(10^499-11)/(10^498+9)"),
    LINE("(3^300+1)/(7^170+2)*(5^200-1)/(11^144)"),
};


/* The arithmetic copies its records with memcpy; the system supplies it. */
void *memcpy(void *dst, const void *src, unsigned long n)
{
    unsigned char *d = dst;
    const unsigned char *s = src;
    while (n--)
        *d++ = *s++;
    return dst;
}

static int no_var(void *ctx, const char *name, const unsigned char **bytes, unsigned *len)
{
    (void)ctx;
    (void)name;
    (void)bytes;
    (void)len;
    return 0;
}

void workload(unsigned char *result)
{
    /* on the stack, so that the start-up does not spend its time clearing
       them as it clears the bss */
    unsigned char work[24576];
    char out[2048];
    CalcEnv env = {0, 0, no_var, 0, 0, 0, work, sizeof work};
    CalcResult res;
    unsigned i;
    calc_eval(&env, lines[CALC_BENCH_LINE].text, lines[CALC_BENCH_LINE].len, &res);
    result[0] = (unsigned char)res.error;
    if (!res.error) {
        calc_format(res.value, res.value_len, out, sizeof out);
        for (i = 0; i < 15 && out[i]; i++)
            result[1 + i] = (unsigned char)out[i];
    }
}
