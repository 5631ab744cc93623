// A virtual X display of a test's own, for the end-to-end tests that run a
// program in a real window: Xvfb on a display number the server picks
// itself, open only to clients holding its cookie and to none over TCP, and
// the X tools (xdotool, ImageMagick's import) run against it.
#pragma once
#include <chrono>
#include <string>
#include <vector>

#include "support/child_process.h"

class VirtualDisplay {
public:
    // Starts Xvfb with one screen of `screen` (WxHxD); its cookie is kept in
    // `dir`. The server writes the number it picked to a pipe (-displayfd),
    // so no number is guessed and none is taken from another server. False,
    // with the reason in error(), when no client could connect within
    // `limit`.
    bool start(const std::string& dir, const std::string& screen, std::chrono::milliseconds limit);
    // Stops the server; also when the display goes out of scope.
    void stop() { server_.stop(); }

    const std::string& name() const { return name_; }  // ":N"
    const std::string& error() const { return error_; }
    // DISPLAY and XAUTHORITY, for a ChildLaunch's env.
    std::vector<std::string> env() const;

    // Runs an X client (xdotool, import) on this display to its end, as
    // run_child does.
    int run(const std::vector<std::string>& argv, std::string* output = nullptr,
            std::chrono::milliseconds limit = std::chrono::seconds(30)) const;

    // The first mapped window of the given WM class, "" when none appears
    // within `limit`.
    std::string wait_window(const std::string& wm_class, std::chrono::milliseconds limit) const;
    // Gives `window` the keyboard focus and reads it back: a window not yet
    // mapped refuses the focus, which would then stay on the root and send
    // the keys to whatever lies under the pointer. False past `limit`.
    bool focus(const std::string& window, std::chrono::milliseconds limit) const;

private:
    ChildProcess server_;
    std::string name_, auth_, error_;
};
