// The editor's commands: cursor movement with a remembered goal column, the
// selection and clipboard, and the edits, each ending with its paragraph
// wrapped again and the view following the cursor.
#pragma once

struct PadState;

void follow_selection();
int selection_nonempty();
// Whether (line, column) is a selected character.
int is_selected(int line, int column);

void cursor_up();
void cursor_down();
void cursor_left();
void cursor_right();
void line_start();
void line_end();
void document_start();
void document_end();
void page_up();
void page_down();
void word_left();
void word_right();
void cursor_to_pointer(const PadState* pad);

void toggle_selection();
void copy_selection();
void cut_selection();
void paste_clipboard();

void type_char(char ch);
void backspace();
void delete_forward();
void new_line();
void clear_line();
void reformat_paragraph();
