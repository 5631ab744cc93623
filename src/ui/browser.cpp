/*
 * Lets the user walk through folders and pick a file, which is then loaded as a calculator file or
 * a keyboard mapping. browse_and_load picks the starting folder and runs browse, whose loop draws
 * the list, reads one input and turns it into an Outcome. The listing and the selection are global
 * and outlast a visit, while the path, the scroll position and the keyboard flag belong to the
 * BrowserVisit. Handlers may push the selection or scroll position out of range, so limit_view has
 * to run before the next drawing.
 */
#include "ui/browser.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <unistd.h>

#include "base/dir_listing.h"
#include "input/keys.h"
#include "input/osk.h"
#include "input/pad.h"
#include "link/transfer.h"
#include "gfx/draw.h"
#include "ui/menu.h"
#include "input/menu_input.h"
#include "ui/settings.h"

BrowserListing browser_listing;
int browser_selected;
// Indexed by kind - 1. choose_file updates the caller's folder, so a later visit starts there;
// merely walking through folders does not change it.
char browser_dirs[2][BROWSER_PATH_MAX + 1];

namespace {

constexpr int CHOSEN_BYTES = BROWSER_PATH_MAX + BROWSER_NAME_BYTES;
constexpr int LINE_CHARS = 30;
constexpr int KEYBOARD_DX = -20, KEYBOARD_DY = -20;
constexpr int CODE_ENTER1 = 183;

BrowserEntry entry_storage[BROWSER_MAX_ENTRIES];
bool dirs_set;

// Index of the last find_by_letter hit, or -1 when nothing matched.
int last_letter_match = -1;
int last_letter;

// --- The screen --------------------------------------------------------------

}  // namespace

// Brings selection and scroll position back into range, then scrolls just far enough to show the
// selection. The lower bounds are applied after the upper ones, so an empty list ends with both at
// 0 rather than at -1.
void limit_view(BrowserVisit* v) {
    int n = browser_listing.count;
    if (v->top > n - BROWSER_LINES) v->top = n - BROWSER_LINES;
    if (v->top < 0) v->top = 0;
    if (browser_selected > n - 1) browser_selected = n - 1;
    if (browser_selected < 0) browser_selected = 0;
    if (browser_selected >= v->top + BROWSER_LINES) v->top = browser_selected - (BROWSER_LINES - 1);
    if (browser_selected < v->top) v->top = browser_selected;
}

