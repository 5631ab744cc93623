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
struct LinkDevice {
    char read_path[LINK_PATH_BYTES] = {};
    char write_path[LINK_PATH_BYTES] = {};
    int read_fd = -1;
    int write_fd = -1;
    uint8_t received = 0;  // the byte read ahead by link_poll
    int byte_pending = 0;
};
LinkDevice device;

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

void close_device() {
    if (device.read_fd >= 0) close(device.read_fd);
    if (device.write_fd >= 0) close(device.write_fd);
    device = LinkDevice{};
}

}  // namespace

// Both sides are non-blocking: a device or FIFO with nothing to read gives
// "no byte", and a write that would wait drops the byte, so the calculator
// never stops for its link. A FIFO's writing side opens only while a
// reader exists; the reading side is opened first, so on a FIFO the
// calculator's own writes come back to it. Writes to a pipe whose reader
// has gone would raise SIGPIPE; they fail quietly instead.
// A device opened earlier is closed first.
void link_open(const char* path) {
    close_device();
    copy_path(device.read_path, path);
    copy_path(device.write_path, path);
    std::signal(SIGPIPE, SIG_IGN);
    device.read_fd = open_side(device.read_path, O_RDONLY);
    device.write_fd = open_side(device.write_path, O_WRONLY | O_CREAT, 0700);
    transfer_active = 0;
    transfer_reset();
}

void link_reset() {
    close_device();
    link_enabled = 0;
    transfer_active = 0;
    transfer_reset();
}

int link_poll() {
    if (transfer_active) return transfer_waiting();
    if (device.byte_pending) return 1;
    if (device.read_fd >= 0) {
        uint8_t b;
        // End of file, an error, a would-block and a device that went away
        // all mean "no byte".
        device.byte_pending = read(device.read_fd, &b, 1) == 1 ? 1 : 0;
        if (device.byte_pending) device.received = b;
    }
    return device.byte_pending;
}

int link_status() {
    if (transfer_active) return transfer_waiting();
    return device.byte_pending;
}

uint8_t link_read() {
    if (transfer_active) {
        if (transfer.read_pos < transfer.queue_len) return transfer.out_queue[transfer.read_pos++];
        return 0;
    }
    device.byte_pending = 0;
    return device.received;
}

void link_write(uint8_t byte) {
    if (transfer_active) {
        collect_calc_byte(byte);
        return;
    }
    if (device.write_fd >= 0) {
        ssize_t r = write(device.write_fd, &byte, 1);
        (void)r;  // a byte the device does not take is dropped
    }
}
