#include "base/files.h"

#include "base/platform.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

int open_regular_file(const char* path) {
    // Non-blocking so that opening a FIFO without a writer returns at once;
    // the descriptor is judged, not the name, so a link to a regular file
    // still works.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        errno = EINVAL;
        return -1;
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

FILE* fopen_regular(const char* path) {
    int fd = open_regular_file(path);
    if (fd < 0) return nullptr;
    FILE* f = fdopen(fd, "rb");
    if (!f) close(fd);
    return f;
}

bool read_regular_file(const char* path, size_t max_size, std::string& out) {
    out.clear();
    int fd = open_regular_file(path);
    if (fd < 0) return false;
    char buf[65536];
    bool ok = true;
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        if (n == 0) break;
        if (out.size() + static_cast<size_t>(n) > max_size) {
            ok = false;
            break;
        }
        out.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    if (!ok) out.clear();
    return ok;
}

namespace {

struct SaveFailure {
    std::string path;
    std::string reason;
};
std::vector<SaveFailure> save_failures;

bool write_all(int fd, const unsigned char* p, size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

std::string folder_of(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The folder's entry for the new file reaches the disk too; a folder that
// cannot be opened for this (no read permission) is no failure of the save.
void sync_folder(const std::string& path) {
    int fd = open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

int fail(const char* path, int error) {
    save_failures.push_back({path, std::strerror(error)});
    errno = error;
    return 1;
}

}  // namespace

std::string resolve_save_target(const char* path) {
    std::string target = path;
    // A bounded number of hops, as the kernel allows, so a link loop ends.
    for (int hop = 0; hop < 40; hop++) {
        struct stat st;
        if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        char buf[PATH_MAX];
        ssize_t n = readlink(target.c_str(), buf, sizeof buf - 1);
        if (n <= 0) break;
        buf[n] = '\0';
        if (buf[0] == '/')
            target = buf;
        else
            target = folder_of(target) + "/" + buf;
    }
    return target;
}

int write_file_replacing(const char* path, const void* data, size_t size, bool follow_links) {
    if (path[0] == '\0') return fail(path, ENOENT);
    const std::string target = follow_links ? resolve_save_target(path) : std::string(path);
    const std::string tmp = target + ".tmp";
    // Only a regular file is ever replaced: a link to a device (/dev/null)
    // or a folder must not turn into a file. A link not followed is replaced
    // like a file, its own permissions aside.
    struct stat old;
    bool exists = (follow_links ? stat(target.c_str(), &old) : lstat(target.c_str(), &old)) == 0;
    if (exists && S_ISLNK(old.st_mode)) exists = false;
    else if (exists && !S_ISREG(old.st_mode)) return fail(path, S_ISDIR(old.st_mode) ? EISDIR : EINVAL);

    // A temporary file left by an interrupted save, or planted there as a
    // link, is removed rather than written through; O_EXCL | O_NOFOLLOW then
    // guarantee the file written is one this save created.
    unlink(tmp.c_str());
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return fail(path, errno);
    // The replacement keeps the permissions the user gave the old file.
    if (exists) fchmod(fd, old.st_mode & 07777);

    int error = 0;
    if (!write_all(fd, static_cast<const unsigned char*>(data), size)) error = errno;
    if (!error && fsync(fd) != 0) error = errno;
    if (close(fd) != 0 && !error) error = errno;
    if (!error && std::rename(tmp.c_str(), target.c_str()) != 0) error = errno;
    if (error) {
        unlink(tmp.c_str());
        return fail(path, error);
    }
    sync_folder(target);
    return 0;
}

int report_save_failures(FILE* out) {
    for (const SaveFailure& f : save_failures)
        std::fprintf(out, "**Error: Could not save \"%s\": %s\n", f.path.c_str(), f.reason.c_str());
    std::fflush(out);
    return static_cast<int>(save_failures.size());
}

int report_save_failures() {
    for (const SaveFailure& f : save_failures)
        report(ReportKind::ERROR, "**Error: Could not save \"%s\": %s", f.path.c_str(), f.reason.c_str());
    return static_cast<int>(save_failures.size());
}

void forget_save_failures() { save_failures.clear(); }

void note_save_failure(const char* path, int error) { fail(path, error); }

void note_save_refused(const char* path, const char* reason) { save_failures.push_back({path, reason}); }

int move_aside(const char* path, const char* suffix, std::string& moved_to) {
    const std::string base = std::string(path) + suffix;
    for (int n = 0; n < 1000; n++) {
        std::string name = n == 0 ? base : base + "." + std::to_string(n);
        if (renameat2(AT_FDCWD, path, AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) {
            moved_to = name;
            return 0;
        }
        if (errno == EEXIST) continue;
        if (errno != EINVAL && errno != ENOSYS) return 1;
        // A file system without no-replace renames: look first, then rename.
        struct stat st;
        if (lstat(name.c_str(), &st) == 0) continue;
        if (std::rename(path, name.c_str()) != 0) return 1;
        moved_to = name;
        return 0;
    }
    return 1;
}