namespace {

int lines_drawn(const BrowserVisit* v) {
    int n = browser_listing.count - v->top;
    return n < BROWSER_LINES ? n : BROWSER_LINES;
}

// Whether the listing holds an entry of the kind being browsed: folders
// ("..", subfolders) alone leave a folder without files.
bool holds_files() {
    for (int i = 0; i < browser_listing.count; i++)
        if (!browser_listing.order[i]->is_dir) return true;
    return false;
}

// Above the list, in the band no line reaches, the folder being shown; a
// path too long for the line keeps its end, which names the folder.
void draw_folder_name(const BrowserVisit* v) {
    constexpr size_t ROOM = 53 - 8;  // the screen's 53 columns, less "Folder: "
    const char* path = v->path;
    const size_t n = std::strlen(path);
    char text[64];
    // A path of 60 characters is over the 45 that fit, so it is shown from offset 18: three dots
    // and its last 42 characters.
    if (n > ROOM)
        std::snprintf(text, sizeof text, "Folder: ...%s", path + n - (ROOM - 3));
    else
        std::snprintf(text, sizeof text, "Folder: %s", path);
    draw_text_on_background(0, 3, text, map_rgb(255, 255, 85));
}

void draw_browser(const BrowserVisit* v) {
    show_help_background();
    draw_folder_name(v);
    const uint16_t selected_colour = map_rgb(0, 255, 255), other_colour = map_rgb(128, 128, 255);
    for (int k = 0; k < lines_drawn(v); k++) {
        int i = v->top + k;
        // The name cut to 30 characters and padded with blanks to 30.
        char text[LINE_CHARS + 1];
        const char* name = browser_listing.order[i]->name;
        size_t n = std::strlen(name);
        if (n > LINE_CHARS) n = LINE_CHARS;
        std::memcpy(text, name, n);
        text[n] = '\0';
        pad_text(text, LINE_CHARS);
        // Row k starts at y = 15 + 10 * k; handle_pointer uses the same figures to find the
        // touched row, so both must change together.
        draw_text_on_background(0, 15 + 10 * k, text, i == browser_selected ? selected_colour : other_colour);
    }
    // One line below the list when the folder holds nothing to load here.
    if (!holds_files())
        draw_text_on_background(0, 15 + 10 * (lines_drawn(v) + 1),
                                browser_listing.kind == 2 ? "No keyboard files in this folder."
                                                          : "No calculator files in this folder.",
                                map_rgb(255, 255, 85));
    if (v->keyboard_shown) {
        place_keyboard(KEYBOARD_DX, KEYBOARD_DY);
        draw_keyboard(0);
    }
    flip_screen();
}

// Cuts the last folder off the path and selects it in the parent's list. "/a/b/" becomes "/a/",
// and "b/" is searched for, since folder names in the listing end in a slash.
void go_up(BrowserVisit* v) {
    if (std::strcmp(v->path, "./") == 0) return;
    size_t len = std::strlen(v->path);
    if (len < 2) return;  // "/" has nothing above it
    v->path[len - 1] = '\0';
    char* slash = std::strrchr(v->path, '/');
    // A relative path with a single part, such as "92/", has no parent to cut back to; its final
    // slash is restored and the listing stays.
    if (!slash) {
        v->path[len - 1] = '/';
        return;
    }
    char came_from[BROWSER_NAME_BYTES];
    std::snprintf(came_from, sizeof came_from, "%s/", slash + 1);
    slash[1] = '\0';
    list_directory(v->path);
    browser_selected = 0;
    for (int i = 0; i < browser_listing.count; i++)
        if (std::strcmp(browser_listing.order[i]->name, came_from) == 0) {
            browser_selected = i;
            // Leaves three entries visible above the folder just left; a negative value for an
            // early entry is corrected by limit_view.
            v->top = i - 3;
            break;
        }
}

// The chosen path and the caller's directory, as for opening a file.
bool choose_file(BrowserVisit* v, char* current_dir, char* chosen) {
    // The listing must not be empty here; open_entry and delete_entry both check that first. The
    // caller's directory is written only once the full path is known to fit.
    const BrowserEntry* e = browser_listing.order[browser_selected];
    int n = std::snprintf(chosen, CHOSEN_BYTES, "%s%s", v->path, e->name);
    if (n < 0 || n >= CHOSEN_BYTES) return false;
    std::memcpy(current_dir, v->path, std::strlen(v->path) + 1);
    return true;
}

enum class Outcome { STAY, CHOSEN, LEAVE };

// A directory path stays within BROWSER_PATH_MAX characters: a folder
// whose path would be longer is not entered.
Outcome open_entry(BrowserVisit* v, char* current_dir, char* chosen) {
    v->letter_continues = 0;
    if (browser_listing.count == 0) return Outcome::STAY;
    const BrowserEntry* e = browser_listing.order[browser_selected];
    // This must come before the general folder case, which would append the name to the path
    // instead of shortening it.
    if (e->is_dir && std::strcmp(e->name, "..") == 0) {
        go_up(v);
        return Outcome::STAY;
    }
    if (e->is_dir) {
        size_t have = std::strlen(v->path), add = std::strlen(e->name);
        if (have + add > BROWSER_PATH_MAX) return Outcome::STAY;
        std::memcpy(v->path + have, e->name, add + 1);
        list_directory(v->path);
        // The scroll position is left as it was; limit_view moves it to the new selection.
        browser_selected = 0;
        return Outcome::STAY;
    }
    return choose_file(v, current_dir, chosen) ? Outcome::CHOSEN : Outcome::STAY;
}

void delete_entry(BrowserVisit* v, char* current_dir, char* chosen) {
    v->letter_continues = 0;
    if (browser_listing.count == 0 || browser_listing.order[browser_selected]->is_dir) return;
    if (!choose_file(v, current_dir, chosen)) return;
    const uint16_t red = map_rgb(255, 0, 0);
    draw_text_on_background(190, 70, "Delete a file", red);
    draw_text_on_background(170, 80, "press X to confirm !", red);
    flip_screen();
    // The press that asked for the deletion must end first, or it could be taken as the answer.
    // The second wait lets go of X before the list reads buttons again, where X opens an entry.
    wait_for_release();
    PadState pad;
    wait_for_button(&pad);
    wait_for_release();
    if (!(pad.buttons & BTN_X)) return;
    BrowserListing& l = browser_listing;
    // Closing the gap leaves the selection on the following entry, or one past the end when the
    // last one went, which limit_view corrects.
    for (int i = browser_selected; i + 1 < l.count; i++) l.order[i] = l.order[i + 1];
    l.count--;
    std::remove(chosen);  // a failed deletion is not reported
}

// Carries out one action per call: with several buttons held, the first matching branch wins, so
// START goes before B and UP before DOWN.
Outcome act_on_buttons(BrowserVisit* v, uint32_t m, const PadState* pad, char* current_dir, char* chosen) {
    if (m & BTN_START) {
        v->keyboard_shown = 1;
        osk_open(pad);
    } else if (m & (BTN_B | BTN_X)) {
        return open_entry(v, current_dir, chosen);
    } else if (m & BTN_Y) {
        v->letter_continues = 0;
        go_up(v);
    } else if (m & (BTN_A | BTN_SELECT)) {
        return Outcome::LEAVE;
    } else if (m & (BTN_UP | BTN_DOWN | BTN_LEFT | BTN_RIGHT)) {
        v->letter_continues = 0;
        // Left and right move by ten. From entry 3, left gives -7, which limit_view turns into 0.
        browser_selected += (m & BTN_UP) ? -1 : (m & BTN_DOWN) ? 1 : (m & BTN_LEFT) ? -10 : 10;
    } else if (m & BTN_RTRIGGER) {
        delete_entry(v, current_dir, chosen);
    }
    return Outcome::STAY;
}

// Codes above 32 are searched for as first letters, and a match only moves the selection. ENTER1
// opens the selected entry, as X does, but only when no name begins with its code. Codes 1 and 2
// put the keyboard away.
Outcome keyboard_selection(BrowserVisit* v, int code, PadState* pad, char* current_dir, char* chosen) {
    if (code > 32) {
        int found = find_by_letter(code, v->letter_continues);
        v->letter_continues = 1;
        if (found >= 0) {
            browser_selected = found;
        } else if (code == CODE_ENTER1) {
            return act_on_buttons(v, BTN_X, pad, current_dir, chosen);
        }
    } else if (code == 1 || code == 2) {
        wait_for_release();
        v->keyboard_shown = 0;
    }
    return Outcome::STAY;
}

Outcome handle_pointer(BrowserVisit* v, PadState* pad, char* current_dir, char* chosen, MenuInput* in) {
    const uint16_t s = pad->pointer_state;
    // The keyboard is drawn over the list, so a pointer inside it must not reach the rows beneath.
    if (v->keyboard_shown && pointer_in_keyboard(pad)) {
        int code = (s & POINTER_RELEASED) ? pointer_select(pad) : pad_select(pad);
        Outcome o = keyboard_selection(v, code, pad, current_dir, chosen);
        if (code == 1 || code == 2) menu_input_forget(in);
        return o;
    }
    const int y = pad->pointer_y;
    const int lines = lines_drawn(v);
    if (y > 15 && y < 15 + 10 * lines) {
        // With y = 37, (37 - 15) / 10 is 2, the third visible row. Touching a row selects it; only
        // a tap also opens it.
        browser_selected = v->top + (y - 15) / 10;
        if (s & POINTER_TAP) return open_entry(v, current_dir, chosen);
    } else if ((s & POINTER_DOWN) && y <= 14) {
        // Holding the pointer above the rows, or below them in the next branch, moves the
        // selection one entry per call, and limit_view scrolls the list along.
        return act_on_buttons(v, BTN_UP, pad, current_dir, chosen);
    } else if ((s & POINTER_DOWN) && y >= 15 + 10 * lines) {
        return act_on_buttons(v, BTN_DOWN, pad, current_dir, chosen);
    } else if ((s & POINTER_RELEASED) && (s & SWIPE_LEFT)) {
        return act_on_buttons(v, BTN_LEFT, pad, current_dir, chosen);
    } else if ((s & POINTER_RELEASED) && (s & SWIPE_RIGHT)) {
        return act_on_buttons(v, BTN_RIGHT, pad, current_dir, chosen);
    }
    return act_on_buttons(v, pad->buttons, pad, current_dir, chosen);
}

}  // namespace

