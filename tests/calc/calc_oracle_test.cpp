// The arithmetic against oracles, on entry lines drawn from a generator with
// a fixed start: GMP for exact integers and fractions (every digit of the
// answer), MPFR for approximate operations and functions. An approximate
// answer is checked twice: its 14 kept digits against the true value
// rounded to 14 digits, and the 12 shown digits against those 14 rounded
// again, both half away from zero.
#include <gtest/gtest.h>

#include "calc_fixture.h"

#ifdef GRAPHITE_CALC_ORACLE

#include <gmp.h>
#include <mpfr.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>

using calc_test::Calculator;
using calc_test::Outcome;

namespace {

// Working precision of the oracle: an input of 14 digits up to 10^999 is
// exact in it, so the reduction of large angles loses nothing.
constexpr mpfr_prec_t kBits = 3600;

// Owns one GMP rational. Copying is deleted because two destructors would otherwise clear the same
// memory; Z and F follow the same rule.
struct Q {
    mpq_t v;
    Q() { mpq_init(v); }
    Q(const Q &) = delete;
    ~Q() { mpq_clear(v); }
};

struct Z {
    mpz_t v;
    Z() { mpz_init(v); }
    Z(const Z &) = delete;
    ~Z() { mpz_clear(v); }
};

// The precision is fixed here, not taken from MPFR's default. An integer just under 10^1000 needs
// about 3322 bits, so it fits in kBits whole.
struct F {
    mpfr_t v;
    F() { mpfr_init2(v, kBits); }
    F(const F &) = delete;
    ~F() { mpfr_clear(v); }
};

// GMP writes the sign of a fraction once, in front of the numerator, so only the first character
// needs changing.
std::string glyph_minus(std::string s)
{
    if (!s.empty() && s[0] == '-')
        s = "⁻" + s.substr(1);
    return s;
}

std::string q_text(const mpq_t q)
{
    // Given a null buffer, GMP allocates the string with its own allocator. It must go back
    // through the matching free function, which wants the size including the terminator. A whole
    // number comes out without "/1".
    char *p = mpq_get_str(nullptr, 10, q);
    std::string s = glyph_minus(p);
    void (*freefunc)(void *, size_t);
    mp_get_memory_functions(nullptr, nullptr, &freefunc);
    freefunc(p, std::strlen(p) + 1);
    return s;
}

// A 14-digit decimal: sign, digits as an integer of exactly 14 digits (or
// 0), and the exponent of its leading digit.
struct D14 {
    bool neg = false;
    std::string digits;  // "0" or 14 digits
    int exp = 0;
    bool operator==(const D14 &o) const { return neg == o.neg && digits == o.digits && exp == o.exp; }
};

// Lets a failed assertion print both values in readable form.
std::ostream &operator<<(std::ostream &os, const D14 &d)
{
    return os << (d.neg ? "-" : "") << d.digits << "e" << d.exp;
}

// q rounded to 14 significant digits, half away from zero.
D14 round14(const mpq_t q)
{
    D14 r;
    // Zero has no leading digit, and the search for the exponent below would never end on it.
    if (mpq_sgn(q) == 0) {
        r.digits = "0";
        return r;
    }
    Q a, p, s;
    Z n, big;
    // The sign is set aside and the rest works on the absolute value, which is what makes the
    // rounding go away from zero on both sides.
    mpq_abs(a.v, q);
    r.neg = mpq_sgn(q) < 0;
    // Only a first guess from the digit counts, and mpz_sizeinbase may report one digit too many
    // in base 10. The loop below corrects it.
    int e = (int)mpz_sizeinbase(mpq_numref(a.v), 10) - (int)mpz_sizeinbase(mpq_denref(a.v), 10);
    // GMP raises only to unsigned powers, so a negative k is built as 10^|k| and then inverted.
    auto pow10 = [&](mpq_t out, int k) {
        Z t;
        mpz_ui_pow_ui(t.v, 10, (unsigned long)std::abs(k));
        mpq_set_z(out, t.v);
        if (k < 0)
            mpq_inv(out, out);
    };
    // Ends with 10^e <= |q| < 10^(e+1). For 1/3 the guess is 1 - 1 = 0; 1/3 is below 10^0, so e
    // becomes -1, and 0.1 <= 1/3 < 1 holds.
    for (;;) {
        pow10(p.v, e);
        if (mpq_cmp(a.v, p.v) < 0) {
            e--;
            continue;
        }
        pow10(p.v, e + 1);
        if (mpq_cmp(a.v, p.v) >= 0) {
            e++;
            continue;
        }
        break;
    }
    // Scales the value so that its whole part has exactly 14 digits. For 1/3, with e = -1, the
    // factor is 10^14 and the product is 33333333333333.33...
    pow10(p.v, 13 - e);
    mpq_mul(s.v, a.v, p.v);
    // One half is exact in binary, so nothing is lost on the way into the rational. Adding it and
    // taking the floor rounds half up on the absolute value.
    mpq_set_d(p.v, 0.5);
    mpq_add(s.v, s.v, p.v);
    mpz_fdiv_q(n.v, mpq_numref(s.v), mpq_denref(s.v));
    mpz_ui_pow_ui(big.v, 10, 14);
    // Rounding can carry into a fifteenth digit: 99999999999999.6 becomes 10^14. Dividing by 10
    // drops only a zero, and the exponent takes up the difference.
    if (mpz_cmp(n.v, big.v) >= 0) {
        mpz_tdiv_q_ui(n.v, n.v, 10);
        e++;
    }
    char buf[32];
    gmp_snprintf(buf, sizeof buf, "%Zd", n.v);
    r.digits = buf;
    r.exp = e;
    return r;
}

D14 round14(const mpfr_t x)
{
    Q q;
    // The conversion to a rational is exact, so the only rounding to 14 digits is the one in the
    // rational version. The argument must be finite; the test filters out infinities first.
    mpfr_get_q(q.v, x);
    return round14(q.v);
}

// The 14 digits calc_eval returned.
D14 kept_digits(const std::vector<unsigned char> &b)
{
    D14 r;
    // The value is 11 bytes: the tag 2, a byte with the sign in bit 0, a two-byte exponent with
    // the high byte first, and seven bytes of packed decimal. Anything else gets a text that
    // equals no digits, so the comparison fails with a telling message.
    if (b.size() != 11 || b[0] != 2) {
        r.digits = "not approximate";
        return r;
    }
    r.neg = b[1] & 1;
    int e = b[2] << 8 | b[3];
    // The exponent is a 16-bit two's complement number: 0xFFFE reads as 65534 and becomes -2.
    r.exp = e >= 0x8000 ? e - 0x10000 : e;
    // Two digits to a byte, the high half first: digit 0 is the upper half of b[4] and digit 13
    // the lower half of b[10].
    for (int i = 0; i < 14; i++)
        r.digits += char('0' + ((b[4 + i / 2] >> (i & 1 ? 0 : 4)) & 15));
    // Brings zero to the form round14 gives it. The sign stays as read, so a zero with its sign
    // bit set would not compare equal.
    if (r.digits == std::string(14, '0')) {
        r.digits = "0";
        r.exp = 0;
    }
    return r;
}

// The significant digits (trailing zeros dropped) and leading exponent of
// what the screen shows.
struct Shown {
    bool neg = false;
    std::string digits;
    int exp = 0;
    bool operator==(const Shown &o) const { return neg == o.neg && digits == o.digits && exp == o.exp; }
};

std::ostream &operator<<(std::ostream &os, const Shown &s)
{
    return os << (s.neg ? "-" : "") << s.digits << "e" << s.exp;
}

// Reduces plain and exponent notation to one form, so the comparison does not depend on which of
// them the formatter chose. Sign and exponent are cut off first, and what is left is digits with
// at most one point.
Shown read_shown(std::string t)
{
    Shown s;
    const std::string minus = "⁻", ee = "ᴇ";
    if (t.compare(0, minus.size(), minus) == 0) {
        s.neg = true;
        t = t.substr(minus.size());
    }
    int e10 = 0;
    size_t at = t.find(ee);
    if (at != std::string::npos) {
        std::string ex = t.substr(at + ee.size());
        bool eneg = ex.compare(0, minus.size(), minus) == 0;
        e10 = std::stoi(eneg ? ex.substr(minus.size()) : ex) * (eneg ? -1 : 1);
        t = t.substr(0, at);
    }
    size_t point = t.find('.');
    // Without a point, substr(0, npos) takes the whole text and the fraction is empty.
    std::string whole = t.substr(0, point), frac = point == std::string::npos ? "" : t.substr(point + 1);
    std::string all = whole + frac;
    size_t first = all.find_first_not_of('0');
    if (first == std::string::npos) {
        s.digits = "0";
        return s;
    }
    // The leading digit's place is counted from the point, less the zeros before it. "0.00123" has
    // one whole digit and three leading zeros, giving 1 - 1 - 3 = -3; "123.4ᴇ5" gives 3 - 1 - 0 +
    // 5 = 7.
    s.exp = (int)whole.size() - 1 - (int)first + e10;
    s.digits = all.substr(first);
    // Trailing zeros go because the 12-digit side drops them too; at least one digit is kept.
    while (s.digits.size() > 1 && s.digits.back() == '0')
        s.digits.pop_back();
    return s;
}

// 14 kept digits rounded to the 12 shown, half away from zero.
Shown shown_from(const D14 &d)
{
    Shown s;
    s.neg = d.neg;
    s.exp = d.exp;
    // Zero is expected without a minus sign.
    if (d.digits == "0") {
        s.digits = "0";
        s.neg = false;
        return s;
    }
    Z n;
    mpz_set_str(n.v, d.digits.c_str(), 10);
    // Adding 50 and cutting two digits rounds half away from zero, as the sign is held apart:
    // 12345678901250 becomes 12345678901300, then 123456789013.
    mpz_add_ui(n.v, n.v, 50);
    mpz_tdiv_q_ui(n.v, n.v, 100);
    char buf[32];
    gmp_snprintf(buf, sizeof buf, "%Zd", n.v);
    s.digits = buf;
    // A carry gives 13 digits: 99999999999950 plus 50, divided by 100, is 10^12. The digit cut off
    // is a zero, and the exponent rises by one.
    if (s.digits.size() > 12) {
        s.digits = s.digits.substr(0, 12);
        s.exp++;
    }
    while (s.digits.size() > 1 && s.digits.back() == '0')
        s.digits.pop_back();
    return s;
}

// The engine repeats its sequence for a given start, so a failing line comes back on the next run.
// The distributions are left to the standard library, so another library may draw other lines.
class Draw {
public:
    explicit Draw(uint64_t start) : gen_(start) {}
    // Both ends are included.
    int range(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen_); }
    std::string digits(int n)
    {
        // The first digit is 1 to 9, so the number has exactly n digits and is not zero. Operands
        // built from it can therefore be divisors.
        std::string s(1, char('1' + range(0, 8)));
        for (int i = 1; i < n; i++)
            s += char('0' + range(0, 9));
        return s;
    }
    // A 14-digit decimal with its leading digit at 10^e, as typed and as
    // an exact rational.
    std::string decimal(int e, mpq_t q, bool allow_neg = true)
    {
        std::string m = digits(14);
        // When negatives are not allowed the test stops early and no random number is used up for
        // the sign.
        bool neg = allow_neg && range(0, 1);
        std::string text = std::string(neg ? "⁻" : "") + m.substr(0, 1) + "." + m.substr(1) + "ᴇ" +
                           (e < 0 ? "⁻" : "") + std::to_string(std::abs(e));
        Z n, p;
        mpz_set_str(n.v, m.c_str(), 10);
        if (neg)
            mpz_neg(n.v, n.v);
        // The 14 digits are read as a whole number, so the point moves 13 places: with e = 2 the
        // value is m / 10^11, and from e = 13 upward it is an integer.
        int shift = e - 13;
        mpz_ui_pow_ui(p.v, 10, (unsigned long)std::abs(shift));
        if (shift >= 0) {
            mpz_mul(n.v, n.v, p.v);
            mpq_set_z(q, n.v);
        } else {
            mpq_set_num(q, n.v);
            mpq_set_den(q, p.v);
            // Needed because numerator and denominator were set separately and may share factors
            // of 2 and 5, as when m ends in a zero. GMP's rational arithmetic expects lowest
            // terms.
            mpq_canonicalize(q);
        }
        return text;
    }

private:
    std::mt19937_64 gen_;
};

