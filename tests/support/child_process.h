// Child processes in tests: whether this machine runs them.
#pragma once
#include <gtest/gtest.h>

#include <string>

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