// Replaces the global listing; its kind must be set beforehand, because it is passed on to
// read_directory. The selection is not touched, so callers set or check it themselves.
void list_directory(const char* path) {
    BrowserListing& l = browser_listing;
    l.count = 0;
    int first = 0;
    if (std::strcmp(path, "/") != 0) {
        add_entry(entry_storage, l.order, &l.count, true, "..");
        first = 1;
    }
    read_directory(path, l.kind, BROWSER_MAX_ENTRIES, entry_storage, l.order, &l.count);
    // Sorting starts after "..", which keeps it at the head of the list.
    sort_entries(l.order + first, l.count - first);
}

// Repeating a letter steps to the next entry if that one starts with it too, otherwise back to the
// first match. With "..", "ab", "Ac", "b", pressing A three times gives 1, 2, 1. Only a to z are
// folded to capitals.
int find_by_letter(int code, int continues) {
    auto upper = [](int c) { return c >= 'a' && c <= 'z' ? c - 32 : c; };
    // Code and name bytes are both narrowed to signed char, so a value above 127 still compares
    // equal to the same byte in a name.
    const int c = upper(static_cast<signed char>(code));
    const BrowserListing& l = browser_listing;
    int result = -1;
    if (continues && last_letter_match >= 0 && c == last_letter) {
        int next = last_letter_match + 1;
        // The bound is checked because the remembered index may come from a longer listing.
        if (next < l.count && upper(static_cast<signed char>(l.order[next]->name[0])) == c) result = next;
    }
    for (int i = 0; result < 0 && i < l.count; i++)
        if (upper(static_cast<signed char>(l.order[i]->name[0])) == c) result = i;
    last_letter_match = result;
    last_letter = c;
    return result;
}

