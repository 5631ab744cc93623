/* The plotter's reader of function lines (fn.h). It follows calc_eval's
   grammar step for step: sum of terms, terms of signed powers (a product
   may leave out its sign before a letter, a parenthesis, pi, e, the root
   or the negative sign), right-associative powers whose exponent may be
   negated, ! and the degree mark after a primary, parentheses left open
   at the end of the line. */
#include "fn.h"
#include "../calc/calc.h"

/* Turns an expression in x into a postfix list of steps and runs that list on a small stack of
   reals. fn_compile sets up a Reader and descends from sum through term, unary, power and postfix
   to primary; operators are emitted after their operands, so the steps come out in running order.
   The first failure clears the Reader's ok, which stops further steps and makes fn_compile return
   0. Constants and variables become reals while compiling, so fn_eval needs just the FnCode and x.
   fn_value_real converts calc_eval's value bytes, for variables here and for other callers. */
enum {
    /* emit tests S_ADD to S_POW as one range of two-operand steps, so a step with another operand
       count must stay outside it. */
    S_NUMBER, S_X, S_NEG, S_ADD, S_SUB, S_MUL, S_DIV, S_POW, S_FACT, S_DEGREE,
    S_SIN, S_COS, S_TAN, S_ASIN, S_ACOS, S_ATAN, S_LN, S_LOG, S_ABS, S_SQRT, S_EXP
};

/* Function names in the order of their steps from S_SIN. */
static const char *const names[] = {"sin", "cos", "tan", "asin", "acos", "atan", "ln", "log", "abs"};

typedef struct Reader {
    FnCode *code;
    const unsigned char *s;
    unsigned len, pos;
    /* depth is the stack height the emitted steps leave, nesting counts open parentheses and
       signs, and ok stays 0 once cleared. */
    int depth, nesting, ok;
    FnGetVar get_var;
    void *ctx;
} Reader;

/* Moves pos past spaces, so a caller can then step over the character with pos++; the -1 at the
   end matches no byte. */
static int peek(Reader *R) {
    while (R->pos < R->len && R->s[R->pos] == ' ') R->pos++;
    return R->pos < R->len ? R->s[R->pos] : -1;
}

static int is_digit(int c) { return c >= '0' && c <= '9'; }
static int is_letter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

/* Digits and the plain minus are left out: "2-3" must stay a subtraction, and in "x2" the 2 ends
   the term, so fn_compile returns 0. */
static int starts_operand(int c) {
    return is_letter(c) || c == '(' || c == CALC_CH_PI || c == CALC_CH_E || c == CALC_CH_SQRT || c == CALC_CH_NEG;
}

/* A step, and the stack depth it leaves: numbers and x push one, the
   operators of two take one off. */
static void emit(Reader *R, int step, int arg) {
    FnCode *c = R->code;
    if (!R->ok) return;
    if (c->steps >= FN_STEPS) {
        R->ok = 0;
        return;
    }
    c->step[c->steps] = (uint8_t)step;
    c->arg[c->steps] = (uint8_t)arg;
    c->steps++;
    if (step == S_NUMBER || step == S_X) {
        /* fn_eval does not check its stack while running, so a line needing more than FN_STACK
           values is turned down here. */
        if (++R->depth > FN_STACK) R->ok = 0;
    } else if (step >= S_ADD && step <= S_POW) {
        R->depth--;
    }
}

static void emit_number(Reader *R, Real v) {
    FnCode *c = R->code;
    if (c->numbers >= FN_NUMBERS) {
        R->ok = 0;
        return;
    }
    c->number[c->numbers] = v;
    emit(R, S_NUMBER, c->numbers++);
}

static void sum(Reader *R);
static void unary(Reader *R);

