// Start-up failures and the exit path, observed on the real executable in a
// child process: its standard output, its exit code, and the launcher it
// hands over to.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

struct RunResult {
    std::string out;
    int code;
};

// Runs exe with cwd as working directory and SDL on its dummy driver.
RunResult run_in(const std::string& exe, const std::string& cwd, const char* video_driver = "dummy") {
    int pipefd[2];
    if (pipe(pipefd) != 0) return {"", -1};
    pid_t pid = fork();
    if (pid == 0) {
        dup2(pipefd[1], 1);
        close(pipefd[0]);
        close(pipefd[1]);
        if (chdir(cwd.c_str()) != 0) _exit(127);
        setenv("SDL_VIDEODRIVER", video_driver, 1);
        alarm(60);  // a start-up that hangs fails the test instead of stalling it
        execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipefd[1]);
    std::string out;
    char buf[256];
    ssize_t n;
    while ((n = read(pipefd[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    close(pipefd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// A ready-to-run folder without the ROM: the pictures and skins of build/run.
std::string prepared_folder(const std::string& name, const char* skip_picture = nullptr) {
    std::string dir = make_temp_dir("startup-" + name);
    for (const char* pic : {"menu.png", "help.png", "splash.png", "help.txt"}) {
        fs::path src = fs::path(GRAPHITE_RUN_DIR) / pic;
        if (skip_picture && std::string(pic) == skip_picture) continue;
        if (fs::exists(src)) fs::copy_file(src, fs::path(dir) / pic);
    }
    fs::path skins = fs::path(GRAPHITE_RUN_DIR) / "graphics";
    if (fs::exists(skins)) fs::copy(skins, fs::path(dir) / "graphics", fs::copy_options::recursive);
    for (const char* sub : {"92", "kbd", "save", "scr", "dev"}) fs::create_directory(fs::path(dir) / sub);
    return dir;
}

void write_rom(const std::string& dir, size_t size) {
    std::ofstream f(fs::path(dir) / "ti92.rom", std::ios::binary);
    std::string zeros(size, '\0');
    f.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
}

std::string read_file(const fs::path& p) {
    std::ifstream f(p);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

struct FailureCase {
    const char* name;
    long rom_size;             // -1: no ROM file
    const char* skip_picture;  // a picture left out of the folder
    const char* expected_out;
    int expected_code;
};

const FailureCase failure_cases[] = {
    {"missing_rom", -1, nullptr, "**Error: Cant find \"./ti92.rom\"!\n", 10},
    {"rom_one_byte_too_long", 1048577, nullptr, "**Error: Illegal romsize. Must be 1Mb or 2Mb.\n", 10},
    {"rom_empty", 0, nullptr, "**Error: Illegal romsize. Must be 1Mb or 2Mb.\n", 10},
    {"rom_half_size", 524288, nullptr, "**Error: Illegal romsize. Must be 1Mb or 2Mb.\n", 10},
    {"missing_menu_picture", -1, "menu.png", "", 1},
    {"missing_help_picture", 1048576, "help.png", "", 1},
    {"missing_splash_picture", 1048576, "splash.png", "", 1},
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class StartupFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(StartupFailure, PrintsItsMessageAndEndsWithItsCode) {
    const FailureCase& c = GetParam();
    std::string dir = prepared_folder(c.name, c.skip_picture);
    if (c.rom_size >= 0) write_rom(dir, static_cast<size_t>(c.rom_size));
    RunResult r = run_in(GRAPHITE_EXE, dir);
    EXPECT_EQ(r.out, c.expected_out);
    // The launcher does not exist on this machine, so the code stands.
    EXPECT_EQ(r.code, c.expected_code);
    // Nothing was started far enough to write the memory file.
    EXPECT_FALSE(fs::exists(fs::path(dir) / "ti92.mem"));
}

INSTANTIATE_TEST_SUITE_P(Cases, StartupFailure, ::testing::ValuesIn(failure_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The keyboard skin is loaded with the display, before the ROM is looked
// at: a skin missing a picture, or no skin at all, ends the program there.
TEST(Startup, SkinFailuresEndWithTheirMessageAndCode1) {
    struct {
        const char* name;
        const char* remove;  // under graphics/
        const char* expected_out;
    } cases[] = {
        {"skin_without_keys5_s", "default/keys5_s.png", "can't load image ./graphics/default/keys5_s.png\n"},
        {"no_skin", nullptr, "no keyboard skin in ./graphics/ directory !\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string dir = prepared_folder(c.name);
        write_rom(dir, 1048576);
        const fs::path graphics = fs::path(dir) / "graphics";
        if (c.remove) {
            // Only the default skin, without one of its pictures.
            for (const auto& e : fs::directory_iterator(graphics))
                if (e.path().filename() != "default") fs::remove_all(e.path());
            ASSERT_TRUE(fs::remove(graphics / c.remove));
        } else {
            fs::remove_all(graphics);
            fs::create_directory(graphics);
            std::ofstream(graphics / "not-a-folder.png") << "x";
        }
        RunResult r = run_in(GRAPHITE_EXE, dir);
        EXPECT_EQ(r.out, c.expected_out);
        EXPECT_EQ(r.code, 1);
        EXPECT_FALSE(fs::exists(fs::path(dir) / "ti92.mem"));
        // The end is the C library's exit, so the launcher still starts:
        // the stand-in's own code is the one reported.
        r = run_in(GRAPHITE_STANDIN_EXE, dir);
        EXPECT_EQ(r.out, c.expected_out);
        EXPECT_EQ(r.code, 42);
    }
}

TEST(Startup, VideoFailureEndsWithMessageAndCode10) {
    std::string dir = prepared_folder("no_video");
    write_rom(dir, 1048576);
    RunResult r = run_in(GRAPHITE_EXE, dir, "no-such-video-driver");
    EXPECT_EQ(r.out, "**Error: Could not initialize video.\n");
    EXPECT_EQ(r.code, 10);
}

// Every exit, failed or not, replaces the process with the launcher, started
// from its own directory with only its path as argument.
TEST(Startup, LauncherStartsAfterAFatalError) {
    std::string dir = prepared_folder("launcher");
    fs::path log = fs::path(GRAPHITE_STANDIN_DIR) / "launched.log";
    fs::remove(log);
    RunResult r = run_in(GRAPHITE_STANDIN_EXE, dir);
    EXPECT_EQ(r.out, "**Error: Cant find \"./ti92.rom\"!\n");
    EXPECT_EQ(r.code, 42);  // the stand-in's own exit code
    ASSERT_TRUE(fs::exists(log));
    std::string expected = fs::canonical(GRAPHITE_STANDIN_DIR).string() + "\n" +
                           std::string(GRAPHITE_STANDIN_DIR) + "/gp2xmenu\n0\n";
    EXPECT_EQ(read_file(log), expected);
}

}  // namespace
