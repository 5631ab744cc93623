// Directory listings as the file browser and the keyboard skins use them:
// entries of one folder, folders first, sorted by name without regard to the
// case of ASCII letters.
#pragma once

constexpr int BROWSER_MAX_ENTRIES = 2048;
constexpr int BROWSER_PATH_MAX = 255;   // characters of a directory path
constexpr int BROWSER_NAME_BYTES = 258;  // 255 characters, "/" and the terminator

struct BrowserEntry {
    bool is_dir;
    char name[BROWSER_NAME_BYTES];
};

// 1 calculator file (extension starting ".9"), 2 keyboard file (".kbd",
// any case), else 0.
int file_kind(const char* name);

// The subdirectories of `path` (names ending in "/"), sorted, at most
// `max_count`; each entry of `names` is the caller's own copy (malloc'd).
int list_subdirectories(const char* path, int max_count, char** names);

// Folders first, then by name; the order of equal names is left to chance.
void sort_entries(BrowserEntry** e, int n);
// Appends an entry (a folder's name gets its "/"); false for a name too long.
bool add_entry(BrowserEntry* storage, BrowserEntry** order, int* count, bool is_dir, const char* name);
// Reads `path` into storage/order after the `count` entries already there:
// directories always, other entries when their kind is `kind` (0: none).
// Hidden names (and "." and "..") are skipped.
void read_directory(const char* path, int kind, int max, BrowserEntry* storage, BrowserEntry** order, int* count);
