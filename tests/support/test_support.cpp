/*
 * Gives tests scratch folders, whole-file reads and writes, and a forked child whose output and
 * exit code come back to the caller. Code that may end the process or needs file permissions to
 * bite runs in that child. The folder helpers and the child agree on one user id: when the tests
 * run as root, the child drops to it, and folders are closed to it or handed over to it. For any
 * other user no id changes, and mode bits alone decide.
 */
#include "support/test_support.h"


#include <grp.h>
#include <signal.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace fs = std::filesystem;

std::string make_temp_dir(const std::string& name) {
    fs::path p = fs::path(GRAPHITE_BINARY_DIR) / "test-tmp" / name;
    // Failures to open or remove an old folder, such as its absence on a first run, only land in
    // ec; create_directories takes no ec and throws.
    std::error_code ec;
    // A folder an earlier run left unwritable is opened up again first.
    fs::permissions(p, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(p, ec);
    fs::create_directories(p);
    return p.string();
}

static constexpr uid_t NOBODY = 65534;

int run_in_child(const std::function<int()>& body, std::string* output, bool unprivileged) {
    // Text still buffered here would be copied by fork and printed a second time into the pipe.
    std::fflush(stdout);
    int pipefd[2];
    if (pipe(pipefd) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(pipefd[1], 1);
        close(pipefd[0]);
        close(pipefd[1]);
        if (unprivileged && geteuid() == 0) {
            // Groups go first and the user id last, since a process that is no longer root may not
            // change its groups. If a step fails, body never runs and the result is 126.
            if (setgroups(0, nullptr) != 0 || setresgid(NOBODY, NOBODY, NOBODY) != 0 ||
                setresuid(NOBODY, NOBODY, NOBODY) != 0)
                _exit(126);
        }
        signal(SIGALRM, SIG_DFL);  // SDL may have left it ignored
        // A hung body is killed by the signal after 30 seconds, so the caller gets -1.
        alarm(30);
        int result = body();
        std::fflush(stdout);
        _exit(result);
    }
    // While the parent holds a write end, read never reports end of file. The pipe is drained
    // before waitpid because a child blocked on a full pipe would never exit.
    close(pipefd[1]);
    std::string out;
    char buf[512];
    ssize_t n;
    while ((n = read(pipefd[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    close(pipefd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (output) *output = out;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool make_unwritable_for_child(const std::string& folder) {
    if (geteuid() == 0) {
        struct stat st;
        // nobody may look into the folder but not write it.
        return stat(folder.c_str(), &st) == 0 && st.st_uid != NOBODY && chmod(folder.c_str(), 0755) == 0;
    }
    return chmod(folder.c_str(), 0555) == 0 && access(folder.c_str(), W_OK) != 0;
}

ChildFolder::ChildFolder(const std::string& name) {
    std::string pattern = "/tmp/graphite-" + name + "-XXXXXX";
    // mkdtemp fills in the X's in place and creates the folder with mode 0700, which would shut
    // out the child.
    if (!mkdtemp(pattern.data()) || chmod(pattern.c_str(), 0755) != 0) {
        ADD_FAILURE() << "cannot make a folder under /tmp for " << name;
        return;
    }
    path = pattern;
}

ChildFolder::~ChildFolder() {
    if (path.empty()) return;
    std::error_code ec;
    // A test may have left folders inside unwritable; open them up first.
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
    // Each folder is opened up in the loop body, before the increment descends into it.
    for (auto it = fs::recursive_directory_iterator(path, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_directory(ec)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path, ec);
}

void give_to_child(const std::string& path) {
    if (geteuid() == 0) {
        EXPECT_EQ(chown(path.c_str(), NOBODY, NOBODY), 0) << path;
    }
}

std::vector<uint8_t> read_bytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

std::vector<uint8_t> gunzip(const std::string& path) {
    std::vector<uint8_t> out;
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f) return out;
    uint8_t buf[65536];
    int n;
    while ((n = gzread(f, buf, sizeof buf)) > 0) out.insert(out.end(), buf, buf + n);
    gzclose(f);
    return out;
}

std::string read_file_text(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void write_file_text(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string enter_test_dir() {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string dir = make_temp_dir(std::string(info->test_suite_name()) + "_" + info->name());
    EXPECT_EQ(chdir(dir.c_str()), 0) << dir;
    return dir;
}