constexpr uint64_t kStart = 0x5EED0031;

// An exact operand: an integer or a fraction, either sign, of up to the
// given digits; typed in parentheses.
std::string exact_operand(Draw &draw, int max_digits, mpq_t q)
{
    std::string a = draw.digits(draw.range(1, max_digits));
    bool neg = draw.range(0, 1);
    std::string text = a;
    Z n, d;
    mpz_set_str(n.v, a.c_str(), 10);
    mpz_set_ui(d.v, 1);
    // One operand in three is a fraction; the others keep the denominator 1.
    if (draw.range(0, 2) == 0) {
        std::string b = draw.digits(draw.range(1, max_digits));
        mpz_set_str(d.v, b.c_str(), 10);
        text += "/" + b;
    }
    if (neg)
        mpz_neg(n.v, n.v);
    mpq_set_num(q, n.v);
    mpq_set_den(q, d.v);
    mpq_canonicalize(q);
    // The parentheses keep sign and fraction together as one operand: 6/(2/3) is 9, while 6/2/3
    // would be 1.
    return "(" + std::string(neg ? "⁻" : "") + text + ")";
}

// Builds each entry line and its true value side by side, then compares the complete text, so one
// wrong digit in hundreds fails. The first mismatch ends the test and prints the line.
TEST(CalcOracle, ExactAgainstGmp)
{
    Draw draw(kStart);
    Calculator calc(CALC_WORK_SIZE);
    int compared = 0;
    const char ops[] = {'+', '-', '*', '/'};
    for (int i = 0; i < 10000; i++) {
        Q a, b, r;
        int sizes[] = {3, 12, 40, 150, 300};
        int size = sizes[draw.range(0, 4)];
        std::string line;
        int form = draw.range(0, 5);
        if (form <= 3) {
            char op = ops[form];
            // Each call fills the rational that belongs to its own text, so the pair stays right
            // whichever operand is drawn first.
            line = exact_operand(draw, size, a.v) + op + exact_operand(draw, size, b.v);
            switch (op) {
            case '+': mpq_add(r.v, a.v, b.v); break;
            case '-': mpq_sub(r.v, a.v, b.v); break;
            case '*': mpq_mul(r.v, a.v, b.v); break;
            default: mpq_div(r.v, a.v, b.v); break;
            }
        } else if (form == 4) {
            // powers, up to about 900 digits
            std::string base = exact_operand(draw, 12, a.v);
            int digits = (int)mpz_sizeinbase(mpq_numref(a.v), 10) + (int)mpz_sizeinbase(mpq_denref(a.v), 10);
            // Bounds the digits of numerator and denominator together to about 900. Twelve digits
            // over twelve make 24, so k lies within 37 either way; one digit over 1 allows 450.
            int k = draw.range(-900 / digits, 900 / digits);
            line = base + "^" + (k < 0 ? "⁻" : "") + std::to_string(std::abs(k));
            Z num, den;
            mpz_pow_ui(num.v, mpq_numref(a.v), (unsigned long)std::abs(k));
            mpz_pow_ui(den.v, mpq_denref(a.v), (unsigned long)std::abs(k));
            if (mpq_sgn(a.v) == 0 && k <= 0)
                continue;
            // A negative power swaps the two parts. For (-2/3)^-3 that gives 27/-8, which
            // canonicalizing turns into -27/8, the form in which GMP prints the sign first.
            mpq_set_num(r.v, k < 0 ? den.v : num.v);
            mpq_set_den(r.v, k < 0 ? num.v : den.v);
            mpq_canonicalize(r.v);
        } else {
            // a fraction with a large common factor to cancel
            std::string x = draw.digits(draw.range(1, size)), y = draw.digits(draw.range(1, size)),
                        g = draw.digits(draw.range(1, size));
            // The true value is just x/y: g cancels, so the oracle leaves it out while the
            // calculator has to find and remove it.
            line = "(" + x + "*" + g + ")/(" + y + "*" + g + ")";
            Z n, d;
            mpz_set_str(n.v, x.c_str(), 10);
            mpz_set_str(d.v, y.c_str(), 10);
            mpq_set_num(r.v, n.v);
            mpq_set_den(r.v, d.v);
            mpq_canonicalize(r.v);
        }
        Outcome out = calc.eval(line);
        ASSERT_EQ(out.error, CALC_OK) << line;
        ASSERT_EQ(out.text, q_text(r.v)) << line;
        compared++;
    }
    // the sizes the issue names
    struct Named {
        // Each function must leave its rational in lowest terms, because the comparison is on the
        // printed text.
        const char *line;
        std::function<void(mpq_t)> value;
    } named[] = {
        {"2^1000", [](mpq_t q) { Z z; mpz_ui_pow_ui(z.v, 2, 1000); mpq_set_z(q, z.v); }},
        {"100!", [](mpq_t q) { Z z; mpz_fac_ui(z.v, 100); mpq_set_z(q, z.v); }},
        {"449!", [](mpq_t q) { Z z; mpz_fac_ui(z.v, 449); mpq_set_z(q, z.v); }},
        {"3^500/2^700", [](mpq_t q) { Z n, d; mpz_ui_pow_ui(n.v, 3, 500); mpz_ui_pow_ui(d.v, 2, 700);
                                       // Powers of 3 and 2 share no factor, so this is already in
                                       // lowest terms.
                                       mpq_set_num(q, n.v); mpq_set_den(q, d.v); }},
        {"(10^999-1)/9", [](mpq_t q) { Z z; mpz_ui_pow_ui(z.v, 10, 999); mpz_sub_ui(z.v, z.v, 1);
                                        // 10^999 - 1 is 999 nines and divides by 9 without
                                        // remainder, as mpz_divexact_ui requires; the answer is
                                        // 999 ones.
                                        mpz_divexact_ui(z.v, z.v, 9); mpq_set_z(q, z.v); }},
        {"(2^1000+1)/(2^500+1)", [](mpq_t q) { Z n, d; mpz_ui_pow_ui(n.v, 2, 1000); mpz_add_ui(n.v, n.v, 1);
                                                mpz_ui_pow_ui(d.v, 2, 500); mpz_add_ui(d.v, d.v, 1);
                                                mpq_set_num(q, n.v); mpq_set_den(q, d.v); mpq_canonicalize(q); }},
        {"√(7^400)", [](mpq_t q) { Z z; mpz_ui_pow_ui(z.v, 7, 200); mpq_set_z(q, z.v); }},
        // the largest sizes at once, in the scratch memory the header names
        {"(10^499-7)/(10^498+3)+(10^499-11)/(10^498+9)", [](mpq_t q) {
             // Both fractions are reduced before mpq_add, which expects that of its inputs. Over a
             // common denominator the sum reaches nearly 1000 digits above and below the line.
             Z a, b, c, d;
             mpz_ui_pow_ui(a.v, 10, 499); mpz_sub_ui(a.v, a.v, 7);
             mpz_ui_pow_ui(b.v, 10, 498); mpz_add_ui(b.v, b.v, 3);
             mpz_ui_pow_ui(c.v, 10, 499); mpz_sub_ui(c.v, c.v, 11);
             mpz_ui_pow_ui(d.v, 10, 498); mpz_add_ui(d.v, d.v, 9);
             Q x, y;
             mpq_set_num(x.v, a.v); mpq_set_den(x.v, b.v); mpq_canonicalize(x.v);
             mpq_set_num(y.v, c.v); mpq_set_den(y.v, d.v); mpq_canonicalize(y.v);
             mpq_add(q, x.v, y.v); }},
        {"(3^600+1)^1/(7^354+2)*(5^400-1)/(11^288)", [](mpq_t q) {
             // The line is read from left to right as a/b*c/d, so the true value is ac/(bd), about
             // 566 digits over 600.
             Z a, b, c, d;
             mpz_ui_pow_ui(a.v, 3, 600); mpz_add_ui(a.v, a.v, 1);
             mpz_ui_pow_ui(b.v, 7, 354); mpz_add_ui(b.v, b.v, 2);
             mpz_ui_pow_ui(c.v, 5, 400); mpz_sub_ui(c.v, c.v, 1);
             mpz_ui_pow_ui(d.v, 11, 288);
             mpz_mul(a.v, a.v, c.v); mpz_mul(b.v, b.v, d.v);
             mpq_set_num(q, a.v); mpq_set_den(q, b.v); mpq_canonicalize(q); }},
    };
    for (const Named &n : named) {
        Q r;
        n.value(r.v);
        Outcome out = calc.eval(n.line);
        ASSERT_EQ(out.error, CALC_OK) << n.line;
        // A wrong value here lets the remaining named cases run, while an error code above stops
        // the test.
        EXPECT_EQ(out.text, q_text(r.v)) << n.line;
        compared++;
    }
    std::printf("exact answers compared with GMP: %d\n", compared);
}

