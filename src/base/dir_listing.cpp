#include "base/dir_listing.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// Sort key of a name: ASCII letters as capitals; a Shift JIS lead byte
// (0x81-0x9F, 0xE0-0xEF) and the byte after it unchanged.
void sort_key(const char* name, char* key) {
    const unsigned char* s = reinterpret_cast<const unsigned char*>(name);
    size_t i = 0;
    for (; s[i]; i++) {
        unsigned char c = s[i];
        if ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xEF)) {
            key[i] = static_cast<char>(c);
            if (!s[i + 1]) break;
            i++;
            key[i] = static_cast<char>(s[i]);
            continue;
        }
        key[i] = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    }
    key[i + (s[i] ? 1 : 0)] = '\0';
}

// Directories first; then the keys byte by byte as signed values, the
// terminator included, so bytes 0x80-0xFF sort before the end of a name.
int compare_entries(const BrowserEntry* a, const BrowserEntry* b) {
    if (a->is_dir != b->is_dir) return a->is_dir ? -1 : 1;
    char ka[BROWSER_NAME_BYTES], kb[BROWSER_NAME_BYTES];
    sort_key(a->name, ka);
    sort_key(b->name, kb);
    for (size_t i = 0;; i++) {
        int x = static_cast<signed char>(ka[i]), y = static_cast<signed char>(kb[i]);
        if (x != y) return x < y ? -1 : 1;
        if (x == 0) return 0;
    }
}

// Shuffled, then a quicksort with the first entry of each range as pivot;
// the smaller side is sorted by recursion, so the depth stays logarithmic.
void quicksort(BrowserEntry** e, int lo, int hi) {
    while (lo < hi) {
        BrowserEntry* pivot = e[lo];
        int store = lo;
        for (int i = lo + 1; i <= hi; i++)
            if (compare_entries(e[i], pivot) < 0) {
                store++;
                BrowserEntry* t = e[i];
                e[i] = e[store];
                e[store] = t;
            }
        e[lo] = e[store];
        e[store] = pivot;
        if (store - lo < hi - store) {
            quicksort(e, lo, store - 1);
            lo = store + 1;
        } else {
            quicksort(e, store + 1, hi);
            hi = store - 1;
        }
    }
}

}  // namespace

void sort_entries(BrowserEntry** e, int n) {
    for (int i = n - 1; i > 0; i--) {
        int j = std::rand() % (i + 1);
        BrowserEntry* t = e[i];
        e[i] = e[j];
        e[j] = t;
    }
    quicksort(e, 0, n - 1);
}

bool add_entry(BrowserEntry* storage, BrowserEntry** order, int* count, bool is_dir, const char* name) {
    size_t len = std::strlen(name);
    if (len + 2 > BROWSER_NAME_BYTES) return false;
    BrowserEntry* e = &storage[*count];
    e->is_dir = is_dir;
    std::memcpy(e->name, name, len);
    if (is_dir && std::strcmp(name, "..") != 0) e->name[len++] = '/';
    e->name[len] = '\0';
    order[(*count)++] = e;
    return true;
}

namespace {

bool entry_is_dir(const char* dir, const dirent* d) {
    if (d->d_type != DT_UNKNOWN) return d->d_type == DT_DIR;
    char full[BROWSER_PATH_MAX + BROWSER_NAME_BYTES + 1];
    struct stat st;
    int n = std::snprintf(full, sizeof full, "%s%s", dir, d->d_name);
    return n > 0 && n < static_cast<int>(sizeof full) && stat(full, &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// Reads `path` into storage/order after the `count` entries already there:
// directories always, other entries when their kind is `kind` (0: none).
// Hidden names (and "." and "..") are skipped.
void read_directory(const char* path, int kind, int max, BrowserEntry* storage, BrowserEntry** order, int* count) {
    DIR* d = opendir(path);
    if (!d) return;
    while (*count < max) {
        dirent* ent = readdir(d);
        if (!ent) break;
        if (ent->d_name[0] == '.') continue;
        bool is_dir = entry_is_dir(path, ent);
        if (!is_dir && (kind == 0 || file_kind(ent->d_name) != kind)) continue;
        add_entry(storage, order, count, is_dir, ent->d_name);
    }
    closedir(d);
}

int file_kind(const char* name) {
    const char* dot = std::strrchr(name, '.');
    if (!dot) return 0;
    if (dot[1] == '9') return 1;
    if (strcasecmp(dot, ".kbd") == 0) return 2;
    return 0;
}

int list_subdirectories(const char* path, int max_count, char** names) {
    if (max_count > BROWSER_MAX_ENTRIES) max_count = BROWSER_MAX_ENTRIES;
    if (max_count <= 0) return 0;
    BrowserEntry* storage = static_cast<BrowserEntry*>(std::malloc(sizeof(BrowserEntry) * max_count));
    BrowserEntry** order = static_cast<BrowserEntry**>(std::malloc(sizeof(BrowserEntry*) * max_count));
    int count = 0;
    if (storage && order) {
        read_directory(path, 0, max_count, storage, order, &count);
        sort_entries(order, count);
        for (int i = 0; i < count; i++) names[i] = strdup(order[i]->name);
    }
    std::free(storage);
    std::free(order);
    return count;
}
