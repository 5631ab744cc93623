// The arithmetic driven as the home screen drives it: entry lines written
// with readable stand-ins for the calculator's own characters, variables in
// a map, scratch memory of a chosen size and a break after so many polls.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "calc.h"

namespace calc_test {

// Entry lines and results use these for the characters beyond ASCII.
inline const std::pair<const char *, int> kGlyphs[] = {
    {"⁻", CALC_CH_NEG}, {"π", CALC_CH_PI}, {"√", CALC_CH_SQRT}, {"→", CALC_CH_STO},
    {"ᴇ", CALC_CH_EE},  {"ℯ", CALC_CH_E},  {"°", CALC_CH_DEGREE}};

// Scans left to right. A whole glyph matching at i becomes one byte and i skips its full UTF-8
// length, so "⁻5" gives two bytes, CALC_CH_NEG and '5'. Other bytes pass through unchanged.
inline std::vector<unsigned char> entry(const std::string &text)
{
    std::vector<unsigned char> out;
    for (size_t i = 0; i < text.size();) {
        bool glyph = false;
        for (const auto &[utf8, ch] : kGlyphs) {
            size_t n = std::char_traits<char>::length(utf8);
            if (text.compare(i, n, utf8) == 0) {
                out.push_back((unsigned char)ch);
                i += n;
                glyph = true;
                break;
            }
        }
        if (!glyph)
            out.push_back((unsigned char)text[i++]);
    }
    return out;
}

inline std::string shown(const char *chars)
{
    std::string out;
    for (const char *p = chars; *p; p++) {
        bool glyph = false;
        // The cast matters where char is signed: a byte above 127 would compare as a negative int
        // and match no entry.
        for (const auto &[utf8, ch] : kGlyphs)
            if ((unsigned char)*p == ch) {
                out += utf8;
                glyph = true;
            }
        if (!glyph)
            out += *p;
    }
    return out;
}

struct Outcome {
    int error = CALC_OK;
    unsigned error_pos = 0;
    std::string text;  // the result as shown, when there is no error
    std::vector<unsigned char> value;
    bool stored = false;
};

// Keeps variables from one eval to the next, so a test can store in one line and read in another.
// The static callbacks find their object through env.ctx.
class Calculator {
public:
    explicit Calculator(size_t work_size = CALC_WORK_SIZE) : work_(work_size) {}

    bool degrees = false;
    bool approx = false;
    long break_after = -1;  // polls before the break key is seen, or never
    long polls = 0;
    std::map<std::string, std::vector<unsigned char>> vars;
    bool store_full = false;

    Outcome eval(const std::string &text)
    {
        std::vector<unsigned char> in = entry(text);
        CalcEnv env{};
        env.degrees = degrees;
        env.approx = approx;
        env.get_var = &Calculator::get_var;
        env.set_var = &Calculator::set_var;
        env.should_break = &Calculator::should_break;
        env.ctx = this;
        env.work = work_.data();
        env.work_size = (unsigned)work_.size();
        // Counting restarts for each line, so break_after is measured within one evaluation.
        polls = 0;
        CalcResult res{};
        calc_eval(&env, in.data(), (unsigned)in.size(), &res);
        Outcome out;
        out.error = res.error;
        out.error_pos = res.error_pos;
        out.stored = res.stored != 0;
        if (res.error == CALC_OK) {
            out.value.assign(res.value, res.value + res.value_len);
            // The first call has no buffer and only measures; the second writes into a buffer with
            // one extra byte for the terminator that shown() stops at.
            unsigned need = calc_format(res.value, res.value_len, nullptr, 0);
            std::vector<char> buf(need + 1);
            calc_format(res.value, res.value_len, buf.data(), (unsigned)buf.size());
            out.text = shown(buf.data());
            // Only a successful line replaces "ans". It goes straight into the map, so store_full
            // does not block it.
            vars["ans"] = out.value;
        }
        return out;
    }

private:
    // Hands out a pointer into the map's own vector, not a copy. It holds until that variable is
    // assigned again; adding other variables does not move it.
    static int get_var(void *ctx, const char *name, const unsigned char **bytes, unsigned *len)
    {
        auto *self = static_cast<Calculator *>(ctx);
        auto it = self->vars.find(name);
        if (it == self->vars.end())
            return 0;
        *bytes = it->second.data();
        *len = (unsigned)it->second.size();
        return 1;
    }
    // With store_full set it returns 0 and leaves the old value untouched.
    static int set_var(void *ctx, const char *name, const unsigned char *bytes, unsigned len)
    {
        auto *self = static_cast<Calculator *>(ctx);
        if (self->store_full)
            return 0;
        self->vars[name].assign(bytes, bytes + len);
        return 1;
    }
    // With break_after = 2, the polls numbered 0 and 1 answer no and the third answers yes. While
    // break_after is negative the test stops early and polls is not counted.
    static int should_break(void *ctx)
    {
        auto *self = static_cast<Calculator *>(ctx);
        return self->break_after >= 0 && self->polls++ >= self->break_after;
    }
    std::vector<unsigned char> work_;
};

}  // namespace calc_test
