// The comment file: one paragraph per line, lines ended by CR LF. Reading
// works on byte counts, so a NUL byte in the file is one more control
// character (shown as a blank) and never cuts a line short.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "editor/document.h"
#include "base/files.h"

namespace {

// A file line longer than this is read in pieces, each a paragraph of its own.
constexpr int PIECE = MAX_LINE_LENGTH - 1;

// Reads a file in pieces of at most PIECE bytes of one line each, the line
// feed not kept. A piece that fills up ends its line only when the line's
// CR LF or LF follows at once, so a line of exactly PIECE characters stays
// one paragraph; memory stays bounded whatever the file holds.
struct PieceReader {
    FILE* f;
    int carry[2];
    int carried;

    int get() {
        if (carried == 0) return std::fgetc(f);
        const int c = carry[0];
        carry[0] = carry[1];
        carried--;
        return c;
    }
    void put_back(int c) { carry[carried++] = c; }

    // false at the end of the file with nothing read.
    bool next(char* buf, int* n) {
        *n = 0;
        bool any = false;
        for (;;) {
            const int c = get();
            if (c == EOF) return any;
            any = true;
            if (c == '\n') return true;
            if (*n == PIECE) {
                if (c == '\r') {
                    const int after = get();
                    if (after == '\n' || after == EOF) return true;
                    put_back(c);
                    put_back(after);
                } else {
                    put_back(c);
                }
                return true;
            }
            buf[(*n)++] = static_cast<char>(c);
        }
    }
};

// The piece of a file line as paragraph text: it ends at its first carriage
// return; a tab stays a tab and every other control character becomes a
// blank.
int convert_piece(const char* p, int n, char* out) {
    int k = 0;
    for (; k < n && p[k] != '\r'; k++) {
        const unsigned char c = static_cast<unsigned char>(p[k]);
        out[k] = (c < 32 && c != '\t') ? ' ' : static_cast<char>(c);
    }
    out[k] = '\0';
    return k;
}

// Adds one piece at line i; returns the index after it.
int load_piece(int i, const char* p, int n) {
    Document& d = document;
    if (n > d.paragraph_size) {
        char* grown = static_cast<char*>(std::realloc(d.paragraph, static_cast<size_t>(n) + 1));
        if (!grown) std::abort();
        d.paragraph = grown;
        d.paragraph_size = n;
    }
    const int len = convert_piece(p, n, d.paragraph);
    if (len == 0) {
        set_line(i, "", 0);
        return i + 1;
    }
    return wrap_paragraph(i, -1);
}

}  // namespace

int document_load(const char* path) {
    Document& d = document;
    document_clear();
    editor_config.modified = 0;
    std::strncpy(editor_config.file_name, path, FILE_NAME_SIZE - 1);
    editor_config.file_name[FILE_NAME_SIZE - 1] = '\0';
    FILE* f = fopen_regular(path);
    if (!f) return 1;

    static char piece[PIECE + 1];
    PieceReader reader{f, {0, 0}, 0};
    int i = 0;
    int n = 0;
    while (i < d.max_lines && reader.next(piece, &n)) i = load_piece(i, piece, n);
    std::fclose(f);
    editor_config.modified = 0;
    return 0;
}

int document_save(const char* path) {
    const Document& d = document;
    const bool empty = d.count <= 0 || (d.count == 1 && line_length(0) == 0);
    if (empty) {
        // An empty comment leaves no file.
        if (std::remove(path) != 0 && errno != ENOENT) return 1;
        editor_config.modified = 0;
        return 0;
    }

    std::vector<char> out;
    for (int i = 0; i < d.count; i++) {
        TextLine* t = line_at(i);
        if (t) out.insert(out.end(), t->text, t->text + t->len);
        if (t && (t->flags & LINE_CONTINUED)) {
            out.push_back(' ');
        } else {
            out.push_back('\r');
            out.push_back('\n');
        }
    }
    if (line_length(d.count - 1) == 0) {
        out.push_back('\r');
        out.push_back('\n');
    }
    // A failed write keeps the document marked modified, so leaving the
    // editor later tries again.
    if (write_file_replacing(path, out.data(), out.size()) != 0) return 1;
    editor_config.modified = 0;
    return 0;
}
