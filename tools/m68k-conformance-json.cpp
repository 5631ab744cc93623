/*
 * Parses JSON text by recursive descent, moving one cursor forward and building a tree of
 * JsonValue. read_value chooses a reader from the first character of a value and calls itself for
 * nested elements, so calls at every level share pos, depth and error. A failing step returns the
 * false that fail gives it, and callers pass that up without moving on. A caller either hands a
 * whole text to json_parse, or calls begin_array once and then next_item and read_value in turn.
 */
#include "m68k-conformance-json.h"

#include <cmath>
#include <cstdlib>
#include <utility>

namespace {
// Nesting beyond this is refused so hostile input cannot exhaust the stack.
constexpr int MAX_DEPTH = 64;
}

// Searches in file order, so with a duplicate name the first member wins.
const JsonValue* JsonValue::find(std::string_view name) const {
    if (kind != OBJECT) return nullptr;
    for (const auto& m : members)
        if (m.name == name) return &m.value;
    return nullptr;
}

void JsonReader::skip_space() {
    while (pos < text.size() &&
           (text[pos] == ' ' || text[pos] == '\n' || text[pos] == '\r' || text[pos] == '\t'))
        pos++;
}

bool JsonReader::fail(const char* what) {
    // Only the first message is kept, so a later failure cannot replace the one nearest the cause.
    if (error.empty()) error = std::string(what) + " at byte " + std::to_string(pos);
    return false;
}

bool JsonReader::at_end() {
    skip_space();
    return pos == text.size();
}

bool JsonReader::expect_word(std::string_view word) {
    // substr shortens its result at the end of the text, so a cut-off "tru" just compares unequal.
    // What follows the word is not looked at: in "truex" the x is left for the caller, which wants
    // a comma, a bracket or the end.
    if (text.substr(pos, word.size()) != word) return fail("unknown literal");
    pos += word.size();
    return true;
}

static int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

static void put_utf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        // The lead byte takes the bits above the low six: 0xE9 becomes 0xC3 0xA9.
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | cp >> 18);
        out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool JsonReader::read_string(std::string& out) {
    // The cursor stands on the opening quote.
    pos++;
    out.clear();
    while (pos < text.size()) {
        char c = text[pos++];
        if (c == '"') return true;
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8
        // text would be refused.
        if (static_cast<unsigned char>(c) < 0x20) return fail("control character in string");
        if (c != '\\') {
            out += c;
            continue;
        }
        // A backslash as the last byte leaves the loop and ends as an unterminated string.
        if (pos >= text.size()) break;
        char e = text[pos++];
        switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
            // Checking for all four digits here lets the loop below read without a bounds test.
            if (pos + 4 > text.size()) return fail("short \\u escape");
            uint32_t cp = 0;
            for (int i = 0; i < 4; i++) {
                int h = hex_digit(text[pos++]);
                if (h < 0) return fail("bad \\u escape");
                cp = cp << 4 | static_cast<uint32_t>(h);
            }
            put_utf8(out, cp);
            break;
        }
        // The cursor is already past the bad character, so for "\q" at the start of the text the
        // message says byte 3.
        default: return fail("bad escape");
        }
    }
    return fail("unterminated string");
}

bool JsonReader::read_number(JsonValue& out) {
    size_t start = pos;
    // Needs a character at the cursor; read_value has checked that before calling.
    if (text[pos] == '-') pos++;
    size_t int_start = pos;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') pos++;
    if (pos == int_start) return fail("bad number");
    bool integral = true;
    if (pos < text.size() && text[pos] == '.') {
        integral = false;
        // Steps over the point and remembers where the digits must begin, so "1." is refused.
        size_t frac = ++pos;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') pos++;
        if (pos == frac) return fail("bad fraction");
    }
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        integral = false;
        pos++;
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) pos++;
        size_t exp = pos;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') pos++;
        if (pos == exp) return fail("bad exponent");
    }
    // The view has no terminating zero, which strtod and strtoll need, hence the copy.
    std::string digits(text.substr(start, pos - start));
    out.kind = JsonValue::NUMBER;
    out.number = std::strtod(digits.c_str(), nullptr);
    // Integers beyond 64 bits keep only their floating value.
    out.integral = integral && std::fabs(out.number) < 9.2e18;
    // The limit lies just under 2^63, so strtoll cannot overflow. 1e3 gives number 1000 but
    // integral false and integer 0.
    out.integer = out.integral ? std::strtoll(digits.c_str(), nullptr, 10) : 0;
    return true;
}

