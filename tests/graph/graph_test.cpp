// The graphs' arithmetic on the PC: the binary reals against the C
// library, function lines read by the plotter against calc_eval's answers
// at the same x, and the picture's arithmetic (columns to x, values to
// rows, joins and breaks at poles, tick marks, short values).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "../calc/calc_fixture.h"

extern "C" {
#include "fn.h"
#include "plot.h"
}

namespace {

double as_double(Real a) { return a.m ? std::ldexp(static_cast<double>(a.m), a.e - 31) * (a.neg ? -1 : 1) : 0.0; }

Real from_double(double d) {
    if (d == 0) return real_zero;
    int e = 0;
    const double f = std::frexp(std::fabs(d), &e);  // [0.5, 1)
    Real r{static_cast<uint32_t>(std::ldexp(f, 32)), static_cast<int16_t>(e - 1), static_cast<uint8_t>(d < 0), 0};
    return r;
}

// A value as close as 32 bits of mantissa allow, relative or (near zero) absolute.
void expect_near_value(double got, double want, double tolerance, const std::string& what) {
    const double scale = std::fabs(want) > 1 ? std::fabs(want) : 1;
    EXPECT_LE(std::fabs(got - want) / scale, tolerance) << what << ": " << got << " for " << want;
}

TEST(GraphReal, ArithmeticAgreesWithDoubles) {
    const double values[] = {1, -1, 0.5, 3.25, -7.125, 1e-7, 12345.678, -0.001, 2.5e12, 1.0 / 3};
    for (double a : values)
        for (double b : values) {
            const std::string what = std::to_string(a) + " " + std::to_string(b);
            expect_near_value(as_double(real_add(from_double(a), from_double(b))), a + b, 3e-9 * (std::fabs(a) + std::fabs(b)) / std::max(1.0, std::fabs(a + b)) + 1e-15, what + " +");
            expect_near_value(as_double(real_mul(from_double(a), from_double(b))), a * b, 2e-9, what + " *");
            Real q;
            ASSERT_TRUE(real_div(from_double(a), from_double(b), &q));
            expect_near_value(as_double(q), a / b, 2e-9, what + " /");
            EXPECT_EQ(real_cmp(from_double(a), from_double(b)), (a > b) - (a < b)) << what;
        }
    Real q;
    EXPECT_FALSE(real_div(real_one, real_zero, &q)) << "division by zero";
    EXPECT_TRUE(real_is_zero(real_sub(from_double(2.5), from_double(2.5))));
    struct Round {
        double v;
        int32_t n;
    } rounds[] = {{0.49, 0}, {0.5, 1}, {-0.5, -1}, {2.5, 3}, {-2.4, -2}, {1e9, 1000000000}, {118.6, 119}};
    for (const Round& r : rounds) {
        int32_t n = 99;
        EXPECT_TRUE(real_to_int(from_double(r.v), &n));
        EXPECT_EQ(n, r.n) << r.v;
    }
    int32_t n;
    EXPECT_FALSE(real_to_int(from_double(3e9), &n)) << "past 2^30";
    expect_near_value(as_double(real_scale10(real_one, 300)), 1e300, 1e-8, "10^300");
    expect_near_value(as_double(real_scale10(from_double(3), -12)), 3e-12, 1e-8, "3 10^-12");
}

TEST(GraphReal, FunctionsAgreeWithTheCLibrary) {
    struct Case {
        const char* name;
        int (*f)(Real, Real*);
        double (*want)(double);
        std::vector<double> at;
        std::vector<double> undefined_at;
    } cases[] = {
        {"sin", real_sin, std::sin, {0, 0.1, -0.5, 1, 1.5707963, 3.14159, -4, 10, 100, 1000}, {1e12}},
        {"cos", real_cos, std::cos, {0, 0.1, -0.5, 1, 1.5707963, 3.14159, -4, 10, 100, 1000}, {}},
        {"tan", real_tan, std::tan, {0, 0.5, -1.2, 1.5, 3, -7, 20}, {}},
        {"asin", real_asin, std::asin, {0, 0.3, -0.99, 1, -1, 0.5}, {1.01, -2}},
        {"acos", real_acos, std::acos, {0, 0.3, -0.99, 1, -1, 0.5}, {1.01}},
        {"atan", real_atan, std::atan, {0, 0.2, 0.27, 0.5, 1, -3, 1e6}, {}},
        {"exp", real_exp, std::exp, {0, 1, -1, 0.34, 10, -20, 200, -700}, {1e6}},
        {"ln", real_ln, std::log, {1, 2, 0.5, 10, 1e-5, 1e30, 1.4142, 1.415}, {0, -1}},
        {"log", real_log10, std::log10, {1, 10, 1000, 0.01, 7}, {0, -3}},
        {"sqrt", real_sqrt, std::sqrt, {0, 1, 2, 3, 4, 0.25, 1e-9, 1e10, 7.77}, {-1}},
    };
    for (const Case& c : cases) {
        for (double x : c.at) {
            Real r;
            ASSERT_TRUE(c.f(from_double(x), &r)) << c.name << "(" << x << ")";
            expect_near_value(as_double(r), c.want(x), 2e-8, std::string(c.name) + "(" + std::to_string(x) + ")");
        }
        for (double x : c.undefined_at) {
            Real r;
            EXPECT_FALSE(c.f(from_double(x), &r)) << c.name << "(" << x << ") is undefined";
        }
    }
    struct Pow {
        double a, b;
        bool defined;
        double want;
    } pows[] = {{2, 10, true, 1024},     {2, -2, true, 0.25},      {-2, 3, true, -8},  {-8, 1.0 / 3, true, -2},
                {-8, 2.0 / 3, true, 4},  {-2, 0.5, false, 0},      {0, 2, true, 0},    {0, 0, false, 0},
                {0, -1, false, 0},       {2.5, 1.5, true, 3.952847075210474}, {10, 5000, false, 0}};
    for (const Pow& p : pows) {
        Real r;
        EXPECT_EQ(real_pow(from_double(p.a), from_double(p.b), &r) != 0, p.defined) << p.a << "^" << p.b;
        if (p.defined) expect_near_value(as_double(r), p.want, 1e-7, std::to_string(p.a) + "^" + std::to_string(p.b));
    }
    Real f;
    ASSERT_TRUE(real_factorial(from_double(10), &f));
    EXPECT_EQ(as_double(f), 3628800.0);
    EXPECT_FALSE(real_factorial(from_double(2.5), &f));
    EXPECT_FALSE(real_factorial(from_double(-1), &f));
}

// --- Function lines against calc_eval -------------------------------------------

struct Vars {
    std::map<std::string, std::vector<unsigned char>> values;
};

int get_var(void* ctx, const char* name, const unsigned char** bytes, unsigned* len) {
    auto& values = static_cast<Vars*>(ctx)->values;
    auto it = values.find(name);
    if (it == values.end()) return 0;
    *bytes = it->second.data();
    *len = static_cast<unsigned>(it->second.size());
    return 1;
}

// calc_eval's value of a line, approximately, with x bound to `x`.
struct Calc {
    std::vector<unsigned char> work = std::vector<unsigned char>(CALC_WORK_SIZE);
    Vars vars;
    int degrees = 0;