// Applies a single keyboard code outside the browse loop. The outcome is dropped, and the folder
// and chosen path go to local buffers, so the caller sees only the changed visit and selection.
void browser_keyboard_result(BrowserVisit* v, int code, PadState* pad) {
    char current[BROWSER_PATH_MAX + 1], chosen[CHOSEN_BYTES];
    std::memcpy(current, v->path, sizeof current);
    keyboard_selection(v, code, pad, current, chosen);
    limit_view(v);
}

// Applies one button mask outside the loop: 1 when a file was chosen, -1 for leaving, 0 otherwise.
// `chosen` needs room for CHOSEN_BYTES.
int browser_buttons(BrowserVisit* v, uint32_t mask, char* chosen) {
    char current[BROWSER_PATH_MAX + 1];
    PadState pad{};
    pad.buttons = mask;
    Outcome o = act_on_buttons(v, mask, &pad, current, chosen);
    limit_view(v);
    return o == Outcome::CHOSEN ? 1 : o == Outcome::LEAVE ? -1 : 0;
}

// Returns 1 with the full path in `chosen`, or 0 when the user leaves. `current_dir` must end in a
// slash, since names are appended directly, and must have room for BROWSER_PATH_MAX + 1 bytes.
int browse(char* current_dir, char* chosen) {
    BrowserVisit v{};
    std::snprintf(v.path, sizeof v.path, "%s", current_dir);
    list_directory(v.path);
    // The selection survives from the previous visit, whose listing may have been longer.
    if (browser_selected >= browser_listing.count) browser_selected = 0;
    MenuInput in;
    menu_input_begin(&in);
    for (;;) {
        draw_browser(&v);
        PadState pad;
        menu_input_next(&in, &pad);
        Outcome o;
        // Pointer input is handled first, then the on-screen keyboard if shown, and plain buttons
        // last.
        if (pad.pointer_state != 0) {
            o = handle_pointer(&v, &pad, current_dir, chosen, &in);
        } else if (v.keyboard_shown) {
            int code = pad_select(&pad);
            o = keyboard_selection(&v, code, &pad, current_dir, chosen);
            if (code == 1 || code == 2) menu_input_forget(&in);
        } else {
            o = act_on_buttons(&v, pad.buttons, &pad, current_dir, chosen);
        }
        if (o == Outcome::CHOSEN) return 1;
        if (o == Outcome::LEAVE) return 0;
        limit_view(&v);
    }
}

void browser_reset() {
    browser_listing = BrowserListing{};
    browser_selected = 0;
    for (auto& d : browser_dirs) d[0] = '\0';
    // Makes the next browse_and_load build both starting folders from settings.base_dir again.
    dirs_set = false;
    last_letter_match = -1;
    last_letter = 0;
}

// Returns 1 when a file was loaded, 0 when none was chosen or the kind is unknown, and -1 when the
// chosen file could not be loaded.
int browse_and_load(int kind) {
    if (kind != 1 && kind != 2) return 0;
    if (!dirs_set) {
        std::snprintf(browser_dirs[0], sizeof browser_dirs[0], "%s/92/", settings.base_dir);
        std::snprintf(browser_dirs[1], sizeof browser_dirs[1], "%s/kbd/", settings.base_dir);
        dirs_set = true;
    }
    browser_listing.kind = kind;
    wait_for_release();
    char chosen[CHOSEN_BYTES];
    int result = 0;
    if (browse(browser_dirs[kind - 1], chosen)) {
        struct stat st;
        if (stat(chosen, &st) != 0) {
            result = -1;
        } else {
            // The file's own kind picks the loader, not the kind being browsed; anything other
            // than 1 or 2 counts as a failure.
            int k = file_kind(chosen);
            int failed = k == 1 ? load_program(chosen) : k == 2 ? load_mapping(chosen) : 1;
            result = failed == 0 ? 1 : -1;
        }
    }
    wait_for_release();
    return result;
}
