/* Random entry lines through the arithmetic, printing a digest of every
   answer and error: built for the PC and, as the ROM compiles it, for the
   68000 (run under a user-mode emulator), the two must print the same.
   The generator is its own, so both draw the same lines. */
#include <stdio.h>
#include <string.h>

#include "calc.h"

static unsigned long long lcg_state = 0x31C0FFEEu;

/* Unsigned arithmetic wraps the same way on both machines. The shift keeps the upper 31 bits,
   since the low bits of such a generator repeat after short periods. The result is 0 to n - 1, and
   n must not be 0. */
static unsigned draw(unsigned n)
{
    lcg_state = lcg_state * 6364136223846793005ull + 1442695040888963407ull;
    return (unsigned)(lcg_state >> 33) % n;
}

static unsigned char work[CALC_WORK_SIZE];
static unsigned char ans[CALC_MAX_VALUE_BYTES];
/* Zero means no answer has been kept yet, and get_var then treats "ans" as unknown. */
static unsigned ans_len;

static int get_var(void *ctx, const char *name, const unsigned char **bytes, unsigned *len)
{
    (void)ctx;
    if (strcmp(name, "ans") != 0 || ans_len == 0)
        return 0;
    *bytes = ans;
    *len = ans_len;
    return 1;
}

/* Some literals are split after an escape because \x takes in all hex digits that follow:
   "\x84300" would be read as one escape. */
static const char *const operands[] = {"0", "1", "7", "12", "999", "3.5", "0.25", "5.", "ans", "\x81", "\x85",
                                       "2^1000", "1\x84" "300", "1\x84\x80" "300", "100!", "(1/3)", "(2/3.)",
                                       "123456789012345678901234567890", "9.8765432109876\x84" "99"};
/* After one of these the line still needs an operand. */
static const char *const openers[] = {"sin(", "cos(", "tan(", "asin(", "acos(", "atan(", "ln(", "log(",
                                      "abs(", "\x82(", "\x85^(", "(", "\x80", "-"};
/* The empty string puts two operands side by side without an operator. */
static const char *const operators[] = {"+", "-", "*", "/", "^", "!", "\x86", ")", "", "^\x80"};
#define COUNT(t) (sizeof(t) / sizeof((t)[0]))

int main(int argc, char **argv)
{
    unsigned long lines = 20000, i, counts[8] = {0};
    /* Each item is mixed in by exclusive or and then a multiplication, so order counts as well as
       content. */
    unsigned long long digest = 1469598103934665603ull;
    CalcEnv env;
    if (argc > 1)
        sscanf(argv[1], "%lu", &lines);
    memset(&env, 0, sizeof env);
    env.get_var = get_var;
    env.work = work;
    env.work_size = sizeof work;
    for (i = 0; i < lines; i++) {
        char line[256];
        unsigned len = 0, k, pieces = 1 + draw(10);
        /* Set while an operand is due. A line may stop at any point, so unfinished ones occur and
           errors are exercised too. */
        int operand = 1;
        CalcResult res;
        for (k = 0; k < pieces; k++) {
            const char *t;
            if (operand && draw(3) == 0)
                t = openers[draw(COUNT(openers))];
            else if (operand) {
                t = operands[draw(COUNT(operands))];
                operand = 0;
            } else {
                t = operators[draw(COUNT(operators))];
                /* After '!', ')' or \x86 the operand is complete, so another operator follows. */
                operand = !(t[0] == '!' || t[0] == ')' || t[0] == '\x86');
            }
            /* A piece that does not fit is left out whole, though its draws are spent. No
               terminator is added; calc_eval gets the length. */
            if (len + strlen(t) < sizeof line) {
                memcpy(line + len, t, strlen(t));
                len += (unsigned)strlen(t);
            }
        }
        env.degrees = (int)draw(2);
        env.approx = draw(4) == 0;
        calc_eval(&env, (const unsigned char *)line, len, &res);
        counts[res.error & 7]++;
        digest = (digest ^ (unsigned)res.error ^ ((unsigned long long)res.error_pos << 8)) * 1099511628211ull;
        if (res.error == CALC_OK) {
            char text[CALC_MAX_TEXT + 1];
            unsigned j, n = calc_format(res.value, res.value_len, text, sizeof text);
            /* The cast keeps bytes above 127 from being sign-extended on a machine where char is
               signed, which would change the digest. */
            for (j = 0; j < n; j++)
                digest = (digest ^ (unsigned char)text[j]) * 1099511628211ull;
            /* Drawn only after an answer, so if one build fails where the other succeeds, all
               later draws shift too. */
            if (draw(3) == 0 && res.value_len <= sizeof ans) {
                memcpy(ans, res.value, res.value_len);
                ans_len = res.value_len;
            }
        }
    }
    printf("lines %lu answers %lu errors %lu digest %016llx\n", lines, counts[0], lines - counts[0], digest);
    return 0;
}