    bool eval(const std::vector<unsigned char>& line, std::vector<unsigned char>* value, int approx = 1) {
        CalcEnv env{};
        env.degrees = degrees;
        env.approx = approx;
        env.get_var = get_var;
        env.ctx = &vars;
        env.work = work.data();
        env.work_size = static_cast<unsigned>(work.size());
        CalcResult res{};
        calc_eval(&env, line.data(), static_cast<unsigned>(line.size()), &res);
        if (res.error != CALC_OK) return false;
        value->assign(res.value, res.value + res.value_len);
        return true;
    }
    void set(const std::string& name, const std::string& text, int approx = 1) {
        std::vector<unsigned char> v;
        ASSERT_TRUE(eval(calc_test::entry(text), &v, approx)) << text;
        vars.values[name] = v;
    }
};

TEST(GraphFunctions, PlotterAgreesWithCalcEval) {
    const char* lines[] = {
        "x^2", "sin(x)", "1/x", "tan(x)", "3x^2-2x+1", "2sin(x)cos(x)", "√(x)", "ln(x)", "log(x^2+1)",
        "ℯ^(x/4)", "ℯ^x/10", "abs(x)-3", "atan(x)", "asin(x/10)", "acos(x/10)", "-x^2", "⁻x^2", "(x+1)(x-1)",
        "x^⁻1", "2^x", "x^(1/3)", "5", "π x", "2πx/3", "1.5ᴇ⁻1x", "(x", "sin(x)/x", "x!", "x^3/27-x",
        "a x + b", "ℯ", "3x°", "sin(2x)^2",
    };
    const double xs[] = {-9.5, -3, -1, -0.25, 0, 0.5, 1, 2.75, 4, 9.9};
    Calc calc;
    calc.set("a", "2");
    calc.set("b", "⁻1/3", 0);
    for (const char* text : lines) {
        const std::vector<unsigned char> line = calc_test::entry(text);
        FnCode code;
        ASSERT_TRUE(fn_compile(&code, line.data(), static_cast<unsigned>(line.size()), 0, get_var, &calc.vars)) << text;
        for (double x : xs) {
            if (std::string(text) == "x!" && (x < 0 || x != std::floor(x))) continue;
            calc.set("x", std::to_string(x));
            std::vector<unsigned char> value;
            const bool defined = calc.eval(line, &value, 0);
            Real y;
            const bool plotted = fn_eval(&code, from_double(x), &y);
            EXPECT_EQ(plotted, defined) << text << " at " << x;
            if (!defined || !plotted) continue;
            Real want;
            ASSERT_TRUE(fn_value_real(value.data(), static_cast<unsigned>(value.size()), &want));
            expect_near_value(as_double(y), as_double(want), 1e-7, std::string(text) + " at " + std::to_string(x));
        }
    }
}

TEST(GraphFunctions, DegreesAndUndefinedNames) {
    Calc calc;
    calc.degrees = 1;
    const std::vector<unsigned char> line = calc_test::entry("sin(x)+atan(1)");
    FnCode code;
    ASSERT_TRUE(fn_compile(&code, line.data(), static_cast<unsigned>(line.size()), 1, get_var, &calc.vars));
    Real y;
    ASSERT_TRUE(fn_eval(&code, from_double(30), &y));
    expect_near_value(as_double(y), 45.5, 1e-8, "sin 30 degrees + atan 1 in degrees");
    const std::vector<unsigned char> unknown = calc_test::entry("q x");
    ASSERT_TRUE(fn_compile(&code, unknown.data(), static_cast<unsigned>(unknown.size()), 0, get_var, &calc.vars));
    EXPECT_FALSE(fn_eval(&code, from_double(1), &y)) << "a name holding nothing: no value anywhere";
}

// Lines the plotter does not take, calc_eval's syntax errors among them.
TEST(GraphFunctions, LinesLeftToCalcEval) {
    const char* lines[] = {"", "2+", "x→y", "sin x", "x2", "2..3", "(", "abcdefghi", "3 4", ")"};
    for (const char* text : lines) {
        const std::vector<unsigned char> line = calc_test::entry(text);
        FnCode code;
        EXPECT_FALSE(fn_compile(&code, line.data(), static_cast<unsigned>(line.size()), 0, nullptr, nullptr)) << text;
    }
}

// --- The picture's arithmetic ------------------------------------------------------

PlotWindow window(double xmin, double xmax, double xscl, double ymin, double ymax, double yscl) {
    return {from_double(xmin), from_double(xmax), from_double(xscl), from_double(ymin), from_double(ymax),
            from_double(yscl)};
}

TEST(GraphPlot, ColumnsAndRows) {
    PlotMap map;
    const PlotWindow standard = window(-10, 10, 1, -10, 10, 1);
    ASSERT_TRUE(plot_map(&map, &standard));
    struct Column {
        int col;
        double x;
    } columns[] = {{0, -10}, {119, 0}, {238, 10}, {1, -10 + 20.0 / 238}, {60, -10 + 60 * 20.0 / 238}};
    for (const Column& c : columns) {
        expect_near_value(as_double(plot_column_x(&map, c.col)), c.x, 1e-8, "column " + std::to_string(c.col));
        EXPECT_EQ(plot_x_column(&map, from_double(c.x)), c.col) << c.x;
    }
    struct Row {
        double y;
        int row;
        bool on;
    } rows[] = {{10, 0, true},  {0, 51, true},        {-10, 102, true},        {4, 31, true},  {10.1, -1, false},
                {-10.2, 103, false}, {1e6, -PLOT_FAR, false}, {-1e30, PLOT_ROWS + PLOT_FAR, false}};
    for (const Row& r : rows) {
        const PlotPoint p = plot_point(&map, 1, from_double(r.y));
        EXPECT_EQ(p.at, r.row) << r.y;
        EXPECT_EQ(plot_on_screen(&p) != 0, r.on) << r.y;
        EXPECT_EQ(plot_y_row(&map, from_double(r.y)), r.row) << r.y;
    }
    const PlotPoint undefined = plot_point(&map, 0, real_zero);
    EXPECT_FALSE(plot_on_screen(&undefined));
    // An empty window has no map.
    for (const PlotWindow& w : {window(1, 1, 1, -1, 1, 1), window(2, 1, 1, -1, 1, 1), window(-1, 1, 1, 3, -3, 1)})
        EXPECT_FALSE(plot_map(&map, &w));
}

// Neighbouring columns of f, the value halfway computed when the rows are
// more than one apart: joined, or broken at a pole.
TEST(GraphPlot, JoinsAndBreaks) {
    PlotMap map;
    const PlotWindow standard = window(-10, 10, 1, -10, 10, 1);
    ASSERT_TRUE(plot_map(&map, &standard));
    struct Case {
        const char* what;
        double (*f)(double);
        double x0;       // the left column's x; the right one is a column on
        bool defined_0;  // f defined at x0 (and at x0 + dx, and halfway, unless NAN)
        bool joined;
    } cases[] = {
        {"a gentle slope", [](double x) { return x / 2; }, 3, true, true},
        {"steep, on the screen", [](double x) { return 40 * x; }, 0.1, true, true},
        {"steep, leaving the top", [](double x) { return x * x; }, 3.1, true, true},
        {"1/x across 0", [](double x) { return 1 / x; }, -10.0 / 238, true, false},
        {"1/x at 0", [](double x) { return 1 / x; }, -20.0 / 238, true, false},
        {"tan across pi/2", [](double x) { return std::tan(x); }, 1.53, true, false},
        {"tan before pi/2", [](double x) { return std::tan(x); }, 1.40, true, true},
        {"both above the screen", [](double x) { return 20 + x; }, 0, true, false},
        {"one above, one below", [](double x) { return x > 0.04 ? 50.0 : -50.0; }, 0, true, false},
        {"undefined at one", [](double x) { return x > 1.05 ? NAN : 1.0; }, 1, true, false},
    };
    const double dx = 20.0 / 238;
    for (const Case& c : cases) {
        auto point = [&](double x) {
            const double y = c.f(x);
            const bool defined = !std::isnan(y) && std::isfinite(y) && c.defined_0;
            return plot_point(&map, defined, defined ? from_double(y) : real_zero);
        };
        const PlotPoint a = point(c.x0), b = point(c.x0 + dx), mid = point(c.x0 + dx / 2);
        const PlotPoint* m = plot_needs_middle(&a, &b) ? &mid : nullptr;
        EXPECT_EQ(plot_joins(&a, &b, m) != 0, c.joined) << c.what;
    }
}

TEST(GraphPlot, SegmentsSplitTheRiseBetweenTwoColumns) {
    struct Case {
        int r0, r1, top0, bottom0, top1, bottom1;
    } cases[] = {
        {10, 10, 10, 10, 10, 10}, {10, 11, 10, 10, 11, 11}, {10, 20, 10, 15, 16, 20}, {20, 10, 16, 20, 10, 15},
        {5, -40, 0, 5, 0, -17},   {100, 130, 100, 102, 116, 102},  // top > bottom: nothing drawn
    };
    for (const Case& c : cases) {
        PlotPoint a{1, real_from_int(c.r0), c.r0}, b{1, real_from_int(c.r1), c.r1};
        int t0, b0, t1, b1;
        plot_segment(&a, &b, &t0, &b0, &t1, &b1);
        EXPECT_EQ(std::vector<int>({t0, b0, t1, b1}), std::vector<int>({c.top0, c.bottom0, c.top1, c.bottom1}))
            << c.r0 << " to " << c.r1;
    }
}

TEST(GraphPlot, TickMarks) {
    struct Case {
        PlotWindow w;
        int vertical;
        std::vector<int> at;
    } cases[] = {
        {window(-10, 10, 4, -10, 10, 4), 0, {24, 71, 119, 167, 214}},
        {window(-10, 10, 4, -10, 10, 4), 1, {92, 71, 51, 31, 10}},
        {window(0.5, 10, 2, -10, 10, 5), 0, {38, 88, 138, 188, 238}},
        {window(-10, 10, 0, -10, 10, 0), 0, {}},        // no scale, no marks
        {window(-10, 10, 0.05, -10, 10, 1), 0, {}},     // closer than two pixels
    };
    for (const Case& c : cases) {
        PlotMap map;
        ASSERT_TRUE(plot_map(&map, &c.w));
        int at[PLOT_TICKS_MAX];
        const int n = plot_ticks(&map, c.vertical, c.vertical ? c.w.yscl : c.w.xscl, at, PLOT_TICKS_MAX);
        EXPECT_EQ(std::vector<int>(at, at + n), c.at);
    }
    PlotMap map;
    const PlotWindow fine = window(-10, 10, 0.2, -10, 10, 1);
    ASSERT_TRUE(plot_map(&map, &fine));
    int at[PLOT_TICKS_MAX];
    EXPECT_EQ(plot_ticks(&map, 0, fine.xscl, at, PLOT_TICKS_MAX), 101) << "every 0.2 from -10 to 10, 2.4 pixels apart";
}

// Values short enough for a cell: as many digits as fit, plain or with an exponent.
TEST(GraphPlot, ShortValues) {
    struct Case {
        const char* line;
        int width;
        const char* shown;
    } cases[] = {
        {"0.", 9, "0."},
        {"1.", 9, "1."},
        {"⁻2.5", 9, "⁻2.5"},
        {"1/3.", 9, "0.3333333"},
        {"2/3.", 9, "0.6666667"},
        {"⁻2/3.", 9, "⁻0.666667"},
        {"12345678.", 9, "12345678."},
        {"123456789.", 9, "1.23457ᴇ8"},  // with its point it would take ten
        {"0.000012345", 9, "1.2345ᴇ⁻5"},
        {"0.0012345", 9, "0.0012345"},
        {"9.9999999999", 9, "10."},
        {"1ᴇ100", 9, "1.ᴇ100"},
        {"⁻1ᴇ⁻300/7", 9, "⁻1.4ᴇ⁻301"},
        {"π", 14, "3.14159265359"},
        {"⁻π/100", 14, "⁻0.03141592654"},
    };
    Calc calc;
    for (const Case& c : cases) {
        std::vector<unsigned char> value;
        ASSERT_TRUE(calc.eval(calc_test::entry(c.line), &value, 1)) << c.line;
        char out[32] = {};
        const int n = plot_format(value.data(), static_cast<unsigned>(value.size()), out, c.width);
        EXPECT_LE(n, c.width) << c.line;
        EXPECT_EQ(calc_test::shown(std::string(out, n).c_str()), c.shown) << c.line;
    }
}

}  // namespace
