#include "support/child_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// What the child's end looked like, when it was not the expected exit code.
std::string describe_end(int status, int expected) {
    if (WIFSIGNALED(status))
        return "the child was killed by signal " + std::to_string(WTERMSIG(status)) + " (" +
               strsignal(WTERMSIG(status)) + ")";
    if (WIFEXITED(status)) {
        if (WEXITSTATUS(status) == expected) return "";
        return "the child exited with code " + std::to_string(WEXITSTATUS(status));
    }
    return "the child ended abnormally";
}

// Forks a child that exits with a known code straight away.
std::string probe_fork() {
    pid_t pid = fork();
    if (pid < 0) return std::string("fork failed: ") + std::strerror(errno);
    if (pid == 0) _exit(42);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return std::string("waitpid failed: ") + std::strerror(errno);
    std::string end = describe_end(status, 42);
    return end.empty() ? "" : "a forked child does not run here: " + end;
}

// Forks a child that starts this very program, asking gtest for an empty
// test list (exit code 0). When exec fails, the child reports errno through
// a pipe.
std::string probe_exec() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return std::string("pipe failed: ") + std::strerror(errno);
    pid_t pid = fork();
    if (pid < 0) return std::string("fork failed: ") + std::strerror(errno);
    if (pid == 0) {
        close(fds[0]);
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        execl("/proc/self/exe", "probe", "--gtest_list_tests", "--gtest_filter=-*",
              static_cast<char*>(nullptr));
        int err = errno;
        ssize_t ignored = write(fds[1], &err, sizeof err);
        (void)ignored;
        _exit(127);
    }
    close(fds[1]);
    int err = 0;
    ssize_t got = read(fds[0], &err, sizeof err);
    close(fds[0]);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return std::string("waitpid failed: ") + std::strerror(errno);
    if (got == static_cast<ssize_t>(sizeof err))
        return std::string("a child cannot start a program of this architecture here: exec failed with \"") +
               std::strerror(err) + "\"";
    std::string end = describe_end(status, 0);
    return end.empty() ? "" : "a child starting this program again did not run: " + end;
}

}  // namespace

std::string child_fork_problem() {
    static const std::string problem = probe_fork();
    return problem;
}

std::string child_exec_problem() {
    static const std::string problem = [] {
        std::string fork_problem = child_fork_problem();
        return fork_problem.empty() ? probe_exec() : fork_problem;
    }();
    return problem;
}
