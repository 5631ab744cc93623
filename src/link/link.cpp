#include "link/link.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include "link/transfer.h"

int link_enabled;
int transfer_active;

namespace {

// The device's two paths. A path that does not fit stays empty, so nothing
// ever opens a truncated name.
constexpr int LINK_PATH_BYTES = 64;
char read_path[LINK_PATH_BYTES];
char write_path[LINK_PATH_BYTES];
int read_fd = -1;
int write_fd = -1;

uint8_t received;
int byte_pending;

void copy_path(char (&out)[LINK_PATH_BYTES], const char* path) {
    size_t n = std::strlen(path);
    if (n >= sizeof out) n = 0;
    std::memcpy(out, path, n);
    out[n] = '\0';
}

int open_side(const char* path, int flags, mode_t mode = 0) {
    if (path[0] == '\0') return -1;
    return open(path, flags | O_NONBLOCK | O_CLOEXEC, mode);
}

int queued_bytes() { return transfer.queue_len - transfer.read_pos; }

// On the transfer side the port goes back to the device once the
// end-of-transmission packet has been read.
int transfer_waiting() {
    int n = queued_bytes();
    if (n == 0 && transfer.state == STATE_FINISHED) transfer_active = 0;
    return n > 0;
}

}  // namespace

// Both sides are non-blocking: a device or FIFO with nothing to read gives
// "no byte", and a write that would wait drops the byte, so the calculator
// never stops for its link. A FIFO's writing side opens only while a
// reader exists; the reading side is opened first, so on a FIFO the
// calculator's own writes come back to it. Writes to a pipe whose reader
// has gone would raise SIGPIPE; they fail quietly instead.
void link_open(const char* path) {
    copy_path(read_path, path);
    copy_path(write_path, path);
    std::signal(SIGPIPE, SIG_IGN);
    read_fd = open_side(read_path, O_RDONLY);
    write_fd = open_side(write_path, O_WRONLY | O_CREAT, 0700);
    byte_pending = 0;
    received = 0;
    transfer_active = 0;
    transfer_reset();
}

int link_poll() {
    if (transfer_active) return transfer_waiting();
    if (byte_pending) return 1;
    if (read_fd >= 0) {
        uint8_t b;
        // End of file, an error, a would-block and a device that went away
        // all mean "no byte".
        byte_pending = read(read_fd, &b, 1) == 1 ? 1 : 0;
        if (byte_pending) received = b;
    }
    return byte_pending;
}

int link_status() {
    if (transfer_active) return transfer_waiting();
    return byte_pending;
}

uint8_t link_read() {
    if (transfer_active) {
        if (transfer.read_pos < transfer.queue_len) return transfer.out_queue[transfer.read_pos++];
        return 0;
    }
    byte_pending = 0;
    return received;
}

void link_write(uint8_t byte) {
    if (transfer_active) {
        collect_calc_byte(byte);
        return;
    }
    if (write_fd >= 0) {
        ssize_t r = write(write_fd, &byte, 1);
        (void)r;  // a byte the device does not take is dropped
    }
}
