/*
 * Brings up an Xvfb server and runs X client tools against it. start writes the cookie file,
 * launches the server with the write end of a pipe, reads the display number from the other end
 * and then polls until a client gets through; env, run, wait_window and focus need that to have
 * succeeded. name_ and auth_ carry the result, env turns them into variables, and the tools
 * started here get them through run.
 */
#include "support/virtual_display.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>

namespace {

// One MIT-MAGIC-COOKIE-1 for any host and any display number (family
// 0xFFFF, no address, no number), so it can be written before the server
// has picked its number; the server and every client read the same file.
bool write_cookie(const std::string& path) {
    // After the two family bytes, each field stands behind a two-byte length, high byte first: 0
    // for the address, 0 for the number, 18 for the letters of the name, and below 16 for the
    // random data. Brace lists are used because a plain string literal would end at its first zero
    // byte.
    std::string entry = {'\xff', '\xff', 0, 0, 0, 0, 0, 18};
    entry += "MIT-MAGIC-COOKIE-1";
    entry += {0, 16};
    std::random_device random;
    for (int i = 0; i < 16; i++) entry += static_cast<char>(random() & 0xFF);
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << entry;
    // Flushed before the stream is tested, so that a write that fails only on reaching the disk is
    // reported too.
    return static_cast<bool>(f.flush());
}

std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

}  // namespace

bool VirtualDisplay::start(const std::string& dir, const std::string& screen, std::chrono::milliseconds limit) {
    stop();
    name_.clear();
    auth_ = dir + "/xauthority";
    if (!write_cookie(auth_)) {
        error_ = "cannot write " + auth_;
        return false;
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error_ = std::string("pipe failed: ") + std::strerror(errno);
        return false;
    }
    const std::string log = dir + "/xvfb.log";
    // -noreset: by default the server resets whenever its last client
    // leaves, and a client connecting during the reset is turned away.
    const bool started = server_.start({{"Xvfb", "-displayfd", "3", "-auth", auth_, "-nolisten", "tcp", "-noreset",
                                         "-screen", "0", screen},
                                        dir,
                                        {},
                                        log,
                                        fds[1]});
    // The parent's copy of the write end has to go, or a server that exits early would not show as
    // end of file and the loop below would wait out its whole limit.
    close(fds[1]);
    if (!started) {
        close(fds[0]);
        error_ = "Xvfb did not start: " + server_.error();
        return false;
    }
    // The number, then a newline; end of file when the server gave up.
    const auto end = std::chrono::steady_clock::now() + limit;
    std::string number;
    while (number.find('\n') == std::string::npos) {
        // The number may arrive in pieces, so the remaining time is worked out anew in each round
        // and the limit covers the whole wait, not one read.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        pollfd p{fds[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        char buf[16];
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        number.append(buf, static_cast<size_t>(n));
    }
    close(fds[0]);
    std::ifstream xvfb_log(log);
    const std::string said((std::istreambuf_iterator<char>(xvfb_log)), {});
    if (number.find('\n') == std::string::npos) {
        error_ = "Xvfb named no display (" + server_.describe_end() + "): " + said;
        stop();
        return false;
    }
    name_ = ":" + trimmed(number);
    // A number alone does not prove that clients are let in, so a harmless query is repeated until
    // it succeeds. name_ must be set by now, as run takes DISPLAY from it.
    if (!poll_until([this] { return run({"xdotool", "getdisplaygeometry"}) == 0; }, limit)) {
        error_ = "no client could connect to Xvfb on " + name_ + ": " + said;
        stop();
        return false;
    }
    return true;
}

std::vector<std::string> VirtualDisplay::env() const { return {"DISPLAY=" + name_, "XAUTHORITY=" + auth_}; }

int VirtualDisplay::run(const std::vector<std::string>& argv, std::string* output,
                        std::chrono::milliseconds limit) const {
    return run_child({argv, "", env(), "", -1}, limit, output);
}

std::string VirtualDisplay::wait_window(const std::string& wm_class, std::chrono::milliseconds limit) const {
    std::string found;
    poll_until(
        [&] {
            std::string out;
            // The class goes into a regular expression, so special characters in it count as such;
            // the anchors keep "app" from matching "app2". Of several matches, printed one id to a
            // line, the first is kept: "12\n34\n" gives "12".
            run({"xdotool", "search", "--onlyvisible", "--classname", "^" + wm_class + "$"}, &out);
            found = trimmed(out.substr(0, out.find('\n')));
            return !found.empty();
        },
        limit);
    return found;
}

bool VirtualDisplay::focus(const std::string& window, std::chrono::milliseconds limit) const {
    return poll_until(
        [&] {
            // The result is ignored because the read-back decides. The ids are compared as text,
            // so `window` must be written as xdotool prints it, which is how wait_window returns
            // it.
            run({"xdotool", "windowfocus", window});
            std::string now;
            return run({"xdotool", "getwindowfocus"}, &now) == 0 && trimmed(now) == window;
        },
        limit);
}
