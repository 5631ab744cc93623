// Start-up failures and the exit path, observed on the real executable in a
// child process: its standard output, its exit code, and the launcher it
// hands over to.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hw/snapshot.h"
#include "support/child_process.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

struct RunResult {
    std::string out;
    int code;
    std::string err;
};

struct Launch {
    const char* video_driver = "dummy";  // null: no driver asked for and no display
    std::vector<std::string> args;
    bool term_once_started = false;  // SIGTERM once start-up has ended
    rlim_t file_size_limit = RLIM_INFINITY;
    bool as_nobody = false;    // root's child runs as the user nobody
    std::string exe = GRAPHITE_EXE;  // the program run_started starts
};

// Whether the program has its link device (dev/ti in its folder) open, or
// has ended (nothing more will come). Start-up opens the device after the
// splash and the ROM, and nothing reads a quit signal after that until
// start-up is over: from then on SIGTERM is a window close, which saves.
enum class Seen { starting, started, ended };
Seen start_seen(pid_t pid, const fs::path& device) {
    const fs::path proc = "/proc/" + std::to_string(pid);
    std::ifstream stat(proc / "stat");
    std::string line;
    std::getline(stat, line);
    // The state follows the parenthesised command name.
    const size_t name_end = line.rfind(')');
    if (name_end == std::string::npos || name_end + 2 >= line.size() || line[name_end + 2] == 'Z') return Seen::ended;
    std::error_code ec;
    for (const auto& fd : fs::directory_iterator(proc / "fd", ec))
        if (fs::read_symlink(fd.path(), ec) == device) return Seen::started;
    return Seen::starting;
}

