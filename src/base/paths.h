// The paths of the files the machine itself opens, built once at start-up
// from the base directory, and whether start-up is still under way.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

extern char rom_path[128];
extern char mem_path[128];
extern char link_path[128];

// 1 until start-up has restored the memory file (or booted afresh): until
// then no save may replace the memory file.
extern int startup_pending;

// base_dir + suffix into a 128-byte buffer. A path that would not fit is left
// empty rather than cut short, so nothing ever opens a truncated name.
void build_path(char (&out)[128], const char* suffix);
// rom_path, mem_path and link_path from the current base directory.
void build_machine_paths();
// The pictures, keyboard skins and help text: `name` in the working
// directory ("./name"), or, once asset folders are set, in the first of them
// that holds it (a file or a folder of that name), else in the last.
std::string asset_path(const char* name);
// Up to two folders, searched in this order; null for none.
void set_asset_folders(const char* first, const char* second);

// Assets a front end carries inside itself (the libretro core's pictures,
// skins and help), consulted for a name no asset folder holds as a regular
// file: a folder overrides them file by file. Names are relative, with "/"
// between folders ("graphics/default/keys1.png").
struct EmbeddedAssets {
    // The whole asset of that name, its bytes kept for the program's life;
    // false for a name not carried.
    bool (*find)(const char* name, const uint8_t** data, size_t* size) = nullptr;
    // The name of asset `index`, null past the last.
    const char* (*name_at)(int index) = nullptr;
};
void set_embedded_assets(const EmbeddedAssets& assets);

// The asset `name` opened for reading: the regular file of that name in the
// first asset folder that has one (in "./" when neither folders nor embedded
// assets are set), else the embedded asset of that name; null for neither.
FILE* open_asset(const char* name);
// The subfolders of asset folder `folder` ("graphics"), names ending in "/",
// from every asset folder and the embedded assets together, each name once,
// sorted without regard to ASCII case; at most `max_count`, each entry the
// caller's own copy (malloc'd).
int list_asset_subfolders(const char* folder, int max_count, char** names);

// Paths empty, start-up pending, assets in the working directory, none
// embedded.
void paths_reset();
