/*
 * Loading accepts a path only after its open descriptor has proved to be a regular file, and
 * saving builds a complete sibling file before it takes over the old name.
 */
#include "shell/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

int open_regular_file(const char* path) {
    // Non-blocking so that opening a FIFO without a writer returns at once;
    // the descriptor is judged, not the name, so a link to a regular file
    // still works.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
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
    // fdopen takes over the descriptor only when it succeeds; after a failure it still has to be
    // closed here.
    if (!f) close(fd);
    return f;
}

static bool write_all(int fd, const unsigned char* p, size_t n) {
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

int write_file_replacing(const char* path, const void* data, size_t size) {
    char tmp[4096];
    size_t len = std::strlen(path);
    // The 5 is ".tmp" with its terminating zero, so the longest path that fits is 4091 characters.
    if (len == 0 || len + 5 > sizeof tmp) return 1;
    std::memcpy(tmp, path, len);
    std::memcpy(tmp + len, ".tmp", 5);

    int fd = open(tmp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return 1;
    bool ok = write_all(fd, static_cast<const unsigned char*>(data), size);
    ok = ok && fsync(fd) == 0;
    // close comes first in the expression so that it runs even after a failed write; its own error
    // also fails the save.
    ok = (close(fd) == 0) && ok;
    ok = ok && std::rename(tmp, path) == 0;
    if (!ok) {
        unlink(tmp);
        return 1;
    }
    return 0;
}