// An approximate case: the entry line and the true value.
struct Approx {
    // The oracle writes its value into one of two outputs, and exact tells the test which one to
    // read.
    std::string line;
    bool exact = false;  // the true value is the rational, not the float
};

using Maker = std::function<Approx(Draw &, mpfr_t, mpq_t)>;

// Draws one argument and takes the true value from the same rational that the text stands for. The
// exponent limits are the caller's means of keeping the argument in the function's domain.
Approx unary_fn(Draw &draw, mpfr_t out, const char *name, int elo, int ehi, bool allow_neg,
                int (*fn)(mpfr_t, const mpfr_t, mpfr_rnd_t))
{
    Q q;
    F x;
    std::string arg = draw.decimal(draw.range(elo, ehi), q.v, allow_neg);
    // A decimal fraction such as 0.1 has no finite binary form, so this may round, but at 3600
    // bits the error lies far below the fourteenth digit.
    mpfr_set_q(x.v, q.v, MPFR_RNDN);
    fn(out, x.v, MPFR_RNDN);
    return {std::string(name) + "(" + arg + ")"};
}

Approx degree_fn(Draw &draw, mpfr_t out, const char *name, int elo, int ehi,
                 int (*fn)(mpfr_t, const mpfr_t, unsigned long, mpfr_rnd_t))
{
    Q q;
    F x;
    std::string arg = draw.decimal(draw.range(elo, ehi), q.v);
    mpfr_set_q(x.v, q.v, MPFR_RNDN);
    // MPFR's functions ending in u take the number of units in a full turn; 360 makes them work in
    // degrees, for arguments and for inverse results alike.
    fn(out, x.v, 360, MPFR_RNDN);
    return {std::string(name) + "(" + arg + ")"};
}

