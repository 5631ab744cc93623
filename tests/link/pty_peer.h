// A computer on the link device for the tests that run a machine in their
// own process: the other end of a pseudo-terminal that stands where the
// link device is opened. The test writes the computer's packets into it
// and reads the calculator's answers, running the machine meanwhile.
#pragma once
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "link/link_fixture.h"

struct PtyPeer {
    int master = -1;
    int slave = -1;  // never read: only to see the calculator's input arrive
};

// A raw terminal linked at `at` (an old link there removed) and the link
// device opened on it.
inline void pty_open(PtyPeer& peer, const std::string& at) {
    peer.master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(peer.master, 0);
    ASSERT_EQ(grantpt(peer.master), 0);
    ASSERT_EQ(unlockpt(peer.master), 0);
    const std::string name = ptsname(peer.master);
    peer.slave = open(name.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(peer.slave, 0);
    termios t{};
    ASSERT_EQ(tcgetattr(peer.slave, &t), 0);
    cfmakeraw(&t);
    ASSERT_EQ(tcsetattr(peer.slave, TCSANOW, &t), 0);
    std::filesystem::remove(at);
    ASSERT_EQ(symlink(name.c_str(), at.c_str()), 0);
    link_open(("./" + at).c_str());
}

inline void pty_close(PtyPeer& peer) {
    if (peer.slave >= 0) close(peer.slave);
    if (peer.master >= 0) close(peer.master);
    peer = PtyPeer{};
}

// The terminal passes bytes on a moment after they are written; the
// machine, unpaced, would run far ahead in that moment (and its link
// timeouts with it), so this waits until they have arrived.
inline void pty_put(const PtyPeer& peer, const Bytes& b) {
    ASSERT_EQ(write(peer.master, b.data(), b.size()), static_cast<ssize_t>(b.size()));
    pollfd p = {peer.slave, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 5000), 1) << "the terminal did not pass the bytes on";
}

// The calculator's next n bytes, running `step` of the machine at most
// `steps` times; after a step without them, a few milliseconds for the
// terminal to pass on what the calculator wrote.
inline Bytes pty_answer(const PtyPeer& peer, size_t n, int steps, const std::function<void()>& step) {
    Bytes got;
    for (int i = 0; i < steps && got.size() < n; i++) {
        step();
        pollfd p = {peer.master, POLLIN, 0};
        poll(&p, 1, 5);
        uint8_t b[4096];
        ssize_t r = read(peer.master, b, std::min(sizeof b, n - got.size()));
        if (r > 0) got.insert(got.end(), b, b + r);
    }
    return got;
}

// A variable from the computer: header, data, end, each answered.
inline void pty_send_variable(const PtyPeer& peer, const std::string& name, uint8_t type, const Bytes& data,
                              const std::function<void()>& step) {
    pty_put(peer, packet(0x09, 0x06, variable_header(name, type, data.size())));
    ASSERT_EQ(pty_answer(peer, 8, 100, step), cat({CALC_ACK, CALC_CTS}));
    pty_put(peer, cat({ACK, data_packet(data)}));
    ASSERT_EQ(pty_answer(peer, 4, 100, step), CALC_ACK);
    pty_put(peer, END);
    ASSERT_EQ(pty_answer(peer, 4, 100, step), CALC_ACK);
}

// The computer's side of a variable the calculator sends, from its header
// `head` on: each packet checked and answered.
inline void pty_take_variable(const PtyPeer& peer, const Bytes& head, const Bytes& data,
                              const std::function<void()>& step) {
    EXPECT_EQ(pty_answer(peer, head.size() + 6, 100, step), packet(0x89, 0x06, head));
    pty_put(peer, cat({ACK, {0x09, 0x09, 0x00, 0x00}}));
    EXPECT_EQ(pty_answer(peer, 4 + data.size() + 6, 100, step), cat({CALC_ACK, packet(0x89, 0x15, data)}));
    pty_put(peer, ACK);
    EXPECT_EQ(pty_answer(peer, 4, 100, step), (Bytes{0x89, 0x92, 0x00, 0x00}));
    pty_put(peer, ACK);
}
