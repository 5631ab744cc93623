/*
 * Builds the machine's file paths in fixed buffers and finds assets by name. The path buffers are
 * copies, so settings.base_dir must be set before build_machine_paths runs, and a later change to
 * it needs another call. Asset lookups share two pieces of state, the folder pair and the embedded
 * table, which the setters replace and paths_reset clears. asset_path consults the folders alone,
 * while open_asset and list_asset_subfolders draw on the embedded table as well.
 */
#include "base/paths.h"

#include <sys/stat.h>

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/dir_listing.h"
#include "base/files.h"
#include "base/settings.h"

char rom_path[128];
char mem_path[128];
char link_path[128];
int startup_pending = 1;

void build_path(char (&out)[128], const char* suffix) {
    // snprintf returns the length the whole path needs, so 128 or more means it was cut: a
    // 118-character base directory plus "/ti92.rom" makes 127 and fits, 119 makes 128 and leaves
    // the buffer empty.
    int n = std::snprintf(out, sizeof out, "%s%s", settings.base_dir, suffix);
    if (n < 0 || n >= static_cast<int>(sizeof out)) out[0] = '\0';
}

void build_machine_paths() {
    build_path(rom_path, "/ti92.rom");
    build_path(mem_path, "/ti92.mem");
    build_path(link_path, "/dev/ti");
}

static std::string asset_folders[2];

std::string asset_path(const char* name) {
    std::string last;
    for (const std::string& folder : asset_folders) {
        if (folder.empty()) continue;
        last = folder + "/" + name;
        struct stat st;
        // stat accepts a folder as well as a file, whereas open_asset passes over anything but a
        // regular file, so the two can settle on different folders for one name.
        if (stat(last.c_str(), &st) == 0) return last;
    }
    return last.empty() ? std::string("./") + name : last;
}

void set_asset_folders(const char* first, const char* second) {
    // A null becomes the empty string, which every lookup skips as unset.
    asset_folders[0] = first ? first : "";
    asset_folders[1] = second ? second : "";
}

static EmbeddedAssets embedded;

void set_embedded_assets(const EmbeddedAssets& assets) { embedded = assets; }

FILE* open_asset(const char* name) {
    bool any_folder = false;
    for (const std::string& folder : asset_folders) {
        if (folder.empty()) continue;
        any_folder = true;
        if (FILE* f = fopen_regular((folder + "/" + name).c_str())) return f;
    }
    if (!any_folder && !embedded.find)
        if (FILE* f = fopen_regular((std::string("./") + name).c_str())) return f;
    const uint8_t* data = nullptr;
    size_t size = 0;
    // An embedded asset of zero bytes counts as not found.
    if (!embedded.find || !embedded.find(name, &data, &size) || size == 0) return nullptr;
    // Read-only: the stream never writes into the embedded bytes.
    return fmemopen(const_cast<uint8_t*>(data), size, "rb");
}

int list_asset_subfolders(const char* folder, int max_count, char** names) {
    std::vector<std::string> found;
    int sources = 0;  // listings with anything in them
    // The path must end in "/", because the directory reader joins it to entry names without
    // adding a separator.
    auto take = [&found, &sources](const std::string& path) {
        char* listed[BROWSER_MAX_ENTRIES];
        const int n = list_subdirectories(path.c_str(), BROWSER_MAX_ENTRIES, listed);
        sources += n > 0;
        for (int i = 0; i < n; i++) {
            found.emplace_back(listed[i]);
            std::free(listed[i]);
        }
    };
    bool any_folder = false;
    for (const std::string& f : asset_folders) {
        if (f.empty()) continue;
        any_folder = true;
        take(f + "/" + folder + "/");
    }
    if (!any_folder && !embedded.name_at) take(std::string("./") + folder + "/");
    // An embedded "folder/sub/file" names the subfolder "sub/".
    const std::string prefix = std::string(folder) + "/";
    bool any_embedded = false;
    for (int i = 0; embedded.name_at && embedded.name_at(i); i++) {
        const std::string name = embedded.name_at(i);
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        // With folder "graphics" the prefix is 9 long; in "graphics/default/keys1.png" the next
        // slash is at 16, so 8 characters, "default/", are taken. A file directly in the folder
        // has no further slash and is skipped.
        const size_t slash = name.find('/', prefix.size());
        if (slash == std::string::npos || slash == prefix.size()) continue;
        found.push_back(name.substr(prefix.size(), slash + 1 - prefix.size()));
        any_embedded = true;
    }
    // One folder's listing alone keeps the order the listing gives it.
    if (any_embedded || sources > 1)
        std::sort(found.begin(), found.end(), [](const std::string& a, const std::string& b) {
            // Names equal but for case are ordered by their bytes, which puts exact duplicates
            // side by side; unique below removes only neighbours.
            const int c = strcasecmp(a.c_str(), b.c_str());
            return c != 0 ? c < 0 : a < b;
        });
    found.erase(std::unique(found.begin(), found.end()), found.end());
    int count = 0;
    for (const std::string& s : found) {
        // The limit applies after merging, so duplicates use up none of it.
        if (count == max_count) break;
        names[count++] = strdup(s.c_str());
    }
    return count;
}

void paths_reset() {
    rom_path[0] = mem_path[0] = link_path[0] = '\0';
    set_asset_folders(nullptr, nullptr);
    embedded = EmbeddedAssets{};
    startup_pending = 1;
}
