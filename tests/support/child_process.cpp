/*
 * Starts, watches and ends child processes through fork, exec and waitpid. The child reports a
 * failed setup step over a close-on-exec pipe, so end-of-file there tells the parent that exec
 * took place. The wait status is gathered in one function, and the polling, stopping and
 * describing code relies on the ended flag and status it records. Two probes find out once per
 * process whether fork, and then exec, work here; the exec probe uses the same class that tests
 * use.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

extern char** environ;

namespace {

// What the child's end looked like, when it was not the expected exit code.
std::string describe_end(int status, int expected) {
    // A signal death is described whatever code was expected. With expected 42, exit 42 gives ""
    // and exit 1 gives "the child exited with code 1".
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
    // _exit skips the atexit handlers and stdio flushing, which would otherwise repeat in the
    // child what the parent has still buffered.
    if (pid == 0) _exit(42);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return std::string("waitpid failed: ") + std::strerror(errno);
    std::string end = describe_end(status, 42);
    return end.empty() ? "" : "a forked child does not run here: " + end;
}

// Starts this very program, asking gtest for an empty test list (exit
// code 0).
std::string probe_exec() {
    ChildProcess probe;
    // /proc/self/exe is resolved in the forked child, which is still this program. The empty
    // output field sends the listing to /dev/null.
    if (!probe.start({{"/proc/self/exe", "--gtest_list_tests", "--gtest_filter=-*"}, "", {}, "", -1}))
        return "a child cannot start a program of this architecture here: " + probe.error();
    if (!probe.wait_for(std::chrono::seconds(60))) return "a child starting this program again did not end";
    return probe.exit_code() == 0 ? "" : "a child starting this program again did not run: " + probe.describe_end();
}

// What the child reports through its pipe when it cannot become the
// program: the step that failed and errno.
enum Step : int { STEP_OUTPUT, STEP_FD3, STEP_CWD, STEP_EXEC };
// Sent as raw bytes between two copies of the same program, so its layout matches on both ends.
struct Report {
    int step;
    int err;
};

// "A=b=c" gives "A"; a string without '=' is returned whole.
std::string name_of(const std::string& var) { return var.substr(0, var.find('=')); }

}  // namespace

bool ChildProcess::start(const ChildLaunch& launch) {
    // Must come before the fields are reset: stop() needs the old pid_ and ended_ to find the
    // previous child.
    stop();
    pid_ = -1;
    ended_ = false;
    status_ = 0;
    error_.clear();
    if (launch.argv.empty()) {
        error_ = "no program given";
        return false;
    }

    // Everything the child uses is made before the fork: after it, the child
    // only makes system calls.
    std::vector<char*> argv;
    for (const std::string& a : launch.argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> vars;
    for (char** e = environ; *e; e++) {
        const std::string var = *e;
        bool replaced = false;
        // Whole names are compared, so PATH=/x replaces an inherited PATH but leaves PATH_EXTRA
        // alone.
        for (const std::string& v : launch.env) replaced = replaced || name_of(v) == name_of(var);
        if (!replaced) vars.push_back(var);
    }
    vars.insert(vars.end(), launch.env.begin(), launch.env.end());
    std::vector<char*> envp;
    // Pointers are taken only once vars is complete, since a growing vector would move its strings
    // and leave them dangling.
    for (const std::string& v : vars) envp.push_back(const_cast<char*>(v.c_str()));
    envp.push_back(nullptr);
    const char* output = launch.output.empty() ? "/dev/null" : launch.output.c_str();
    const char* cwd = launch.cwd.empty() ? nullptr : launch.cwd.c_str();

    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        error_ = std::string("pipe failed: ") + std::strerror(errno);
        return false;
    }
    // The reporting end well above 3, which the child may be handed.
    const int report_fd = fcntl(report[1], F_DUPFD_CLOEXEC, 10);
    close(report[1]);
    // Read before the fork, so that the child can compare it with getppid().
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        error_ = std::string("fork failed: ") + std::strerror(errno);
        close(report[0]);
        close(report_fd);
        return false;
    }
    if (pid == 0) {
        const auto give_up = [report_fd](int step) {
            const Report r{step, errno};
            ssize_t ignored = write(report_fd, &r, sizeof r);
            (void)ignored;
            _exit(127);
        };
        // The death signal covers only a parent that dies after this call; the getppid()
        // comparison catches one that died between fork and here.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(127);  // the test has already gone
        // Dispositions and the mask are inherited through exec; the
        // program starts with the defaults.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int s : {SIGALRM, SIGPIPE, SIGTERM, SIGINT, SIGCHLD, SIGHUP}) signal(s, SIG_DFL);
        // Descriptor 3 is settled before 0, 1 and 2 are replaced, so one of those can be handed
        // over too. dup2 of 3 onto itself would leave its close-on-exec flag set, hence the
        // explicit clearing; a real duplicate starts without the flag.
        if (launch.fd3 == 3) {
            if (fcntl(3, F_SETFD, 0) != 0) give_up(STEP_FD3);
        } else if (launch.fd3 >= 0 && dup2(launch.fd3, 3) != 3) {
            give_up(STEP_FD3);
        }
        const int in = open("/dev/null", O_RDONLY);
        // Opened before chdir, so a relative output path is taken from the parent's directory, not
        // from launch.cwd.
        const int out = open(output, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (in < 0 || out < 0 || dup2(in, 0) != 0 || dup2(out, 1) != 1 || dup2(out, 2) != 2) give_up(STEP_OUTPUT);
        if (cwd && chdir(cwd) != 0) give_up(STEP_CWD);
        // The PATH search uses this process's own PATH, not one given in envp. It returns only on
        // failure.
        execvpe(argv[0], argv.data(), envp.data());
        give_up(STEP_EXEC);
    }
    // The parent's copy of the writing end has to go first, or the read below would never see
    // end-of-file after a successful exec.
    close(report_fd);
    Report r{};
    ssize_t got;
    do {
        got = read(report[0], &r, sizeof r);
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    pid_ = pid;
    // A full report means the child is about to exit with 127. It is reaped here, which needs pid_
    // set, and pid_ then returns to -1 so the handle counts as not started.
    if (got == static_cast<ssize_t>(sizeof r)) {
        collect(true);
        pid_ = -1;
        const std::string what = r.step == STEP_OUTPUT ? "opening its output " + std::string(output)
                                 : r.step == STEP_FD3  ? std::string("handing it descriptor 3")
                                 : r.step == STEP_CWD  ? "entering " + launch.cwd
                                                       : "exec of " + launch.argv[0];
        error_ = what + " failed: " + std::strerror(r.err);
        return false;
    }
    return true;
}

// Once ended_ is set, waitpid is not called again: the pid has been released and may belong to
// another process. Without block, a child still running makes waitpid return 0, which changes
// nothing.
bool ChildProcess::collect(bool block) {
    if (pid_ < 0 || ended_) return ended_;
    int status = 0;
    pid_t got;
    do {
        got = waitpid(pid_, &status, block ? 0 : WNOHANG);
    } while (got < 0 && errno == EINTR);
    if (got == pid_) {
        ended_ = true;
        status_ = status;
    } else if (got < 0) {
        ended_ = true;  // not ours to wait for any more: nothing left to stop
        status_ = -1;
    }
    return ended_;
}

bool ChildProcess::running() { return pid_ >= 0 && !collect(false); }

bool ChildProcess::wait_for(std::chrono::milliseconds limit) {
    if (pid_ < 0) return false;
    // The condition is tested before the deadline, so even a zero limit collects a child that has
    // already ended.
    return poll_until([this] { return collect(false); }, limit, std::chrono::milliseconds(10));
}

void ChildProcess::stop(std::chrono::milliseconds grace) {
    if (!running()) return;
    // An uncollected child keeps its pid, so pid_ still names it here. The signal goes to that
    // process alone, not to its descendants.
    kill(pid_, SIGTERM);
    if (wait_for(grace)) return;
    kill(pid_, SIGKILL);
    collect(true);
}

int ChildProcess::exit_code() const {
    // -1 is the mark collect() leaves when the status was lost, so it is ruled out before the wait
    // macros decode it.
    return ended_ && status_ != -1 && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

std::string ChildProcess::describe_end() const {
    if (!ended_) return "still running";
    if (status_ == -1) return "ended unseen";
    if (WIFSIGNALED(status_))
        return "killed by signal " + std::to_string(WTERMSIG(status_)) + " (" + strsignal(WTERMSIG(status_)) + ")";
    return "exit code " + std::to_string(WEXITSTATUS(status_));
}

// The launch is taken by value because its output path may be replaced below.
int run_child(ChildLaunch launch, std::chrono::milliseconds limit, std::string* output) {
    std::string file;
    if (output) {
        char name[] = "/tmp/graphite-child-XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0) return -1;
        // Only the unique name is needed; the child opens the file again by path.
        close(fd);
        file = name;
        launch.output = file;
    }
    ChildProcess child;
    int code = -1;
    if (child.start(launch)) {
        if (child.wait_for(limit))
            code = child.exit_code();
        else
            child.stop(std::chrono::seconds(1));
    }
    // Runs after a failed start or a timeout as well, so the caller gets whatever was written and
    // the temporary file is removed.
    if (output) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        *output = text.str();
        std::remove(file.c_str());
    }
    return code;
}

std::string child_fork_problem() {
    // A function-local static is initialised once, so later calls return the first result without
    // forking again.
    static const std::string problem = probe_fork();
    return problem;
}

std::string child_exec_problem() {
    static const std::string problem = [] {
        std::string fork_problem = child_fork_problem();
        // Exec is tried only when fork works; otherwise the fork problem is the answer to both
        // questions.
        return fork_problem.empty() ? probe_exec() : fork_problem;
    }();
    return problem;
}