Approx binary_op(Draw &draw, mpq_t r, char op)
{
    Q a, b;
    // For sums and differences the exponents stay within 16 of each other, so the operands mostly
    // overlap, cancel, or meet near the last kept digit. Further apart, the smaller would simply
    // vanish. Products and quotients have no such need and draw both freely.
    int ea = draw.range(-40, 40), eb = op == '+' || op == '-' ? ea - draw.range(-16, 16) : draw.range(-40, 40);
    std::string x = draw.decimal(ea, a.v), y = draw.decimal(eb, b.v);
    switch (op) {
    case '+': mpq_add(r, a.v, b.v); break;
    case '-': mpq_sub(r, a.v, b.v); break;
    case '*': mpq_mul(r, a.v, b.v); break;
    default: mpq_div(r, a.v, b.v); break;
    }
    // Four-function results are rational, so the true value has no rounding of its own and ties
    // are judged exactly.
    return {"(" + x + ")" + op + "(" + y + ")", true};
}

TEST(CalcOracle, ApproximateAgainstMpfr)
{
    // Another start than the exact test, so the two do not draw the same sequence.
    Draw draw(kStart + 1);
    Calculator rad(CALC_WORK_SIZE), deg(CALC_WORK_SIZE);
    deg.degrees = true;
    // One row per operation: its name for messages, the angle mode it needs, and the maker of its
    // cases.
    struct Kind {
        const char *name;
        bool degrees;
        Maker make;
    };
    auto pow_case = [](Draw &d, mpfr_t out, mpq_t) {
        Q a, b;
        F x, y;
        // The base is below 10^6 and not under 10^-5, and the exponent is below 100 in size, so
        // the power stays inside 10^+-600. The base is positive because a negative one has no real
        // value at a fractional power.
        int ea = d.range(-5, 5);
        std::string base = d.decimal(ea, a.v, false);
        // exponents that keep x^y inside 10^+-900
        int ey = d.range(-3, 1);
        std::string ex = d.decimal(ey, b.v);
        mpfr_set_q(x.v, a.v, MPFR_RNDN);
        mpfr_set_q(y.v, b.v, MPFR_RNDN);
        mpfr_pow(out, x.v, y.v, MPFR_RNDN);
        return Approx{"(" + base + ")^(" + ex + ")"};
    };
    auto ipow_case = [](Draw &d, mpfr_t out, mpq_t) {
        Q a;
        F x;
        int ea = d.range(-3, 3);
        std::string base = d.decimal(ea, a.v);
        // The base's logarithm is at most |ea| + 1 in size, so the power stays within 10^+-900: ea
        // = -3 allows k up to 225 either way. A whole exponent permits a negative base.
        int k = d.range(-900 / (std::abs(ea) + 1), 900 / (std::abs(ea) + 1));
        mpfr_set_q(x.v, a.v, MPFR_RNDN);
        mpfr_pow_si(out, x.v, k, MPFR_RNDN);
        return Approx{"(" + base + ")^" + (k < 0 ? "⁻" : "") + std::to_string(std::abs(k))};
    };
    auto exp_case = [](Draw &d, mpfr_t out, mpq_t) {
        Q a;
        F x;
        // Arguments stay below 1000 in size, and e^1000 is about 10^434, within range.
        std::string arg = d.decimal(d.range(-20, 2), a.v);
        mpfr_set_q(x.v, a.v, MPFR_RNDN);
        mpfr_exp(out, x.v, MPFR_RNDN);
        return Approx{"ℯ^(" + arg + ")"};
    };
    auto sqrt_case = [](Draw &d, mpfr_t out, mpq_t) {
        Q a;
        F x;
        std::string arg = d.decimal(d.range(-300, 300), a.v, false);
        mpfr_set_q(x.v, a.v, MPFR_RNDN);
        mpfr_sqrt(out, x.v, MPFR_RNDN);
        return Approx{"√(" + arg + ")"};
    };
    // The exponent limits keep arguments in the domain: asin and acos stop at 10^-1, so the
    // argument is below 1 in size, and sqrt, ln and log draw positive numbers only. The "large"
    // rows test angle reduction up to 10^999.
    const Kind kinds[] = {
        {"+", false, [](Draw &d, mpfr_t, mpq_t q) { return binary_op(d, q, '+'); }},
        {"-", false, [](Draw &d, mpfr_t, mpq_t q) { return binary_op(d, q, '-'); }},
        {"*", false, [](Draw &d, mpfr_t, mpq_t q) { return binary_op(d, q, '*'); }},
        {"/", false, [](Draw &d, mpfr_t, mpq_t q) { return binary_op(d, q, '/'); }},
        {"sqrt", false, sqrt_case},
        {"sin", false, [](Draw &d, mpfr_t o, mpq_t) { return unary_fn(d, o, "sin", -12, 20, true, mpfr_sin); }},
        {"cos", false, [](Draw &d, mpfr_t o, mpq_t) { return unary_fn(d, o, "cos", -12, 20, true, mpfr_cos); }},
        {"tan", false, [](Draw &d, mpfr_t o, mpq_t) { return unary_fn(d, o, "tan", -12, 20, true, mpfr_tan); }},
        {"sin large", false, [](Draw &d, mpfr_t o, mpq_t) { return unary_fn(d, o, "sin", 20, 999, true, mpfr_sin); }},
        {"cos large", false, [](Draw &d, mpfr_t o, mpq_t) { return unary_fn(d, o, "cos", 20, 999, true, mpfr_cos); }},
        {"asin", false, [](Draw &d, mpfr_t o, mpq_t) { return unary_fn(d, o, "asin", -15, -1, true, mpfr_asin); }},
        {"acos", false, [](Draw &d, mpfr_t o, mpq_t) { return unary_fn(d, o, "acos", -15, -1, true, mpfr_acos); }},
        {"atan", false, [](Draw &d, mpfr_t o, mpq_t) { return unary_fn(d, o, "atan", -30, 30, true, mpfr_atan); }},
        {"ln", false, [](Draw &d, mpfr_t o, mpq_t) { return unary_fn(d, o, "ln", -300, 300, false, mpfr_log); }},
        {"log", false, [](Draw &d, mpfr_t o, mpq_t) { return unary_fn(d, o, "log", -300, 300, false, mpfr_log10); }},
        {"e^", false, exp_case},
        {"^", false, pow_case},
        {"^ whole", false, ipow_case},
        {"sin deg", true, [](Draw &d, mpfr_t o, mpq_t) { return degree_fn(d, o, "sin", -5, 12, mpfr_sinu); }},
        {"cos deg", true, [](Draw &d, mpfr_t o, mpq_t) { return degree_fn(d, o, "cos", -5, 12, mpfr_cosu); }},
        {"tan deg", true, [](Draw &d, mpfr_t o, mpq_t) { return degree_fn(d, o, "tan", -5, 12, mpfr_tanu); }},
        {"asin deg", true, [](Draw &d, mpfr_t o, mpq_t) { return degree_fn(d, o, "asin", -15, -1, mpfr_asinu); }},
        {"acos deg", true, [](Draw &d, mpfr_t o, mpq_t) { return degree_fn(d, o, "acos", -15, -1, mpfr_acosu); }},
        {"atan deg", true, [](Draw &d, mpfr_t o, mpq_t) { return degree_fn(d, o, "atan", -10, 10, mpfr_atanu); }},
    };
    int compared = 0, poles = 0, per_kind = 1500;
    for (const Kind &k : kinds) {
        Calculator &calc = k.degrees ? deg : rad;
        for (int i = 0; i < per_kind; i++) {
            F truth;
            Q exact;
            Approx c = k.make(draw, truth.v, exact.v);
            Outcome out = calc.eval(c.line);
            // At 10^12 a 14-digit angle moves in steps of 0.1, so a draw can land exactly on a
            // pole, about once in 1800 there. MPFR then returns infinity and the calculator must
            // report a domain error. Rational results are excluded first, as their makers leave
            // truth unset.
            if (!c.exact && mpfr_inf_p(truth.v)) {
                // tan at an odd multiple of 90 degrees
                ASSERT_EQ(out.error, CALC_ERR_DOMAIN) << k.name << ": " << c.line;
                poles++;
                continue;
            }
            ASSERT_EQ(out.error, CALC_OK) << k.name << ": " << c.line;
            D14 want = c.exact ? round14(exact.v) : round14(truth.v);
            // The stored digits are checked before the text, so a failure on the next line points
            // at the formatting and not at the arithmetic.
            ASSERT_EQ(kept_digits(out.value), want) << k.name << ": " << c.line;
            ASSERT_EQ(read_shown(out.text), shown_from(want)) << c.line << " shows " << out.text;
            compared++;
        }
    }
    std::printf("approximate answers compared with MPFR: %d (%zu kinds), and %d poles of tan found undefined\n",
                compared, std::size(kinds), poles);
}

}  // namespace

#else

// Without the libraries the suite still reports a skipped test, so the missing comparison is
// visible in the results.
TEST(CalcOracle, NeedsGmpAndMpfr)
{
    GTEST_SKIP() << "GMP and MPFR (libgmp-dev, libmpfr-dev) are not installed: the oracle comparison is skipped";
}

#endif
