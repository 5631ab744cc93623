// The help viewer: ./help.txt on the help picture, 24 rows of 53
// characters, scrolled by line or page with the d-pad or the pointer.
#include "ui/help.h"

#include <cstdio>
#include <cstring>

#include "input/pad.h"
#include "base/files.h"
#include "base/paths.h"
#include "gfx/draw.h"
#include "ui/menu.h"
#include "input/menu_input.h"

namespace {

constexpr int MAX_LINES = 4096;
constexpr int ROWS = 24;
constexpr int COLUMNS = 53;
constexpr int ROW_HEIGHT = 10;
// The pointer scrolls a line while resting on the top or bottom strip.
constexpr int TOP_STRIP = 20;
constexpr int BOTTOM_STRIP = 220;

// Read at the first opening and kept for the run. -1: not read yet; 0 (an
// empty file) is read again at the next opening.
char* lines[MAX_LINES];
int line_count = -1;
int help_top;

void store_line(const char* text) {
    const size_t n = std::strlen(text);
    char* copy = new char[n + 1];
    std::memcpy(copy, text, n + 1);
    lines[line_count++] = copy;
}

void load_help() {
    help_top = 0;
    FILE* f = open_asset("help.txt");
    if (!f) {
        line_count = 0;
        store_line("no help file found !");
        return;
    }
    line_count = 0;
    // A line longer than 511 characters becomes several rows.
    char buffer[512];
    while (line_count < MAX_LINES && std::fgets(buffer, sizeof buffer, f)) {
        buffer[std::strcspn(buffer, "\n")] = '\0';
        buffer[std::strcspn(buffer, "\r")] = '\0';
        store_line(buffer);
    }
    std::fclose(f);
}

void draw_help() {
    show_help_background();
    const uint16_t c = map_rgb(0, 255, 255);
    for (int r = 0; r < ROWS; r++) {
        char row[512] = "";
        if (help_top + r < line_count) std::snprintf(row, sizeof row, "%s", lines[help_top + r]);
        // The cut counts bytes, so a row of two-byte letters holds fewer.
        pad_text(row, COLUMNS);
        draw_text_on_background(0, ROW_HEIGHT * r, row, c);
    }
    flip_screen();
}

void line_up() {
    if (help_top > 0) help_top--;
}
void line_down() {
    if (help_top + 1 < line_count) help_top++;
}
void page_up() { help_top = help_top > ROWS ? help_top - ROWS : 0; }
void page_down() {
    if (help_top + ROWS + 1 < line_count) help_top += ROWS;
}

// The pointer's share of a poll; false when it leaves the poll to the
// buttons. A finger resting on a strip scrolls on every poll; a tap there
// arrives after contact has ended and does nothing.
bool pointer_scroll(const PadState& pad) {
    const bool contact = pad.pointer_state & POINTER_DOWN;
    if (pad.pointer_y > BOTTOM_STRIP) {
        if (!contact) return false;
        line_down();
    } else if (pad.pointer_y < TOP_STRIP) {
        if (!contact) return false;
        line_up();
    } else if (pad.pointer_state & (SWIPE_LEFT | SWIPE_UP)) {
        page_up();
    } else if (pad.pointer_state & (SWIPE_RIGHT | SWIPE_DOWN)) {
        page_down();
    } else {
        return false;
    }
    return true;
}

}  // namespace

void help_reset() {
    for (int i = 0; i < line_count; i++) {
        delete[] lines[i];
        lines[i] = nullptr;
    }
    line_count = -1;
    help_top = 0;
}

int help_viewer() {
    MenuInput in;
    menu_input_begin(&in);
    if (line_count <= 0) load_help();
    for (;;) {
        draw_help();
        PadState pad;
        menu_input_next(&in, &pad);
        if (pointer_scroll(pad)) continue;
        const uint32_t b = pad.buttons;
        if (b & BTN_SELECT) break;
        if (b & BTN_UP)
            line_up();
        else if (b & BTN_DOWN)
            line_down();
        else if (b & BTN_LEFT)
            page_up();
        else if (b & BTN_RIGHT)
            page_down();
    }
    wait_for_release();
    return 1;
}
