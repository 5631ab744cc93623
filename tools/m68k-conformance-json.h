// A small JSON reader for the processor conformance files: whole documents
// of objects, arrays, numbers and strings, read into a plain tree. Numbers
// keep their integer value when they have no fraction or exponent.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct JsonMember;

struct JsonValue {
    enum Kind : uint8_t { NUL, BOOL, NUMBER, STRING, ARRAY, OBJECT };
    Kind kind = NUL;
    bool boolean = false;
    bool integral = false;  // the number was written without fraction or exponent
    int64_t integer = 0;
    double number = 0;
    std::string string;
    std::vector<JsonValue> items;                             // ARRAY
    std::vector<JsonMember> members;  // OBJECT, in file order

    // The member of that name, or nullptr (also when this is not an object).
    const JsonValue* find(std::string_view name) const;
};

struct JsonMember {
    std::string name;
    JsonValue value;
};

// A cursor over JSON text. Errors are reported by returning false with a
// message naming the byte offset; the cursor is then unusable.
struct JsonReader {
    std::string_view text;
    size_t pos = 0;
    std::string error;

    explicit JsonReader(std::string_view t) : text(t) {}

    // One complete value at the cursor.
    bool read_value(JsonValue& out);
    // Streaming over a top-level array: begin_array consumes "[", then
    // next_item reports whether another element follows (consuming "," or
    // "]"), so a large file is processed one element at a time.
    bool begin_array();
    bool next_item(bool& more);
    // True when only whitespace is left.
    bool at_end();
    // Records the first error at the cursor; always false.
    bool fail(const char* what);

private:
    int depth = 0;
    bool first_item = true;
    void skip_space();
    bool read_string(std::string& out);
    bool read_number(JsonValue& out);
    bool expect_word(std::string_view word);
};

// Parses a whole document; false with a message on malformed text or
// trailing garbage.
bool json_parse(std::string_view text, JsonValue& out, std::string& error);