// Runs exe with cwd as working directory, by default on SDL's dummy driver;
// standard output and standard error are captured apart.
RunResult run_in(const std::string& exe, const std::string& cwd, const Launch& how = {}) {
    int out_pipe[2], err_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return {"", -1, ""};
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        for (int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) close(fd);
        if (chdir(cwd.c_str()) != 0) _exit(127);
        if (how.video_driver) {
            setenv("SDL_VIDEODRIVER", how.video_driver, 1);
        } else {
            unsetenv("SDL_VIDEODRIVER");
            unsetenv("DISPLAY");
        }
        if (how.file_size_limit != RLIM_INFINITY) {
            // A full disk: writes beyond the limit fail with EFBIG.
            signal(SIGXFSZ, SIG_IGN);
            rlimit lim{how.file_size_limit, how.file_size_limit};
            setrlimit(RLIMIT_FSIZE, &lim);
        }
        if (how.as_nobody && geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0))
            _exit(126);
        // A start-up that hangs fails the test instead of stalling it (SDL
        // may have left SIGALRM ignored, and the program would inherit that).
        signal(SIGALRM, SIG_DFL);
        alarm(60);
        std::vector<char*> argv{const_cast<char*>(exe.c_str())};
        for (const std::string& a : how.args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(exe.c_str(), argv.data());
        _exit(127);
    }
    close(out_pipe[1]);
    close(err_pipe[1]);
    if (how.term_once_started) {
        // The child's own alarm ends a start that never gets there.
        const fs::path device = fs::weakly_canonical(fs::path(cwd) / "dev" / "ti");
        Seen seen;
        while ((seen = start_seen(pid, device)) == Seen::starting) usleep(5000);
        if (seen == Seen::started) kill(pid, SIGTERM);
    }
    auto drain = [](int fd) {
        std::string text;
        char buf[256];
        ssize_t n;
        while ((n = read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
        close(fd);
        return text;
    };
    std::string out = drain(out_pipe[0]);
    std::string err = drain(err_pipe[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1, err};
}

RunResult run_in(const std::string& exe, const std::string& cwd, const char* video_driver) {
    Launch how;
    how.video_driver = video_driver;
    return run_in(exe, cwd, how);
}

// A ready-to-run folder without the ROM: the pictures and skins of build/run,
// in the build tree or at `dir` (made here).
std::string prepared_folder(const std::string& name, const char* skip_picture = nullptr, std::string dir = "") {
    if (dir.empty()) {
        dir = make_temp_dir("startup-" + name);
    } else {
        fs::create_directory(dir);
    }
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
    const char* fifo = nullptr;  // a FIFO put in place of this file
};

const FailureCase failure_cases[] = {
    {"missing_rom", -1, nullptr, "**Error: Cant find \"./ti92.rom\"!\n", 10},
    {"rom_one_byte_too_long", 1048577, nullptr, "**Error: Illegal romsize. Must be 1Mb or 2Mb.\n", 10},
    {"rom_empty", 0, nullptr, "**Error: Illegal romsize. Must be 1Mb or 2Mb.\n", 10},
    {"rom_half_size", 524288, nullptr, "**Error: Illegal romsize. Must be 1Mb or 2Mb.\n", 10},
    {"missing_menu_picture", -1, "menu.png", "", 1},
    {"missing_help_picture", 1048576, "help.png", "", 1},
    {"missing_splash_picture", 1048576, "splash.png", "", 1},
    // A FIFO is no ROM and no picture: the same as a missing one, at once.
    {"rom_is_a_fifo", -1, nullptr, "**Error: Cant find \"./ti92.rom\"!\n", 10, "ti92.rom"},
    {"menu_picture_is_a_fifo", 1048576, "menu.png", "", 1, "menu.png"},
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class StartupFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(StartupFailure, PrintsItsMessageAndEndsWithItsCode) {
    GRAPHITE_SKIP_UNLESS_EXEC();
    const FailureCase& c = GetParam();
    std::string dir = prepared_folder(c.name, c.skip_picture);
    if (c.rom_size >= 0) write_rom(dir, static_cast<size_t>(c.rom_size));
    if (c.fifo) {
        ASSERT_EQ(mkfifo((fs::path(dir) / c.fifo).c_str(), 0600), 0);
    }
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
    GRAPHITE_SKIP_UNLESS_EXEC();
    struct {
        const char* name;
        const char* remove;  // under graphics/
        const char* expected_out;
        bool fifo = false;   // a FIFO put where the picture was
    } cases[] = {
        {"skin_without_keys5_s", "default/keys5_s.png", "can't load image ./graphics/default/keys5_s.png\n"},
        {"no_skin", nullptr, "no keyboard skin in ./graphics/ directory !\n"},
        {"skin_picture_is_a_fifo", "default/keys1.png", "can't load image ./graphics/default/keys1.png\n", true},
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
            if (c.fifo) {
                ASSERT_EQ(mkfifo((graphics / c.remove).c_str(), 0600), 0);
            }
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
    GRAPHITE_SKIP_UNLESS_EXEC();
    std::string dir = prepared_folder("no_video");
    write_rom(dir, 1048576);
    RunResult r = run_in(GRAPHITE_EXE, dir, "no-such-video-driver");
    EXPECT_EQ(r.out, "**Error: Could not initialize video.\n");
    EXPECT_EQ(r.code, 10);
    EXPECT_NE(r.err.find("SDL: "), std::string::npos) << "SDL's own reason: " << r.err;

    // No display and no driver asked for: SDL finds nothing graphical (or
    // only a text-mode driver, which counts as none).
    // A text-mode driver may have painted the terminal before it was shut
    // down: the message comes after that.
    r = run_in(GRAPHITE_EXE, dir, static_cast<const char*>(nullptr));
    const std::string message = "**Error: Could not initialize video.\n";
    ASSERT_GE(r.out.size(), message.size());
    EXPECT_EQ(r.out.substr(r.out.size() - message.size()), message);
    EXPECT_EQ(r.code, 10);
    EXPECT_NE(r.err.find("SDL: "), std::string::npos) << r.err;
}

// Anything but "--scale 1" to "--scale 6" and "--gdb [ADDRESS:]PORT" prints
// the usage, or what is wrong with the debugger's address, and ends with
// code 2, before anything starts (not even the launcher).
TEST(Startup, BadArgumentsPrintUsageAndEndWithCode2) {
    GRAPHITE_SKIP_UNLESS_EXEC();
    std::string dir = prepared_folder("usage");
    // The usage is the text --help prints, on standard error.
    const std::string usage = "usage";
    // A port this process holds, so that the program cannot listen on it.
    const int held = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ASSERT_EQ(bind(held, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(held, 1), 0);
    ASSERT_EQ(getsockname(held, reinterpret_cast<sockaddr*>(&a), &len), 0);
    const std::string busy = "127.0.0.1:" + std::to_string(ntohs(a.sin_port));
    const struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--scale", "0"}, usage},
        {{"--scale", "7"}, usage},
        {{"--scale"}, usage},
        {{"--scale", "3x"}, usage},
        {{"--scale", "-1"}, usage},
        {{"--bogus"}, usage},
        {{"rom.bin"}, usage},
        {{"--scale", "2", "--scale"}, usage},
        {{"--gdb"}, usage},
        {{"--gdb", "x"}, "graphite: --gdb needs a port of 0 to 65535, as [ADDRESS:]PORT\n"},
        {{"--scale", "2", "--gdb", busy}, "graphite: cannot listen on " + busy + ": Address already in use\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        Launch how;
        how.args = c.args;
        RunResult r = run_in(GRAPHITE_STANDIN_EXE, dir, how);
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.out, "");
        if (c.err == usage)
            EXPECT_EQ(r.err.rfind("usage: graphite [--scale N] [--gdb [ADDRESS:]PORT]\n", 0), 0u) << r.err;
        else
            EXPECT_EQ(r.err, c.err);
        EXPECT_FALSE(fs::exists(fs::path(dir) / "launched.log"));
    }
    close(held);
}

// --help and --version answer on standard output with code 0, whatever else
// the command line holds, before anything starts; the usage names every
// option the program takes.
TEST(Startup, HelpAndVersionPrintOnStandardOutputAndEndWithCode0) {
    GRAPHITE_SKIP_UNLESS_EXEC();
    std::string dir = prepared_folder("help");
    const struct Case {
        std::vector<std::string> args;
        bool help;
    } cases[] = {
        {{"--help"}, true},
        {{"--headless", "--help"}, true},
        {{"--scale", "9", "--help"}, true},
        {{"--version"}, false},
        {{"--headless", "--fresh", "--version"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back() + " after " + c.args.front());
        Launch how;
        how.args = c.args;
        RunResult r = run_in(GRAPHITE_STANDIN_EXE, dir, how);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_FALSE(fs::exists(fs::path(dir) / "launched.log"));
        if (!c.help) {
            EXPECT_EQ(r.out, "graphite " GRAPHITE_VERSION "\n");
            continue;
        }
        EXPECT_EQ(r.out.rfind("usage: graphite [--scale N] [--gdb [ADDRESS:]PORT]\n", 0), 0u) << r.out;
        for (const char* option : {"--scale", "--gdb", "--headless", "--rom", "--fresh", "--send", "--press",
                                   "--ticks", "--lcd-shot", "--save", "--help", "--version", "F11"})
            EXPECT_NE(r.out.find(option), std::string::npos) << option;
    }
}

// Every exit, failed or not, replaces the process with the launcher, started
// from its own directory with only its path as argument.
TEST(Startup, LauncherStartsAfterAFatalError) {
    GRAPHITE_SKIP_UNLESS_EXEC();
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

// ---- Leaving with the memory file, on the real executable -----------------

constexpr size_t MACHINE_STREAM_BYTES = snapshot_stream_size_for(MACHINE_RAM_BYTES);

// The program counter saved in a memory file.
uint32_t saved_pc(const fs::path& mem) {
    std::vector<uint8_t> b = gunzip(mem.string());
    if (b.size() != MACHINE_STREAM_BYTES) return 0;
    const size_t pc_at = 4 + MACHINE_RAM_BYTES + 32 + 80;
    return b[pc_at] | b[pc_at + 1] << 8 | b[pc_at + 2] << 16 | uint32_t(b[pc_at + 3]) << 24;
}

const fs::path demo_rom = fs::path(GRAPHITE_RUN_DIR) / "ti92.rom";
const fs::path count_rom = fs::path(GRAPHITE_BINARY_DIR) / "bench" / "count.rom";

std::string demo_folder(const std::string& name, const std::string& at = "") {
    std::string dir = prepared_folder(name, nullptr, at);
    fs::copy_file(demo_rom, fs::path(dir) / "ti92.rom");
    return dir;
}

// SIGTERM reaches the program as a window close. One that arrives while
// start-up is still running ends it without saving, by design, so it is
// sent once start-up is over.
RunResult run_started(const std::string& dir, Launch how = {}) {
    how.term_once_started = true;
    return run_in(how.exe, dir, how);
}

bool saved(const fs::path& mem, fs::file_time_type after) {
    std::error_code ec;
    return fs::exists(mem) && fs::last_write_time(mem, ec) > after;
}

// A first run on the demo ROM, a switch to another ROM, and back: the
// demo's memory is never restored under the other ROM and never lost, and
// renamed back by hand it loads under the demo ROM again.
TEST(MemoryFileOnDisk, AnotherRomMovesItAsideAndItLoadsAgainRenamedBack) {
    GRAPHITE_SKIP_UNLESS_EXEC();
    if (!fs::exists(demo_rom) || !fs::exists(count_rom)) GTEST_SKIP() << "the demo ROM or the count ROM was not built";
    const std::string dir = demo_folder("rom_change");
    const fs::path mem = fs::path(dir) / "ti92.mem";

    RunResult r = run_started(dir);
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    ASSERT_TRUE(fs::exists(mem));
    ASSERT_TRUE(fs::exists(fs::path(dir) / "ti92.mem.rom"));
    const std::vector<uint8_t> demo_memory = read_bytes(mem.string());
    // The main menu opens at the first input tick and holds the machine
    // until the program is told to end, so a run saves the machine as it
    // was at that tick: from a hard reset always the same one.
    const std::vector<uint8_t> first = gunzip(mem.string());
    ASSERT_EQ(first.size(), MACHINE_STREAM_BYTES);
    char crc[9];
    std::vector<uint8_t> rom = read_bytes(demo_rom.string());
    std::snprintf(crc, sizeof crc, "%08lx", crc32(0L, rom.data(), static_cast<uInt>(rom.size())));
    const fs::path aside = fs::path(dir) / (std::string("ti92.mem.") + crc);

    fs::copy_file(count_rom, fs::path(dir) / "ti92.rom", fs::copy_options::overwrite_existing);
    const auto before_count = fs::last_write_time(mem);
    r = run_started(dir);
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(saved(mem, before_count));
    EXPECT_EQ(r.out, "./ti92.mem was saved with another ROM: kept as " + std::string("./ti92.mem.") + crc +
                         ", the calculator starts from this ROM.\n");
    EXPECT_TRUE(read_bytes(aside.string()) == demo_memory) << "the demo's memory, whole";
    const uint32_t count_pc = saved_pc(mem);
    EXPECT_LT(count_pc, 0x200100u) << "the count ROM booted: it stops right after its ten instructions";
    EXPECT_GE(count_pc, 0x200008u);

    fs::copy_file(demo_rom, fs::path(dir) / "ti92.rom", fs::copy_options::overwrite_existing);
    fs::rename(aside, mem);  // by hand, over the count ROM's memory file
    const auto before_back = fs::last_write_time(mem);
    r = run_started(dir);
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(saved(mem, before_back));
    EXPECT_EQ(r.out, "") << "no notice: the file loaded";
    EXPECT_GE(saved_pc(mem), 0x201000u) << "the demo ROM runs";
    EXPECT_TRUE(gunzip(mem.string()) != first) << "the loaded machine went on to a later tick";
    // The control: a fresh boot of the demo ROM saves exactly the first run's
    // machine, so the difference above comes from the loaded file.
    const std::string fresh = demo_folder("rom_change_fresh");
    const fs::path fresh_mem = fs::path(fresh) / "ti92.mem";
    EXPECT_EQ(run_started(fresh).code, 0);
    EXPECT_TRUE(gunzip(fresh_mem.string()) == first);
    EXPECT_FALSE(fs::exists(fs::path(dir) / "ti92.mem.bad"));
}

// Special files where the memory file and the mapping belong do not hold
// up the start; the FIFO memory file is moved aside at the first save.
TEST(MemoryFileOnDisk, FifosDoNotBlockTheStart) {
    GRAPHITE_SKIP_UNLESS_EXEC();
    if (!fs::exists(demo_rom)) GTEST_SKIP() << "the demo ROM was not built";
    const std::string dir = demo_folder("fifos");
    const fs::path mem = fs::path(dir) / "ti92.mem";
    ASSERT_EQ(mkfifo(mem.c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((fs::path(dir) / "default.kbd").c_str(), 0600), 0);
    RunResult r = run_started(dir);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "./ti92.mem could not be loaded at start-up: kept as ./ti92.mem.bad.\n");
    EXPECT_TRUE(fs::is_fifo(fs::path(dir) / "ti92.mem.bad"));
    EXPECT_EQ(gunzip(mem.string()).size(), MACHINE_STREAM_BYTES);
}

// Leaving with a save that fails says which file and why and ends with
// code 1; the old memory file stays as it was. A planted temporary link is
// not written through.
TEST(MemoryFileOnDisk, FailedSaveOnLeavingIsReported) {
    GRAPHITE_SKIP_UNLESS_EXEC();
    if (!fs::exists(demo_rom)) GTEST_SKIP() << "the demo ROM was not built";
    struct Case {
        const char* what;
        int code;
        const char* out;
        bool as_nobody;
        rlim_t limit;
    } cases[] = {
        {"full disk", 1,
         "**Error: Could not save \"./ti92.cfg\": File too large\n"
         "**Error: Could not save \"./ti92.mem\": File too large\n",
         false, 64},
        {"unwritable folder", 1,
         "**Error: Could not save \"./ti92.cfg\": Permission denied\n"
         "**Error: Could not save \"./ti92.mem\": Permission denied\n",
         true, RLIM_INFINITY},
        {"planted temporary link", 0, "", false, RLIM_INFINITY},
    };
    // The case run as nobody: its folder, and a copy of the program, where
    // nobody can reach them.
    const ChildFolder reachable("startup");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = std::string("leave_") + c.what[0] + c.what[1];
        const std::string dir = demo_folder(name, c.as_nobody ? reachable.path + "/" + name : "");
        const fs::path mem = fs::path(dir) / "ti92.mem";
        ASSERT_EQ(run_started(dir).code, 0);
        ASSERT_TRUE(fs::exists(mem));
        const std::vector<uint8_t> old = read_bytes(mem.string());
        const fs::path victim = fs::path(dir) / "victim";
        Launch how;
        how.file_size_limit = c.limit;
        how.as_nobody = c.as_nobody;
        if (c.as_nobody) {
            how.exe = reachable.path + "/graphite";
            fs::copy_file(GRAPHITE_EXE, how.exe);
            // The folder stays closed to nobody; the link device is theirs.
            give_to_child(dir + "/dev");
            give_to_child(dir + "/dev/ti");
            if (geteuid() != 0) fs::permissions(dir, fs::perms::owner_write, fs::perm_options::remove);
            if (geteuid() != 0 && access(dir.c_str(), W_OK) == 0) {
                std::cout << "[  SKIPPED ] " << c.what << ": the folder cannot be made unwritable here\n";
                continue;
            }
        }
        if (c.code == 0) {
            std::ofstream(victim) << "victim";
            fs::create_symlink(victim, fs::path(dir) / "ti92.mem.tmp");
        }
        const auto before = fs::last_write_time(mem);
        RunResult r = run_started(dir, how);
        fs::permissions(dir, fs::perms::owner_write, fs::perm_options::add);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.out, c.out);
        if (c.code != 0) {
            EXPECT_TRUE(read_bytes(mem.string()) == old) << "the old file, intact";
        } else {
            EXPECT_TRUE(saved(mem, before));
            EXPECT_EQ(read_file(victim), "victim");
            EXPECT_EQ(gunzip(mem.string()).size(), MACHINE_STREAM_BYTES);
        }
        EXPECT_FALSE(fs::exists(fs::symlink_status(fs::path(dir) / "ti92.mem.tmp")));
    }
}

}  // namespace
