// The comment document: a table of display lines that together form
// word-wrapped paragraphs, the line operations every edit is made of, and
// the comment file, in which each paragraph is one line.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int MAX_LINES = 50000;
constexpr int MAX_LINE_LENGTH = 2048;
constexpr int LAST_COLUMN = MAX_LINE_LENGTH - 1;  // also the goal that means "line end"
constexpr int WRAP_WIDTH = 53;
constexpr int VISIBLE_COLUMNS = 53;
constexpr int VISIBLE_ROWS = 24;
constexpr int FILE_NAME_SIZE = 128;

constexpr uint8_t LINE_CONTINUED = 0x01;  // the paragraph goes on in the next line

// One display line. text holds len characters and a terminating NUL in
// capacity + 1 bytes, or is null in a line that has never held text. No
// character of a line is NUL.
//
// gap holds the separators word wrap took out after this line's text (none
// where a word too long for a line was broken inside it, and whatever
// blanks, tabs or other separators the user typed there otherwise). They
// are not shown, but the paragraph's text is its lines' texts each followed
// by its gap, so rebuilding or saving a paragraph gives back exactly what
// was typed. gap is null when gap_len is 0.
struct TextLine {
    char* text;
    uint16_t len;
    uint16_t capacity;
    uint8_t flags;
    char* gap;
    uint32_t gap_len;
};

struct Document {
    TextLine** lines;  // max_lines entries; a null entry is an absent line
    int count;
    int max_line_length;
    int max_lines;
    char* paragraph;  // one paragraph's text while it is wrapped
    int paragraph_size;
    int top_line;
    int first_column;
    int cursor_line;
    int cursor_column;  // may lie beyond the end of its line
    uint32_t blink_time;
    int blink_phase;
    int moved;
    int end_of_line_mode;
    int goal_column;
    int sel_start_line, sel_start_column;
    int sel_end_line, sel_end_column;
    int sel_active;
};

struct ClipNode {
    ClipNode* next;
    TextLine* line;
};
struct Clipboard {
    ClipNode* first;
    ClipNode* last;
    int count;
};

struct EditorConfig {
    char file_name[FILE_NAME_SIZE];
    int modified;
    // The file named file_name exists but was not loaded whole (it could not
    // be read, or holds more than the document does): saving over it would
    // destroy what was not loaded, so document_save refuses that path while
    // that same file (keep_device, keep_inode, when they could be found) is
    // still there.
    int keep_file;
    int keep_identified;
    uint64_t keep_device;
    uint64_t keep_inode;
    const char* line_ends;
    int expand_tabs;
    int tab_width;
    int text_colour;  // palette entry
    int background;   // palette entry; 16 stands for the help picture
    int visible_columns;
    int visible_rows;
    int wrap_width;
    int word_wrap;
};

extern Document document;
extern Clipboard clipboard;
extern EditorConfig editor_config;

// The line at index i, or null when it is absent or outside the table.
TextLine* line_at(int i);
inline int line_length(int i) {
    TextLine* t = line_at(i);
    return t ? t->len : 0;
}
// Line i, made the empty string first if it is absent; null only outside
// the table.
TextLine* create_line(int i);

// The separators taken out after a line (gap), replaced; n 0 for none.
void set_gap(TextLine* line, const char* text, uint32_t n);

// Line operations; each marks the document modified.
TextLine* new_text_line();
void grow_line(TextLine* line, int n);
TextLine* set_line(int i, const char* text, int n);
TextLine* insert_line(int i, const char* text, int n);
void delete_line(int i);
void delete_lines(int i, int n);
void split_line(int i, int c);
int join_lines(int i);
int insert_char(int i, int c, char ch);
void delete_char_at(int c);
void delete_char_before(int c);
void delete_range(int line, int from, int to);

// The cursor kept on the document and on screen.
// Keeps the column within the line table's width and on screen; with
// update_goal, a horizontal move also sets the column vertical moves
// return to.
void clamp_column(bool update_goal);
// Keeps the cursor on a line of the document and on screen.
void clamp_line();

// Document operations.
void editor_init();
// The document, clipboard and configuration as at start-up: every line, the
// line table and the paragraph buffer released, the clipboard emptied and
// the configuration cleared, so that editor_ready is false again.
void document_reset();
int editor_ready();
void document_clear();
void document_new(const char* name);
// Loads the comment file, one paragraph per line: a line ends at CR LF, at
// LF or at a CR alone, and the last one needs no line end. 0 when the file
// was read, 1 when it cannot be opened (the document is then one empty
// line). A file that exists but is not loaded whole (it cannot be opened or
// read, or holds more than the document does) is named on the standard
// output and marked keep_file; the document holds what could be loaded.
int document_load(const char* path);
// Writes each paragraph as one line ended by CR LF; a document of one empty
// line removes the file instead. The table's trailing absent lines, left by
// its line operations and never typed, are not paragraphs. 0 saved; 1 when
// it could not be written or keep_file refuses the path (the failure is
// remembered for report_save_failures).
int document_save(const char* path);
int wrap_paragraph(int i, int offset);
void rewrap_paragraph(int i);
void rewrap_current();
// The cursor's line split at the cursor, which moves to the start of the
// new line; both paragraphs wrapped again.
void break_line_at_cursor();

// The clipboard's nodes with their lines, released.
void clipboard_clear();
void free_text_line(TextLine* line);
