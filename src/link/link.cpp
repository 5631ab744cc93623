#include "link/link.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>

#include "base/platform.h"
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
    uint8_t received = 0;  // the byte taken from the device, not yet read by the calculator
    int byte_pending = 0;
    // The file the path named when the device was last opened, so that a
    // peer that comes, goes or starts again is noticed.
    bool known = false;
    dev_t dev = 0;
    ino_t ino = 0;
    // Set when a reopen for a hang-up gave a descriptor that is hung up
    // too: the same file is not tried again until the path changes.
    bool dead_file = false;
};
LinkDevice device;

void copy_path(char (&out)[LINK_PATH_BYTES], const char* path) {
    size_t n = std::strlen(path);
    if (n >= sizeof out) n = 0;
    std::memcpy(out, path, n);
    out[n] = '\0';
}

// A terminal at the path (a pseudo-terminal of a peer) must never become
// the program's controlling terminal: its hang-up would end the program.
int open_side(const char* path, int flags, mode_t mode = 0) {
    if (path[0] == '\0') return -1;
    return open(path, flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, mode);
}

int queued_bytes() { return transfer.queue_len - transfer.read_pos; }

// On the transfer side the port goes back to the device once the
// end-of-transmission packet has been read.
int transfer_waiting() {
    int n = queued_bytes();
    if (n == 0 && transfer.state == STATE_FINISHED) transfer_active = 0;
    return n > 0;
}

void close_descriptors() {
    if (device.read_fd >= 0) close(device.read_fd);
    if (device.write_fd >= 0) close(device.write_fd);
    device.read_fd = device.write_fd = -1;
    device.byte_pending = 0;
}

void close_device() {
    close_descriptors();
    device = LinkDevice{};
}

void remember_file() {
    struct stat st;
    device.known = stat(device.read_path, &st) == 0;
    device.dev = device.known ? st.st_dev : 0;
    device.ino = device.known ? st.st_ino : 0;
}

// Both sides are non-blocking: a device or FIFO with nothing to read gives
// "no byte", and a write that would wait drops the byte, so the calculator
// never stops for its link. A FIFO's writing side opens only while a
// reader exists; the reading side is opened first, so on a FIFO the
// calculator's own writes come back to it.
void open_descriptors() {
    device.read_fd = open_side(device.read_path, O_RDONLY);
    device.write_fd = open_side(device.write_path, O_WRONLY | O_CREAT, 0700);
    remember_file();
}

// A pseudo-terminal whose other end has closed reports a hang-up; so does
// a FIFO left without a writer.
bool hung_up(int fd) {
    if (fd < 0) return false;
    struct pollfd p = {fd, POLLIN, 0};
    return poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

// One byte from the device into the pending slot, when none is there yet.
// End of file, an error, a would-block and a device that went away all
// mean "no byte".
int device_poll() {
    if (device.byte_pending) return 1;
    if (device.read_fd >= 0) {
        uint8_t b;
        device.byte_pending = read(device.read_fd, &b, 1) == 1 ? 1 : 0;
        if (device.byte_pending) device.received = b;
    }
    return device.byte_pending;
}

}  // namespace

// Writes to a pipe whose reader has gone would raise SIGPIPE; they fail
// quietly instead. A device opened earlier is closed first.
void link_open(const char* path) {
    close_device();
    copy_path(device.read_path, path);
    copy_path(device.write_path, path);
    std::signal(SIGPIPE, SIG_IGN);
    open_descriptors();
    transfer_active = 0;
    transfer_reset();
}

// A peer started after the program (the program then created an empty
// file at the path), one that restarted (a new pseudo-terminal behind the
// path, or the same one handed out afresh) or one that appeared where
// there was nothing: the device is opened again. A path that names
// nothing now keeps what is open, so a peer that is only restarting loses
// nothing. A transfer in progress does not use the device and goes on.
void link_watch_device() {
    if (device.read_path[0] == '\0') return;
    struct stat st;
    if (stat(device.read_path, &st) != 0) return;
    const bool same = device.known && st.st_dev == device.dev && st.st_ino == device.ino;
    if (same && (device.dead_file || !hung_up(device.read_fd))) return;
    close_descriptors();
    open_descriptors();
    device.dead_file = same && hung_up(device.read_fd);
    report(ReportKind::NOTE, "Link device %s reopened", device.read_path);
}

void link_reset() {
    close_device();
    link_enabled = 0;
    transfer_active = 0;
    transfer_reset();
}

int link_poll() {
    if (transfer_active) return transfer_waiting();
    return device_poll();
}

// On the device side the status read asks the device itself: a byte the
// peer has sent is seen as soon as the calculator looks, not only at the
// next tick, so a calculator reading in a loop takes a whole packet in one
// interrupt. At most the one byte the calculator will read next is taken
// from the device.
int link_status() {
    if (transfer_active) return transfer_waiting();
    return device_poll();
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
