// The file browser: a full-screen list of the calculator files under 92/
// or the button mappings under kbd/, with folders to climb into and out of.
#pragma once
#include <cstdint>

#include "base/dir_listing.h"

struct PadState;

// kind 1: calculator files under 92/, sent over the link; kind 2: button
// mappings under kbd/. 1 loaded, -1 loading failed, 0 nothing chosen.
int browse_and_load(int kind);


constexpr int BROWSER_LINES = 20;

// The one listing: entries in displayed order.
struct BrowserListing {
    int kind;  // what the current browse shows besides directories
    int count;
    BrowserEntry* order[BROWSER_MAX_ENTRIES];
};
extern BrowserListing browser_listing;

// Selected index, remembered for the whole run and shared by both kinds.
extern int browser_selected;

// One visit of the browser screen.
struct BrowserVisit {
    char path[BROWSER_PATH_MAX + 1];  // the working directory, ending in "/"
    int top;                          // first visible line
    int keyboard_shown;
    int letter_continues;             // the last letter jump succeeded
};

void list_directory(const char* path);
// Keeps the selection within the listing and the view around it.
void limit_view(BrowserVisit* v);
// Index of the entry whose name starts with the letter `code` (any case),
// or -1; with `continues` set and the same letter as the last successful
// search, the entry right after that match when it has the letter too.
int find_by_letter(int code, int continues);
// What a selection code of the on-screen keyboard does in a visit.
void browser_keyboard_result(BrowserVisit* v, int code, PadState* pad);
// What a button mask does in a visit (the first matching button acts):
// 1 a file was chosen (its path in `chosen`), -1 leave, 0 stay.
int browser_buttons(BrowserVisit* v, uint32_t mask, char* chosen);
// The screen: 1 with the chosen file's path in `chosen` (which holds
// BROWSER_PATH_MAX + BROWSER_NAME_BYTES bytes), `current_dir` then that
// file's directory; 0 when the user leaves.
int browse(char* current_dir, char* chosen);
// The current directory of each kind (index kind - 1), set at the first use.
extern char browser_dirs[2][BROWSER_PATH_MAX + 1];
// The browser as at start-up: an empty listing, the first entry selected,
// no directory set for either kind and no letter search to continue.
void browser_reset();
