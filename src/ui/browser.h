// The file browser.
#pragma once

// kind 1: calculator files under 92/, sent over the link; kind 2: button
// mappings under kbd/. 1 loaded, -1 loading failed, 0 nothing chosen.
int browse_and_load(int kind);
// The subdirectories of `path` (names ending in "/"), sorted, at most
// `max_count`; each entry of `names` is the caller's own copy (malloc'd).
int list_subdirectories(const char* path, int max_count, char** names);
