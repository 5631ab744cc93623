// The comment file: one paragraph per line, lines ended by CR LF. Reading
// works on byte counts, so a NUL byte in the file is one more control
// character (shown as a blank) and never cuts a line short.
//
// Whatever is saved must give back the user's text: a file that was not
// loaded whole is never written over, since the save would replace it with
// the part that was loaded.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "editor/document.h"
#include "base/files.h"
#include "base/platform.h"

namespace {

// More than the line table can show as text (50,000 lines of 53); a larger
// file is not loaded whole, and no more of it is read.
constexpr size_t MAX_FILE_BYTES = size_t{4} << 20;

constexpr char REFUSED[] = "it was not loaded whole, and saving would lose the rest of it";

// Marks the file at path as one that must not be written over: the
// document does not hold all of it.
void keep(const char* path) {
    struct stat st;
    editor_config.keep_file = 1;
    editor_config.keep_identified = stat(path, &st) == 0;
    editor_config.keep_device = editor_config.keep_identified ? static_cast<uint64_t>(st.st_dev) : 0;
    editor_config.keep_inode = editor_config.keep_identified ? static_cast<uint64_t>(st.st_ino) : 0;
}

// Whether saving to path would write over the file keep() marked. Once
// the user has removed or replaced it, nothing of it can be lost.
bool kept(const char* path) {
    if (!editor_config.keep_file || std::strcmp(path, editor_config.file_name) != 0) return false;
    struct stat st;
    if (stat(path, &st) != 0) return errno != ENOENT;
    return !editor_config.keep_identified || (static_cast<uint64_t>(st.st_dev) == editor_config.keep_device &&
                                              static_cast<uint64_t>(st.st_ino) == editor_config.keep_inode);
}

void say_not_loaded_whole(const char* path, const char* reason) {
    report(ReportKind::ERROR, "\"%s\" could not be loaded whole (%s): the editor will not save over it", path, reason);
}

// At most MAX_FILE_BYTES + 1 bytes of the file, so a larger one is known by
// its size; false with errno on a read error.
bool read_start(int fd, std::string& out) {
    char buf[65536];
    while (out.size() <= MAX_FILE_BYTES) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    return true;
}

// A file line as paragraph text in the paragraph buffer (grown to fit): a
// tab stays a tab and every other control character becomes a blank.
void convert_line(const char* p, size_t n) {
    Document& d = document;
    if (n > static_cast<size_t>(d.paragraph_size)) {
        char* grown = static_cast<char*>(std::realloc(d.paragraph, n + 1));
        if (!grown) std::abort();
        d.paragraph = grown;
        d.paragraph_size = static_cast<int>(n);
    }
    for (size_t k = 0; k < n; k++) {
        const unsigned char c = static_cast<unsigned char>(p[k]);
        d.paragraph[k] = (c < 32 && c != '\t') ? ' ' : static_cast<char>(c);
    }
    d.paragraph[n] = '\0';
}

// Drops the lines from i on. The line operations leave an absent or empty
// line after what they add at the end of the table; the loaded document
// holds the file's paragraphs and nothing after them.
void cut_after(int i) {
    Document& d = document;
    for (int k = i; k < d.count; k++) {
        free_text_line(d.lines[k]);
        d.lines[k] = nullptr;
    }
    if (i < d.count) d.count = i;
}

// Adds one file line as the paragraph at line i (the document's end);
// false when the table could not take all of it.
bool add_paragraph(int& i, const char* p, size_t n) {
    Document& d = document;
    if (n == 0) {
        if (!set_line(i, "", 0)) return false;
        i++;
        return true;
    }
    convert_line(p, n);
    const int next = wrap_paragraph(i, -1);
    bool whole = next <= d.max_lines;
    for (int k = i; whole && k < next; k++) whole = line_at(k) != nullptr;
    cut_after(next < d.max_lines ? next : d.max_lines);
    i = next;
    return whole;
}

}  // namespace

int document_load(const char* path) {
    Document& d = document;
    document_clear();
    editor_config.modified = 0;
    editor_config.keep_file = 0;
    std::strncpy(editor_config.file_name, path, FILE_NAME_SIZE - 1);
    editor_config.file_name[FILE_NAME_SIZE - 1] = '\0';
    const int fd = open_regular_file(path);
    if (fd < 0) {
        // A missing file is a new comment; anything else there (unreadable,
        // a folder, a FIFO) is the user's and stays as it is.
        if (errno != ENOENT) {
            const int error = errno;
            keep(path);
            say_not_loaded_whole(path, std::strerror(error));
        }
        return 1;
    }
    std::string bytes;
    std::string problem;
    if (!read_start(fd, bytes)) problem = std::strerror(errno);
    close(fd);
    if (bytes.size() > MAX_FILE_BYTES) {
        bytes.resize(MAX_FILE_BYTES);
        problem = "larger than " + std::to_string(MAX_FILE_BYTES) + " bytes";
    }

    // The document's one empty line is replaced by the first paragraph.
    cut_after(0);
    int i = 0;
    size_t at = 0;
    while (at < bytes.size()) {
        if (i >= d.max_lines) {
            problem = "more lines than the editor holds";
            break;
        }
        size_t end = at;
        while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r') end++;
        if (!add_paragraph(i, bytes.data() + at, end - at)) {
            problem = "more lines than the editor holds";
            break;
        }
        // CR LF is one line end, and so is a CR or an LF alone.
        at = end;
        if (at < bytes.size() && bytes[at++] == '\r' && at < bytes.size() && bytes[at] == '\n') at++;
    }
    if (d.count == 0) set_line(0, "", 0);
    editor_config.modified = 0;
    if (!problem.empty()) {
        keep(path);
        say_not_loaded_whole(path, problem.c_str());
    }
    return 0;
}

int document_save(const char* path) {
    const Document& d = document;
    if (kept(path)) {
        note_save_refused(path, REFUSED);
        return 1;
    }
    int count = d.count;
    while (count > 0 && !line_at(count - 1)) count--;
    const bool empty = count == 0 || (count == 1 && line_length(0) == 0);
    if (empty) {
        // An empty comment leaves no file.
        if (std::remove(path) != 0 && errno != ENOENT) {
            note_save_failure(path, errno);
            return 1;
        }
        editor_config.modified = 0;
        return 0;
    }

    std::vector<char> out;
    for (int i = 0; i < count; i++) {
        const TextLine* t = line_at(i);
        if (t) {
            out.insert(out.end(), t->text, t->text + t->len);
            out.insert(out.end(), t->gap, t->gap + t->gap_len);
        }
        // The paragraph goes on in the next line; the document's last line
        // ends its paragraph whatever its flag says.
        if (t && (t->flags & LINE_CONTINUED) && i + 1 < count) continue;
        out.push_back('\r');
        out.push_back('\n');
    }
    // A failed write keeps the document marked modified, so leaving the
    // editor later tries again.
    if (write_file_replacing(path, out.data(), out.size()) != 0) return 1;
    editor_config.modified = 0;
    return 0;
}