/* digits [. digits] [EE [-] digits], as calc reads them */
static void number(Reader *R) {
    const unsigned char *s = R->s;
    unsigned i = R->pos;
    uint32_t digits = 0;
    int kept = 0, scale = 0, any = 0, e10 = 0, eneg = 0;
    /* At most nine significant digits are kept, as 999999999 still fits an int32_t. Leading zeros
       leave kept at 0 and use up none of the nine. */
    for (; i < R->len && is_digit(s[i]); i++, any = 1) {
        if (kept < 9) {
            digits = digits * 10 + (uint32_t)(s[i] - '0');
            if (digits) kept++;
        } else {
            /* A whole digit past the ninth is dropped but still counts as a power of ten; a
               fraction digit past it changes nothing. */
            scale++;
        }
    }
    if (i < R->len && s[i] == '.') {
        for (i++; i < R->len && is_digit(s[i]); i++, any = 1) {
            if (kept < 9) {
                digits = digits * 10 + (uint32_t)(s[i] - '0');
                if (digits) kept++;
                /* "0.05" ends with digits 5 and scale -2, that is 5 times 10^-2. */
                scale--;
            }
        }
    }
    if (!any) {
        R->ok = 0;
        return;
    }
    if (i < R->len && s[i] == CALC_CH_EE) {
        unsigned start;
        i++;
        if (i < R->len && (s[i] == CALC_CH_NEG || s[i] == '-')) {
            eneg = 1;
            i++;
        } else if (i < R->len && s[i] == '+') {
            i++;
        }
        for (start = i; i < R->len && is_digit(s[i]); i++)
            if (e10 < 10000) e10 = e10 * 10 + (s[i] - '0');
        if (i == start) {
            R->ok = 0;
            return;
        }
    }
    /* Refuses "1.2.3" or a second EE instead of reading two numbers side by side. */
    if (i < R->len && (s[i] == '.' || is_digit(s[i]) || s[i] == CALC_CH_EE)) {
        R->ok = 0;
        return;
    }
    R->pos = i;
    emit_number(R, real_scale10(real_from_int((int32_t)digits), scale + (eneg ? -e10 : e10)));
}

static void group(Reader *R) {
    if (++R->nesting > CALC_MAX_NESTING) {
        R->ok = 0;
        return;
    }
    sum(R);
    R->nesting--;
    /* The closing parenthesis may be missing at the end of the line only, so "sin(x" compiles. */
    if (peek(R) == ')') R->pos++;
    else if (peek(R) != -1) R->ok = 0;
}

static int function_of(const char *name, int n) {
    unsigned f;
    int i;
    for (f = 0; f < sizeof names / sizeof names[0]; f++) {
        const char *fn = names[f];
        for (i = 0; i < n && fn[i] == name[i]; i++) {}
        /* Both strings must end together, so "si" does not match "sin". */
        if (i == n && !fn[i]) return (int)f;
    }
    return -1;
}

static void primary(Reader *R) {
    int c = peek(R);
    if (is_digit(c) || c == '.') {
        number(R);
    } else if (c == '(') {
        R->pos++;
        group(R);
    } else if (c == CALC_CH_PI) {
        R->pos++;
        emit_number(R, real_pi);
    } else if (c == CALC_CH_E) {
        R->pos++;
        /* The exponent goes through unary, so e^x^2 emits x, 2, S_POW, S_EXP and means e^(x^2). */
        if (peek(R) == '^') {
            R->pos++;
            unary(R);
            emit(R, S_EXP, 0);
        } else {
            Real e;
            real_exp(real_one, &e);
            emit_number(R, e);
        }
    } else if (c == CALC_CH_SQRT) {
        R->pos++;
        if (peek(R) != '(') {
            R->ok = 0;
            return;
        }
        R->pos++;
        group(R);
        emit(R, S_SQRT, 0);
    } else if (is_letter(c)) {
        char name[9];
        int n = 0, f;
        /* A whole run of letters is one name, so "xy" is the variable xy and not a product. n
           counts on past the 8 letters stored, which lets the test below refuse longer names. */
        while (R->pos < R->len && is_letter(R->s[R->pos])) {
            int ch = R->s[R->pos++];
            if (ch < 'a') ch += 'a' - 'A';
            if (n < 8) name[n] = (char)ch;
            n++;
        }
        if (n > 8) {
            R->ok = 0;
            return;
        }
        name[n] = 0;
        f = function_of(name, n);
        if (f >= 0) {
            if (peek(R) != '(') {
                R->ok = 0;
                return;
            }
            R->pos++;
            group(R);
            emit(R, S_SIN + f, 0);
        } else if (n == 1 && name[0] == 'x') {
            emit(R, S_X, 0);
        } else {
            const unsigned char *bytes;
            unsigned blen;
            /* A name without a usable value still pushes a zero, which keeps the depth right; the
               line compiles and fn_eval returns 0 at every x. */
            Real v = real_zero;
            if (!R->get_var || !R->get_var(R->ctx, name, &bytes, &blen) || !fn_value_real(bytes, blen, &v))
                R->code->undefined = 1;
            emit_number(R, v);
        }
    } else {
        R->ok = 0;
    }
}