bool JsonReader::read_value(JsonValue& out) {
    // Clears what an earlier element left behind, since a streaming caller may pass the same value
    // again.
    out = JsonValue();
    skip_space();
    if (pos >= text.size()) return fail("unexpected end");
    char c = text[pos];
    if (c == '{' || c == '[') {
        // Counts open containers: 64 may be nested and the 65th is refused. The count goes down
        // only at a closing bracket, not on failure.
        if (++depth > MAX_DEPTH) return fail("nesting too deep");
        bool object = c == '{';
        char close = object ? '}' : ']';
        out.kind = object ? JsonValue::OBJECT : JsonValue::ARRAY;
        pos++;
        skip_space();
        // Empty containers end here. In the loop a value or name must follow each comma, so "[1,]"
        // is refused.
        if (pos < text.size() && text[pos] == close) {
            pos++;
            depth--;
            return true;
        }
        for (;;) {
            if (object) {
                skip_space();
                if (pos >= text.size() || text[pos] != '"') return fail("expected member name");
                std::string name;
                if (!read_string(name)) return false;
                skip_space();
                if (pos >= text.size() || text[pos] != ':') return fail("expected ':'");
                pos++;
                // The member is added first and its value parsed in place. The reference stays
                // valid because the nested call adds only to that value's own vectors.
                out.members.push_back({std::move(name), JsonValue()});
                if (!read_value(out.members.back().value)) return false;
            } else {
                out.items.emplace_back();
                if (!read_value(out.items.back())) return false;
            }
            skip_space();
            if (pos >= text.size()) return fail("unexpected end");
            if (text[pos] == ',') {
                pos++;
                continue;
            }
            if (text[pos] == close) {
                pos++;
                depth--;
                return true;
            }
            return fail(object ? "expected ',' or '}'" : "expected ',' or ']'");
        }
    }
    if (c == '"') {
        out.kind = JsonValue::STRING;
        return read_string(out.string);
    }
    if (c == '-' || (c >= '0' && c <= '9')) return read_number(out);
    if (c == 't') {
        out.kind = JsonValue::BOOL;
        out.boolean = true;
        return expect_word("true");
    }
    if (c == 'f') {
        out.kind = JsonValue::BOOL;
        return expect_word("false");
    }
    // The kind is still NUL from the reset above.
    if (c == 'n') return expect_word("null");
    return fail("unexpected character");
}

bool JsonReader::begin_array() {
    skip_space();
    if (pos >= text.size() || text[pos] != '[') return fail("expected '['");
    pos++;
    first_item = true;
    return true;
}

bool JsonReader::next_item(bool& more) {
    skip_space();
    if (pos >= text.size()) return fail("unexpected end");
    // After more is set to true, the caller must read the element before calling again, as the
    // next call expects a comma or "]". For "[1,2]" the calls report true, true, false.
    if (text[pos] == ']') {
        pos++;
        more = false;
        return true;
    }
    if (!first_item) {
        if (text[pos] != ',') return fail("expected ',' or ']'");
        pos++;
    }
    first_item = false;
    more = true;
    return true;
}

bool json_parse(std::string_view text, JsonValue& out, std::string& error) {
    JsonReader r(text);
    // The trailing text check runs only after a good value. On failure out may hold a partly built
    // tree.
    bool ok = r.read_value(out) && (r.at_end() || r.fail("trailing text"));
    error = r.error;
    return ok;
}
