// libFuzzer target: the comment editor's document. A comment file taken
// from the input is loaded, then a sequence of editing commands from the
// rest of the input runs on it, and after every command the document's
// invariants are checked: every line terminated and free of NUL bytes,
// each length within its capacity and the maximum line length, each gap
// made of separators only, the line count from 1 to the table's size, the
// cursor inside the table.
//
// Saving what was loaded whole must give back the file: its lines (ended
// by CR LF, LF or a CR alone) each ended by CR LF, control characters
// other than tab as blanks, and no file for a document of one empty line.
// That is checked for the input's file and at every round trip through
// the file among the commands.
//
// Input layout:
//   0       limits: bit 0 a small line table (8-71 lines, from byte 1) so
//           that a full table is reached; bit 1 a short maximum line length
//           (60-123, from byte 2) so that over-long lines are refused early
//   1, 2    the small limits
//   3, 4    length of the file part, little-endian (cut to what remains)
//   5..     the file, then the commands: one byte each, some followed by
//           an argument byte or two
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "editor/commands.h"
#include "editor/document.h"
#include "input/pad.h"
#include "base/platform.h"

namespace {

std::string file_path;
std::string save_path;
uint32_t clock_ms;

uint32_t fake_ticks() { return clock_ms += 7; }
void fake_sleep(uint32_t) {}
uint8_t no_pointer(int* x, int* y) {
    *x = *y = 0;
    return 0;
}

#define CHECK(cond)                                                                \
    do {                                                                           \
        if (!(cond)) {                                                             \
            std::fprintf(stderr, "invariant failed: %s (line %d)\n", #cond, __LINE__); \
            __builtin_trap();                                                      \
        }                                                                          \
    } while (0)

// The checks run after every command over the whole document; they carry
// no coverage instrumentation, so they neither slow the search down nor
// steer it.
#define UNGUIDED __attribute__((no_sanitize("coverage")))

UNGUIDED void check_line(const TextLine* t, int max_len) {
    if (!t) return;
    CHECK((t->gap == nullptr) == (t->gap_len == 0));
    for (uint32_t k = 0; k < t->gap_len; k++)
        CHECK(t->gap[k] == ' ' || t->gap[k] == '\t' || t->gap[k] == '\v' || t->gap[k] == '\f');
    CHECK(t->len <= t->capacity);
    CHECK(t->len <= max_len);
    CHECK(t->capacity <= MAX_LINE_LENGTH);
    if (!t->text) {
        CHECK(t->len == 0);
        return;
    }
    CHECK(t->text[t->len] == '\0');
    CHECK(std::memchr(t->text, 0, t->len) == nullptr);
}

UNGUIDED void check_invariants() {
    const Document& d = document;
    CHECK(d.count >= 1 && d.count <= d.max_lines && d.max_lines <= MAX_LINES);
    for (int i = 0; i < d.count; i++) check_line(d.lines[i], d.max_line_length);
    for (int i = d.count; i < MAX_LINES && i < d.count + 64; i++) CHECK(d.lines[i] == nullptr);
    CHECK(d.cursor_column >= 0 && d.cursor_column <= d.max_line_length - 1);
    CHECK(d.cursor_line >= 0 && d.cursor_line < d.max_lines);
    CHECK(d.top_line >= 0 && d.first_column >= 0);
    int n = 0;
    for (const ClipNode* c = clipboard.first; c; c = c->next, n++) check_line(c->line, MAX_LINE_LENGTH);
    CHECK(n == clipboard.count);
}

UNGUIDED std::string read_all(const std::string& path, bool* exists) {
    std::string out;
    FILE* f = std::fopen(path.c_str(), "rb");
    *exists = f != nullptr;
    if (!f) return out;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
    return out;
}

// What saving the file `in`, loaded whole, writes ("" with *kept false
// when the file goes).
UNGUIDED std::string saved_form(const std::string& in, bool* kept) {
    std::string out;
    int lines = 0;
    bool only_empty = true;
    size_t at = 0;
    while (at < in.size()) {
        size_t end = at;
        while (end < in.size() && in[end] != '\r' && in[end] != '\n') end++;
        for (size_t k = at; k < end; k++) {
            const unsigned char c = static_cast<unsigned char>(in[k]);
            out += (c < 32 && c != '\t') ? ' ' : static_cast<char>(c);
        }
        out += "\r\n";
        lines++;
        if (end > at) only_empty = false;
        at = end;
        if (at < in.size() && in[at++] == '\r' && at < in.size() && in[at] == '\n') at++;
    }
    *kept = !(lines == 0 || (lines == 1 && only_empty));
    return *kept ? out : std::string();
}

// Saves the document; when `source` was loaded whole into it, the file
// written must be its saved form.
UNGUIDED void check_saved(const std::string& source) {
    if (document_save(save_path.c_str()) != 0) return;
    bool want_file, have_file;
    const std::string want = saved_form(source, &want_file);
    const std::string got = read_all(save_path, &have_file);
    CHECK(have_file == want_file);
    CHECK(got == want);
}

void run_command(const uint8_t*& p, const uint8_t* end) {
    auto arg = [&]() -> uint8_t { return p < end ? *p++ : 0; };
    switch (arg() % 28) {
        case 0: cursor_up(); break;
        case 1: cursor_down(); break;
        case 2: cursor_left(); break;
        case 3: cursor_right(); break;
        case 4: line_start(); break;
        case 5: line_end(); break;
        case 6: document_start(); break;
        case 7: document_end(); break;
        case 8: page_up(); break;
        case 9: page_down(); break;
        case 10: word_left(); break;
        case 11: word_right(); break;
        case 12: {
            PadState pad{};
            pad.pointer_state = POINTER_TAP | POINTER_RELEASED;
            pad.pointer_x = static_cast<uint16_t>(arg() * 2);
            pad.pointer_y = static_cast<uint16_t>(arg() * 2);
            cursor_to_pointer(&pad);
            break;
        }
        case 13: toggle_selection(); break;
        case 14: copy_selection(); break;
        case 15: cut_selection(); break;
        case 16: paste_clipboard(); break;
        case 17: case 18: case 19: type_char(static_cast<char>(arg())); break;
        case 20: backspace(); break;
        case 21: delete_forward(); break;
        case 22: new_line(); break;
        case 23: clear_line(); break;
        case 24: reformat_paragraph(); break;
        case 25:
            // Far into virtual space, as held RIGHT or a vertical move
            // from a longer line leaves the cursor.
            document.cursor_column = arg() * 9;
            clamp_column(true);
            break;
        case 26: {
            // Round trip through the file: what was saved, loaded whole,
            // saves as its saved form again.
            document_save(save_path.c_str());
            bool exists;
            const std::string written = read_all(save_path, &exists);
            if (document_load(save_path.c_str()) == 0 && !editor_config.keep_file) check_saved(written);
            break;
        }
        case 27: type_char(' '); break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    platform.ticks_ms = fake_ticks;
    platform.sleep_us = fake_sleep;
    platform.mouse_state = no_pointer;
    const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    file_path = std::string(dir) + "/fuzz-editor-" + std::to_string(getpid()) + ".txt";
    save_path = std::string(dir) + "/fuzz-editor-" + std::to_string(getpid()) + "-saved.txt";
    editor_init();
    // A file the small table cannot hold is named on the standard output
    // at every load; that would drown libFuzzer's own report (on stderr).
    if (!std::freopen("/dev/null", "w", stdout)) __builtin_trap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5) return 0;
    document.max_lines = (data[0] & 1) ? 8 + data[1] % 64 : MAX_LINES;
    document.max_line_length = (data[0] & 2) ? 60 + data[2] % 64 : MAX_LINE_LENGTH;
    size_t file_len = static_cast<size_t>(data[3] | data[4] << 8);
    const uint8_t* p = data + 5;
    const uint8_t* end = data + size;
    if (file_len > size - 5) file_len = size - 5;

    FILE* f = std::fopen(file_path.c_str(), "wb");
    if (!f) __builtin_trap();
    std::fwrite(p, 1, file_len, f);
    std::fclose(f);
    p += file_len;

    clipboard_clear();
    // Not whole only for a file the small table cannot hold.
    CHECK(document_load(file_path.c_str()) == 0);
    CHECK(!editor_config.keep_file || document.max_lines < MAX_LINES);
    check_invariants();
    if (!editor_config.keep_file) check_saved(std::string(reinterpret_cast<const char*>(data + 5), file_len));
    check_invariants();
    for (int n = 0; p < end && n < 2000; n++) {
        run_command(p, end);
        check_invariants();
    }
    return 0;
}
