// File access shared by every part that reads or writes the user's files.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

// Opens an existing regular file for reading. Anything else (missing,
// unreadable, a directory, a FIFO, a device) gives -1 / nullptr, so a special
// file where a data file belongs can never block or feed endless bytes.
int open_regular_file(const char* path);
FILE* fopen_regular(const char* path);

// Reads a whole regular file of at most `max_size` bytes; false when it
// cannot be opened, is larger, or a read fails part-way.
bool read_regular_file(const char* path, size_t max_size, std::string& out);

// Replaces the file at `path` with `size` bytes: they go to a temporary file
// in the same folder, reach the disk, and are renamed over the old file only
// when complete, so a failed or interrupted save never costs the old file.
// A path that is a symbolic link keeps pointing where it did: the link's
// target is the file replaced. 0 on success, 1 on failure (the old file is
// then untouched, and the failure is remembered for report_save_failures).
// With `follow_links` false a link at `path` is itself replaced by the new
// file and whatever it pointed to stays as it was: for files the program
// names and numbers itself, where a link is never the user's choice.
int write_file_replacing(const char* path, const void* data, size_t size, bool follow_links = true);

// Failed saves since the last forget_save_failures, one line each on `out`
// ("**Error: Could not save "<path>": <reason>"); returns how many.
int report_save_failures(FILE* out);
// The same lines as messages for the user (report in base/platform.h).
int report_save_failures();
void forget_save_failures();
// Remembers a failed save that did not go through write_file_replacing.
void note_save_failure(const char* path, int error);
// Remembers a save refused for a reason of the program's own (reported
// like an error's).
void note_save_refused(const char* path, const char* reason);

// Where a save of `path` really lands: the final target when `path` is a
// symbolic link (followed even when the target does not exist yet),
// otherwise `path` itself.
std::string resolve_save_target(const char* path);

// Renames `path` to `path` + `suffix`, or, when that name is taken, to
// `path` + `suffix` + ".1", ".2", ...; no existing file is ever replaced.
// The name used goes to `moved_to`. 0 on success, 1 on failure.
int move_aside(const char* path, const char* suffix, std::string& moved_to);
