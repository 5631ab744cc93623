/*
 * Formats the machine's file paths into fixed buffers and looks up assets in at most two folders.
 * build_machine_paths reads settings.base_dir when called, so a later change of that directory
 * takes effect only after another call.
 */
#include "base/paths.h"

#include <sys/stat.h>

#include <cstdio>

#include "base/settings.h"

char rom_path[128];
char mem_path[128];
char link_path[128];
int startup_pending = 1;

void build_path(char (&out)[128], const char* suffix) {
    int n = std::snprintf(out, sizeof out, "%s%s", settings.base_dir, suffix);
    // snprintf returns the full length it needed, so 127 characters fit with their terminator,
    // while 128 or more means the text was cut.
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
        if (stat(last.c_str(), &st) == 0) return last;
    }
    return last.empty() ? std::string("./") + name : last;
}

void set_asset_folders(const char* first, const char* second) {
    asset_folders[0] = first ? first : "";
    asset_folders[1] = second ? second : "";
}

void paths_reset() {
    rom_path[0] = mem_path[0] = link_path[0] = '\0';
    set_asset_folders(nullptr, nullptr);
    startup_pending = 1;
}