static void postfix(Reader *R) {
    primary(R);
    while (R->ok) {
        int c = peek(R);
        if (c == '!') emit(R, S_FACT, 0);
        else if (c == CALC_CH_DEGREE) emit(R, S_DEGREE, 0);
        else break;
        R->pos++;
    }
}

/* Reading the exponent with unary groups powers from the right: 2^3^2 emits 2, 3, 2, S_POW, S_POW
   and gives 2^9 = 512. */
static void power(Reader *R) {
    postfix(R);
    if (R->ok && peek(R) == '^') {
        R->pos++;
        unary(R);
        emit(R, S_POW, 0);
    }
}

/* The sign is emitted after the power it covers, so -x^2 is -(x^2). Each sign recurses, hence its
   share in the nesting limit. */
static void unary(Reader *R) {
    int c = peek(R);
    if (c == CALC_CH_NEG || c == '-') {
        if (++R->nesting > CALC_MAX_NESTING) {
            R->ok = 0;
            return;
        }
        R->pos++;
        unary(R);
        R->nesting--;
        emit(R, S_NEG, 0);
        return;
    }
    power(R);
}

/* A product without its sign ranks with * and /, from left to right: 1/2x emits 1, 2, S_DIV, x,
   S_MUL, which is (1/2)x. */
static void term(Reader *R) {
    unary(R);
    while (R->ok) {
        int c = peek(R), step;
        if (c == '*' || c == '/') {
            R->pos++;
            step = c == '*' ? S_MUL : S_DIV;
        } else if (starts_operand(c)) {
            step = S_MUL;
        } else {
            break;
        }
        unary(R);
        emit(R, step, 0);
    }
}

static void sum(Reader *R) {
    term(R);
    while (R->ok) {
        int c = peek(R);
        if (c != '+' && c != '-') break;
        R->pos++;
        term(R);
        emit(R, c == '+' ? S_ADD : S_SUB, 0);
    }
}

int fn_compile(FnCode *code, const unsigned char *text, unsigned len, int degrees, FnGetVar get_var, void *ctx) {
    Reader R;
    code->steps = code->numbers = 0;
    code->degrees = degrees;
    code->undefined = 0;
    R.code = code;
    R.s = text;
    R.len = len;
    R.pos = 0;
    R.depth = R.nesting = 0;
    R.ok = 1;
    R.get_var = get_var;
    R.ctx = ctx;
    if (peek(&R) == -1) return 0;
    sum(&R);
    /* sum merely stops at a character it cannot use, so leftovers such as a stray ")" are caught
       here. */
    return R.ok && peek(&R) == -1 && R.depth == 1;
}

static const Real degree = {0x8EFA3513u, -6, 0, 0};      /* pi / 180 */
static const Real per_radian = {0xE52EE0D3u, 5, 0, 0};   /* 180 / pi */

/* Runs the steps until one fails. For 2x+1 at x = 3 the stack goes 2; 2 3; 6; 6 1; 7, and the one
   value left is the result. */
