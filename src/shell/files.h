// File access shared by every part that reads or writes the user's files.
#pragma once
#include <cstddef>
#include <cstdio>

// Opens an existing regular file for reading. Anything else (missing,
// unreadable, a directory, a FIFO, a device) gives -1 / nullptr, so a special
// file where a data file belongs can never block or feed endless bytes.
int open_regular_file(const char* path);
FILE* fopen_regular(const char* path);

// Replaces the file at `path` with `size` bytes: they go to a temporary file
// in the same folder, reach the disk, and are renamed over the old file only
// when complete, so a failed or interrupted save never costs the old file.
// 0 on success, 1 on failure (the old file is then untouched).
int write_file_replacing(const char* path, const void* data, size_t size);
