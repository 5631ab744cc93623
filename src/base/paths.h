// The paths of the files the machine itself opens, built once at start-up
// from the base directory, and whether start-up is still under way.
#pragma once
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

// Paths empty, start-up pending, assets in the working directory.
void paths_reset();