int fn_eval(const FnCode *code, Real x, Real *y) {
    Real stack[FN_STACK + 1];
    int sp = 0, i, ok = 1;
    if (code->undefined) return 0;
    for (i = 0; i < code->steps && ok; i++) {
        int s = code->step[i];
        /* Taken before the step runs, so for a two-operand step top[-1] is the left operand and
           also receives the result. */
        Real *top = &stack[sp > 0 ? sp - 1 : 0];  /* the value on top, once there is one */
        switch (s) {
        case S_NUMBER: stack[sp++] = code->number[code->arg[i]]; break;
        case S_X: stack[sp++] = x; break;
        case S_NEG: *top = real_neg(*top); break;
        case S_ADD: top[-1] = real_add(top[-1], *top); sp--; break;
        case S_SUB: top[-1] = real_sub(top[-1], *top); sp--; break;
        /* real_mul hands back only a number, so a product that is too large is found by its
           exponent. */
        case S_MUL: top[-1] = real_mul(top[-1], *top); sp--; ok = top[-1].e <= REAL_EXP_MAX; break;
        case S_DIV: ok = real_div(top[-1], *top, &top[-1]); sp--; break;
        case S_POW: ok = real_pow(top[-1], *top, &top[-1]); sp--; break;
        case S_FACT: ok = real_factorial(*top, top); break;
        /* In degrees mode the mark changes nothing, because the sine converts its argument itself;
           in radians 30 with the mark becomes about 0.5236. */
        case S_DEGREE: if (!code->degrees) *top = real_mul(*top, degree); break;
        case S_SIN: case S_COS: case S_TAN:
            if (code->degrees) *top = real_mul(*top, degree);
            ok = s == S_SIN ? real_sin(*top, top) : s == S_COS ? real_cos(*top, top) : real_tan(*top, top);
            break;
        case S_ASIN: case S_ACOS: case S_ATAN:
            ok = s == S_ASIN ? real_asin(*top, top) : s == S_ACOS ? real_acos(*top, top) : real_atan(*top, top);
            if (ok && code->degrees) *top = real_mul(*top, per_radian);
            break;
        case S_LN: ok = real_ln(*top, top); break;
        case S_LOG: ok = real_log10(*top, top); break;
        case S_ABS: *top = real_abs(*top); break;
        case S_SQRT: ok = real_sqrt(*top, top); break;
        case S_EXP: ok = real_exp(*top, top); break;
        default: ok = 0; break;
        }
    }
    if (!ok || sp != 1) return 0;
    *y = stack[0];
    return 1;
}

static unsigned get16(const unsigned char *p) { return (unsigned)p[0] << 8 | p[1]; }

/* Limbs of base 10000, least significant first, as a real. */
static Real limbs_real(const unsigned char *p, unsigned n) {
    /* Works down from the most significant limb: limbs 2345, 1 give 1 * 10000 + 2345 = 12345. No
       limbs give zero. */
    Real r = real_zero, base = real_from_int(10000);
    while (n--) r = real_add(real_mul(r, base), real_from_int((int32_t)get16(p + 2 * n)));
    return r;
}

/* Exact bytes are a tag, a sign, two limb counts, then the numerator's and denominator's limbs. A
   whole 7 takes 6 + 2 * (1 + 1) = 10 bytes; zero has no numerator limb and takes 8. */
int fn_value_real(const unsigned char *b, unsigned len, Real *r) {
    if (len >= 6 && b[0] == CALC_VALUE_EXACT) {
        unsigned n = get16(b + 2), d = get16(b + 4);
        Real num, den;
        if (len != 6 + 2 * (n + d) || d == 0) return 0;
        num = limbs_real(b + 6, n);
        den = limbs_real(b + 6 + 2 * n, d);
        if (!real_div(num, den, r)) return 0;
        if (b[1]) *r = real_neg(*r);
        return 1;
    }
    if (len == CALC_APPROX_VALUE_BYTES && b[0] == CALC_VALUE_APPROX) {
        int exp10 = (int16_t)get16(b + 2), i;
        /* Fourteen digits do not fit 32 bits, so nine go to high and five to low. The first digit
           stands before the point: 2.5 has high 250000000, scaled by 10^(0 - 8). */
        uint32_t high = 0, low = 0;
        for (i = 0; i < 14; i++) {
            unsigned digit = (b[4 + i / 2] >> (i & 1 ? 0 : 4)) & 0xF;
            if (i < 9) high = high * 10 + digit;
            else low = low * 10 + digit;
        }
        *r = real_add(real_scale10(real_from_int((int32_t)high), exp10 - 8),
                      real_scale10(real_from_int((int32_t)low), exp10 - 13));
        if (b[1]) *r = real_neg(*r);
        return 1;
    }
    return 0;
}
