// The arithmetic's answers for entry lines, as the home screen shows them:
// exact integers and fractions, approximate numbers rounded to 12 digits,
// the angle modes, variables, and the errors with where they are.
#include <gtest/gtest.h>

#include "calc_fixture.h"

using calc_test::Calculator;
using calc_test::Outcome;

namespace {

// Entry lines and answers are compared as whole strings, so a single dot matters: "1" is an exact
// result and "1." an approximate one. The high minus "⁻" is a different character from the
// operator "-", and negative answers are shown with the high one.
struct Case {
    const char *line;
    const char *shows;
};

// Runs the whole table on one calculator, in order, so a variable stored by one line and the last
// answer are there for the next. The checks are EXPECTs, so a failing line doesn't hide the
// results of those after it.
void expect_cases(Calculator &calc, const Case *cases, size_t n)
{
    for (size_t i = 0; i < n; i++) {
        Outcome out = calc.eval(cases[i].line);
        EXPECT_EQ(out.error, CALC_OK) << cases[i].line << " at " << out.error_pos;
        EXPECT_EQ(out.text, cases[i].shows) << cases[i].line;
    }
}

TEST(CalcExact, IntegersFractionsAndTheirOperators)
{
    // The table also pins how tightly operators bind. Factorial goes before power (2^3! is 2^6 =
    // 64), powers group from the right (2^3^2 is 2^9 = 512), and a leading minus comes last (⁻2^2
    // is ⁻4). Large fractions must still be reduced: (10^30-1)/(10^15+1) divides evenly to
    // 10^15-1, while 10^30+1 leaves a remainder of 2 and stays a fraction.
    static const Case cases[] = {
        {"1+2", "3"},
        {"1/3+1/6", "1/2"},
        {"7-10", "⁻3"},
        {"6/4", "3/2"},
        {"⁻6/4", "⁻3/2"},
        {"2/⁻4", "⁻1/2"},
        {"1-1", "0"},
        {"0*⁻5", "0"},
        {"2^100", "1267650600228229401496703205376"},
        {"30!", "265252859812191058636308480000000"},
        {"0!", "1"},
        {"3!^2", "36"},
        {"2^3!", "64"},
        {"⁻2^2", "⁻4"},
        {"-2^2", "⁻4"},
        {"2^3^2", "512"},
        {"2^⁻2", "1/4"},
        {"(⁻2)^3", "⁻8"},
        {"(⁻1)^1001", "⁻1"},
        {"(2/3)^⁻2", "9/4"},
        {"(4/9)^(⁻3/2)", "27/8"},
        {"4^(1/2)", "2"},
        {"√(16)", "4"},
        {"√(9/4)", "3/2"},
        {"√(0)", "0"},
        {"2*3^2", "18"},
        {"12/4/3", "1"},
        {"1-2-3", "⁻4"},
        {"3(4+5)", "27"},
        {"(1+2)(3+4)", "21"},
        {"2(3)(4)", "24"},
        {"2√(9)", "6"},
        {"(2+3", "5"},
        {"((1)+2)*3", "9"},
        {"abs(⁻7/2)", "7/2"},
        {"log(1000)", "3"},
        {"log(1/100)", "⁻2"},
        {"ln(1)", "0"},
        {"ℯ^(0)", "1"},
        {"sin(0)", "0"},
        {"cos(0)", "1"},
        {"tan(0)", "0"},
        {"asin(0)", "0"},
        {"acos(1)", "0"},
        {"atan(0)", "0"},
        {"12345678901234567890*98765432109876543210", "1219326311370217952237463801111263526900"},
        {"(2^64-1)/(2^32-1)", "4294967297"},
        {"10^20/10^18", "100"},
        {"(10^30-1)/(10^15+1)", "999999999999999"},
        {"(10^30+1)/(10^15+1)", "1000000000000000000000000000001/1000000000000001"},
        {" 1 + 2 ", "3"},
    };
    Calculator calc;
    expect_cases(calc, cases, std::size(cases));
}

TEST(CalcApprox, RoundingAndNotation)
{
    // Rounding to 12 digits comes before the choice of notation: 0.00099999999999995 rounds up to
    // 0.001 and is shown plainly, though 0.0001 takes an exponent, and 999999999999.5 becomes
    // 1.ᴇ12. A half rounds up, so 1.2345678901250 ends in 13. Too small a result becomes "0."
    // instead of an error. 1/2π is (1/2)·π, as an implied product binds no tighter than a
    // division.
    static const Case cases[] = {
        {"1/3.", "0.333333333333"},
        {"2/3.", "0.666666666667"},
        {"1/3.*3", "1."},
        {"0.1+0.2", "0.3"},
        {"1.", "1."},
        {"5.", "5."},
        {".5", "0.5"},
        {"0.", "0."},
        {"⁻2.5", "⁻2.5"},
        {"100.", "100."},
        {"2.5ᴇ3", "2500."},
        {"1ᴇ3+1", "1001."},
        {"1ᴇ12", "1.ᴇ12"},
        {"123456789012.", "123456789012."},
        {"1234567890123.", "1.23456789012ᴇ12"},
        {"999999999999.5", "1.ᴇ12"},
        {"0.001", "0.001"},
        {"0.0001", "1.ᴇ⁻4"},
        {"0.00012345", "1.2345ᴇ⁻4"},
        {"0.00099999999999995", "0.001"},
        {"1.5ᴇ⁻7", "1.5ᴇ⁻7"},
        {"⁻1.5ᴇ⁻7", "⁻1.5ᴇ⁻7"},
        {"1.23456789012345", "1.23456789012"},
        {"1.2345678901250", "1.23456789013"},
        {"3.0000000000005", "3."},
        {"1ᴇ999", "1.ᴇ999"},
        {"1ᴇ⁻999", "1.ᴇ⁻999"},
        {"1ᴇ⁻999/10", "0."},
        {"0.000000000000000000000000000000000000001234", "1.234ᴇ⁻39"},
        {"2π", "6.28318530718"},
        {"1/2π", "1.57079632679"},
        {"π", "3.14159265359"},
        {"ℯ", "2.71828182846"},
        {"ℯ^(1)", "2.71828182846"},
        {"√(2)", "1.41421356237"},
        {"√(8)", "2.82842712475"},
        {"2^0.5", "1.41421356237"},
        {"(⁻8)^(1/3)", "⁻2."},
        {"8^(2/3)", "4."},
        {"ln(2)", "0.69314718056"},
        {"log(2)", "0.301029995664"},
        {"sin(1)", "0.841470984808"},
        {"cos(1)", "0.540302305868"},
        {"tan(1)", "1.55740772465"},
        {"asin(1)", "1.57079632679"},
        {"acos(⁻1)", "3.14159265359"},
        {"atan(1)*4", "3.14159265359"},
        {"sin(30°)", "0.5"},
        {"3^0.5*3^0.5", "3."},
        {"2^1000.", "1.07150860719ᴇ301"},
        {"100!*1.", "9.33262154439ᴇ157"},
        {"(1/3+0*1.)", "0.333333333333"},
        // an exact answer past 1000 digits goes on approximately
        {"(10^999-7)/(10^998+3)+(10^999-11)/(10^998+9)", "20."},
    };
    Calculator calc;
    expect_cases(calc, cases, std::size(cases));
}

TEST(CalcApprox, ApproximateEnterTurnsEveryNumberApproximate)
{
    static const Case cases[] = {
        {"1/3", "0.333333333333"},
        {"2^100", "1.26765060023ᴇ30"},
        {"30!", "2.65252859812ᴇ32"},
        {"6/3", "2."},
        {"√(16)", "4."},
        {"log(1000)", "3."},
    };
    Calculator calc;
    // With this set, entries written without a decimal point give approximate answers too, so 6/3
    // shows "2." and not "2".
    calc.approx = true;
    expect_cases(calc, cases, std::size(cases));
}

TEST(CalcAngles, DegreesGiveExactValuesWhereThereAreThem)
{
    // Whole turns have to be taken off exactly, even from huge angles: 390 becomes 30, and 10^100
    // leaves 280 after division by 360, whose sine is ⁻0.9848. Exact input gives an exact answer
    // only where the value is rational, so sin(45) comes out approximate, and a decimal point in
    // the input makes even sin(30.) approximate.
    static const Case cases[] = {
        {"sin(30)", "1/2"},
        {"cos(60)", "1/2"},
        {"tan(45)", "1"},
        {"sin(90)", "1"},
        {"cos(180)", "⁻1"},
        {"tan(135)", "⁻1"},
        {"sin(⁻30)", "⁻1/2"},
        {"sin(390)", "1/2"},
        {"cos(⁻240)", "⁻1/2"},
        {"sin(30.)", "0.5"},
        {"cos(90.)", "0."},
        {"sin(180.)", "0."},
        {"sin(45)", "0.707106781187"},
        {"sin(60)", "0.866025403784"},
        {"sin(10^100)", "⁻0.984807753012"},
        {"sin(1ᴇ100)", "⁻0.984807753012"},
        {"asin(1/2)", "30"},
        {"acos(⁻1/2)", "120"},
        {"acos(0)", "90"},
        {"atan(1)", "45"},
        {"atan(⁻1)", "⁻45"},
        {"asin(0.5)", "30."},
        {"acos(0.3)", "72.5423968763"},
        {"30°", "30"},
    };
    Calculator calc;
    calc.degrees = true;
    expect_cases(calc, cases, std::size(cases));
}

// pos counts characters from 0, not UTF-8 bytes: in "(⁻8)^(1/2)" the power sign is at 4, with "⁻"
// counted once.
struct ErrorCase {
    const char *line;
    int error;
    unsigned pos;
};

TEST(CalcErrors, KindAndPlace)
{
    // Arithmetic errors point at the operator or function that failed: in 2+1/(2-2) that is the
    // "/" at 3. Syntax errors point at where reading stopped, which may be just past the end, as
    // in "2+" at 2. A syntax error wins over an arithmetic one earlier in the line, so "1/0+)"
    // reports the ")" at 4.
    static const ErrorCase cases[] = {
        {"1/0", CALC_ERR_DIVIDE_BY_ZERO, 1},
        {"2+1/(2-2)", CALC_ERR_DIVIDE_BY_ZERO, 3},
        {"1/0.", CALC_ERR_DIVIDE_BY_ZERO, 1},
        {"ln(⁻1)", CALC_ERR_DOMAIN, 0},
        {"1+ln(0)", CALC_ERR_DOMAIN, 2},
        {"log(⁻2.5)", CALC_ERR_DOMAIN, 0},
        {"asin(2)", CALC_ERR_DOMAIN, 0},
        {"acos(⁻1.0000000000001)", CALC_ERR_DOMAIN, 0},
        {"0^⁻1", CALC_ERR_DOMAIN, 1},
        {"0^0", CALC_ERR_DOMAIN, 1},
        {"0.^⁻2", CALC_ERR_DOMAIN, 2},
        {"√(⁻4)", CALC_ERR_DOMAIN, 0},
        {"(⁻8)^(1/2)", CALC_ERR_DOMAIN, 4},
        {"(⁻2)^0.5", CALC_ERR_DOMAIN, 4},
        {"(1/2)!", CALC_ERR_DOMAIN, 5},
        {"(⁻3)!", CALC_ERR_DOMAIN, 4},
        {"2.5!", CALC_ERR_DOMAIN, 3},
        {"450!", CALC_ERR_OVERFLOW, 3},
        {"100000!", CALC_ERR_OVERFLOW, 6},
        {"10^1000", CALC_ERR_OVERFLOW, 2},
        {"2^4000", CALC_ERR_OVERFLOW, 1},
        {"9.9ᴇ999*10", CALC_ERR_OVERFLOW, 7},
        {"1ᴇ1000", CALC_ERR_OVERFLOW, 0},
        {"ℯ^(2303)", CALC_ERR_OVERFLOW, 1},
        {"1.0001^(10^9)", CALC_ERR_OVERFLOW, 6},
        {"", CALC_ERR_SYNTAX, 0},
        {"+", CALC_ERR_SYNTAX, 0},
        {"2+", CALC_ERR_SYNTAX, 2},
        {"2+*3", CALC_ERR_SYNTAX, 2},
        {"2)", CALC_ERR_SYNTAX, 1},
        {"()", CALC_ERR_SYNTAX, 1},
        {"2^", CALC_ERR_SYNTAX, 2},
        {".", CALC_ERR_SYNTAX, 0},
        {"1.2.3", CALC_ERR_SYNTAX, 3},
        {"1ᴇ", CALC_ERR_SYNTAX, 2},
        {"sin 3", CALC_ERR_SYNTAX, 4},
        {"√4", CALC_ERR_SYNTAX, 1},
        {"abcdefghi", CALC_ERR_SYNTAX, 0},
        {"5→", CALC_ERR_SYNTAX, 2},
        {"5→sin", CALC_ERR_SYNTAX, 2},
        {"5→ans", CALC_ERR_SYNTAX, 2},
        {"2→x+1", CALC_ERR_SYNTAX, 3},
        {"1/0+)", CALC_ERR_SYNTAX, 4},
        {"(((((", CALC_ERR_SYNTAX, 5},
        {"y", CALC_ERR_UNDEFINED, 0},
        {"2+zz", CALC_ERR_UNDEFINED, 2},
    };
    Calculator calc;
    for (const ErrorCase &c : cases) {
        Outcome out = calc.eval(c.line);
        EXPECT_EQ(out.error, c.error) << c.line << " shows " << out.text;
        EXPECT_EQ(out.error_pos, c.pos) << c.line;
    }
    // Switched only after the table, whose lines run in radians. Tangent has no value at these
    // angles, and an approximate angle must be refused as well as an exact one.
    calc.degrees = true;
    EXPECT_EQ(calc.eval("tan(90)").error, CALC_ERR_DOMAIN);
    EXPECT_EQ(calc.eval("tan(⁻270.)").error, CALC_ERR_DOMAIN);
    // Both sides of the nesting limit: 25 open parentheses run out of memory, 24 still work, the
    // missing closing ones being supplied at the end of the line.
    EXPECT_EQ(calc.eval(std::string(25, '(') + "1").error, CALC_ERR_MEMORY);
    EXPECT_EQ(calc.eval(std::string(24, '(') + "1").text, "1");
}

TEST(CalcVariables, StoreRecallAndAns)
{
    Calculator calc;
    Outcome out = calc.eval("5→x");
    EXPECT_EQ(out.text, "5");
    EXPECT_TRUE(out.stored);
    // The order matters: these lines need the 5 stored in x above, and "ans+1" gives 11 because
    // the line before it answered 10. x(2) is a product, not a call, and X names the same variable
    // as x.
    static const Case cases[] = {
        {"x^2", "25"},
        {"2x", "10"},
        {"x(2)", "10"},
        {"ans+1", "11"},
        {"1/3→abcdefgh", "1/3"},
        {"abcdefgh*3", "1"},
        {"0.5→h", "0.5"},
        {"h*2", "1."},
        {"2^200→big", "1606938044258990275541962092341162602522202993782792835301376"},
        {"big/2^199", "2"},
        {"X+1", "6"},
    };
    expect_cases(calc, cases, std::size(cases));
    // Adjacent letters form one name, so this is an unknown variable and not x times x.
    EXPECT_EQ(calc.eval("xx").error, CALC_ERR_UNDEFINED);
    EXPECT_FALSE(calc.eval("x+1").stored);

    // The variable still holds the exact 1/3; the mode in force when it is recalled decides how it
    // comes out.
    calc.approx = true;
    EXPECT_EQ(calc.eval("abcdefgh").text, "0.333333333333");
    calc.approx = false;

    calc.store_full = true;
    EXPECT_EQ(calc.eval("3→y").error, CALC_ERR_MEMORY);
    // A refused store must not leave an entry behind.
    EXPECT_EQ(calc.vars.count("y"), 0u);
}

TEST(CalcLimits, BreakAndMemory)
{
    // One line for each of several lengthy calculations: power, factorial, sine, logarithm and a
    // big fraction. Each must notice the break request and end with its error, not an answer.
    for (const char *line : {"2^1000", "400!", "sin(1)", "ln(3.)", "(3^600+1)/(7^300+2)"}) {
        Calculator calc;
        calc.break_after = 0;
        EXPECT_EQ(calc.eval(line).error, CALC_ERR_BREAK) << line;
    }
    // the scratch memory a finished term used is taken again by the next
    Calculator calc;
    std::string sum = "2^900";
    // Starts at 1 because the string already holds one term; 29 more make thirty, hence the
    // comparison with 30*2^900.
    for (int i = 1; i < 30; i++)
        sum += "+2^900";
    Outcome out = calc.eval(sum);
    ASSERT_EQ(out.error, CALC_OK);
    EXPECT_EQ(out.text, calc.eval("30*2^900").text);

    // Running out of memory must not spoil the calculator: the same one answers a small sum right
    // afterwards.
    Calculator small(600);
    EXPECT_EQ(small.eval("2^1000").error, CALC_ERR_MEMORY);
    EXPECT_EQ(small.eval("1+2").text, "3");
}

TEST(CalcFormat, SizesAndBadValues)
{
    Calculator calc;
    Outcome out = calc.eval("⁻1/3");
    char buf[8];
    // The return value is the full text length, 4, whether or not it fits. Four bytes leave no
    // room for the terminating zero, so the buffer gets an empty string and not a cut-off number;
    // five are just enough.
    EXPECT_EQ(calc_format(out.value.data(), (unsigned)out.value.size(), buf, 4), 4u);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(calc_format(out.value.data(), (unsigned)out.value.size(), buf, 5), 4u);
    EXPECT_EQ(calc_test::shown(buf), "⁻1/3");
    const unsigned char junk[3] = {7, 0, 0};
    // Bytes that form no value give length 0 and also clear the buffer, which still held the
    // previous text.
    EXPECT_EQ(calc_format(junk, 3, buf, sizeof buf), 0u);
    EXPECT_STREQ(buf, "");
    // a variable holding bytes that are no value is as good as undefined
    calc.vars["bad"] = {1, 0, 0, 9};
    EXPECT_EQ(calc.eval("bad").error, CALC_ERR_UNDEFINED);
}

}  // namespace
