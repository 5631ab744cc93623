// Child processes in tests: whether this machine runs them, and programs
// started, waited for and stopped.
#pragma once
#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

// Why this process cannot run the child processes a test needs, or "" when
// it can; each is found by trying, once per process. A forked child that only runs
// on in this program (gtest's "fast" death tests) needs fork alone; starting
// a program (the executable under test, "threadsafe" death tests) needs exec
// as well. Under a user-mode emulator such as qemu-arm, a forked child may
// die at once, and a program of the emulated architecture cannot be started
// without the host's binfmt handler.
std::string child_fork_problem();
std::string child_exec_problem();

// Skips the current test, naming the reason, when fork (or fork and exec) is
// not available; use at the top of the test or in its fixture's SetUp.
#define GRAPHITE_SKIP_UNLESS_FORK()                                          \
    do {                                                                     \
        std::string graphite_problem = child_fork_problem();                 \
        if (!graphite_problem.empty()) GTEST_SKIP() << graphite_problem;     \
    } while (0)
#define GRAPHITE_SKIP_UNLESS_EXEC()                                          \
    do {                                                                     \
        std::string graphite_problem = child_exec_problem();                 \
        if (!graphite_problem.empty()) GTEST_SKIP() << graphite_problem;     \
    } while (0)

// What to start: the program (argv[0], looked up in PATH unless it holds a
// slash) and its arguments, its working directory ("" for this process's),
// variables set over this process's environment (NAME=VALUE), the file
// its standard output and error go to ("" for /dev/null), and a
// descriptor handed to it as its descriptor 3 (-1 for none).
struct ChildLaunch {
    std::vector<std::string> argv;
    std::string cwd;
    std::vector<std::string> env;
    std::string output;
    int fd3 = -1;
};

// A started program. It is sent SIGTERM should this process die first, and
// stopped when the handle goes out of scope, so a failing or killed test
// leaves nothing running.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess() { stop(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts it (stopping the program this handle held before); false, with
    // the reason in error(), when it could not be started: a missing
    // directory or program is reported back by the child before it ends.
    bool start(const ChildLaunch& launch);
    // Started and not yet ended; collects its end once it has.
    bool running();
    // Waits up to `limit` for it to end; true once it has.
    bool wait_for(std::chrono::milliseconds limit);
    // SIGTERM, up to `grace` for it to end, then SIGKILL; returns once it has
    // ended. Nothing when it is not running.
    void stop(std::chrono::milliseconds grace = std::chrono::seconds(5));

    pid_t pid() const { return pid_; }
    bool ended() const { return ended_; }
    // Its exit code, or -1 when a signal ended it or it has not ended.
    int exit_code() const;
    // "exit code 3", "killed by signal 9 (Killed)", "still running".
    std::string describe_end() const;
    const std::string& error() const { return error_; }

private:
    bool collect(bool block);
    pid_t pid_ = -1;
    bool ended_ = false;
    int status_ = 0;
    std::string error_;
};

// Runs a program to its end, stopped when it outlives `limit`; its exit code
// (-1 when it could not start, did not end by itself in time or died of a
// signal), and in
// `output`, when given, what it wrote (the launch's output file is then
// ignored).
int run_child(ChildLaunch launch, std::chrono::milliseconds limit, std::string* output = nullptr);

// Calls `done` every `step` until it returns true (then true) or `limit`
// has passed (then false): the waits of the end-to-end tests, which poll for
// the program's answer.
template <class Done>
bool poll_until(Done done, std::chrono::milliseconds limit,
                std::chrono::milliseconds step = std::chrono::milliseconds(100)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(step);
    }
}
