// The headless runner: its arguments and exit codes, and the demo ROM driven
// through it in this process (keys, calculator files, the LCD picture, the
// memory file left alone or saved).
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "hw/keyboard.h"
#include "input/keys.h"
#include "headless/headless.h"
#include "support/tifiles_maker.h"
#include "support/child_process.h"
#include "support/demo_machine.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

constexpr int LINE_LINK = 12;
const fs::path DEMO_ROM = fs::path(GRAPHITE_RUN_DIR) / "ti92.rom";
const fs::path GOLDEN = fs::path(GRAPHITE_TESTS_DIR) / "headless" / "golden";

struct Outcome {
    int code;
    std::string out;
    std::string err;
};

// headless_main on "graphite --headless" and `args`, in this process.
int call_runner(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"graphite", "--headless"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    return headless_main(static_cast<int>(all.size()), argv.data());
}

// The same with its standard output and error captured.
Outcome run_runner(const std::vector<std::string>& args) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int code = call_runner(args);
    Outcome o{code, "", ""};
    o.out = testing::internal::GetCapturedStdout();
    o.err = testing::internal::GetCapturedStderr();
    return o;
}

// A PNG as 8-bit RGB rows; empty when it cannot be read.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};
Picture read_png(const std::string& path) {
    Picture p;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return p;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return p;
    p.width = static_cast<int>(image.width);
    p.height = static_cast<int>(image.height);
    p.rgb = std::move(rgb);
    return p;
}

// The files of a folder with their sizes and modification times.
std::map<std::string, std::pair<uintmax_t, int64_t>> listing(const std::string& dir) {
    std::map<std::string, std::pair<uintmax_t, int64_t>> files;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        struct stat st;
        if (lstat(e.path().c_str(), &st) != 0) continue;
        files[fs::relative(e.path(), dir).string()] = {static_cast<uintmax_t>(st.st_size),
                                                        static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 +
                                                            st.st_mtim.tv_nsec};
    }
    return files;
}

bool make_calc_file(const std::vector<std::string>& args) { return make_tifiles_file(args); }

TEST(HeadlessArguments, BadArgumentsGiveUsageAndCode2) {
    const std::string long_path(200, 'r');
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},
        {"--scale", "2"},
        {"ti92.rom"},
        {"--headless"},
        {"--rom"},
        {"--rom", ""},
        {"--rom", long_path},
        {"--send"},
        {"--press"},
        {"--lcd-shot"},
        {"--lcd-shot", ""},
        {"--ticks"},
        {"--ticks", ""},
        {"--ticks", "x"},
        {"--ticks", "-5"},
        {"--ticks", "12k"},
        {"--ticks", "99999999999999999999999"},
        {"--fresh", "--ticks", "10", "--save", "--what"},
        {"--gdb"},
        {"--gdb", ""},
        {"--gdb", "port"},
        {"--gdb", "65536"},
        {"--gdb", ":1234"},
        {"--gdb", "127.0.0.1:"},
        {"--gdb", "127.0.0.1:-1"},
    };
    for (const auto& args : cases) {
        std::string shown;
        for (const std::string& a : args) shown += " [" + a + "]";
        Outcome o = run_runner(args);
        EXPECT_EQ(o.code, HEADLESS_USAGE) << shown;
        EXPECT_NE(o.err.find(headless_usage), std::string::npos) << shown << "\n" << o.err;
        EXPECT_EQ(o.out, "") << shown;
    }
}

// The README's table of --press names holds every name of the key table,
// each once, and nothing else.
TEST(HeadlessArguments, TheReadmeTablesEveryKeyName) {
    std::ifstream f(std::string(GRAPHITE_SOURCE_DIR) + "/README.md");
    ASSERT_TRUE(f);
    std::string line;
    bool in_table = false;
    std::map<std::string, int> listed;
    while (std::getline(f, line)) {
        if (line == "| keys | names |") in_table = true;
        else if (in_table && line.empty()) break;
        else if (in_table && line.rfind("| ", 0) == 0) {
            // `name` `name` ...; a listed "|" is written `\|`.
            const size_t cell = line.find(" | ");
            for (size_t at = line.find('`', cell); at != std::string::npos; at = line.find('`', at)) {
                const size_t end = line.find('`', at + 1);
                ASSERT_NE(end, std::string::npos) << line;
                std::string name = line.substr(at + 1, end - at - 1);
                if (name == "\\|") name = "|";
                listed[name]++;
                at = end + 1;
            }
        }
    }
    ASSERT_TRUE(in_table) << "no key table in the README";
    for (int k = 0; k < TI_KEY_COUNT; k++) EXPECT_EQ(listed[ti_keys[k].name], 1) << ti_keys[k].name;
    EXPECT_EQ(listed.size(), static_cast<size_t>(TI_KEY_COUNT));
}

TEST(HeadlessArguments, OptionsBecomeTheRecord) {
    std::vector<std::string> all = {"graphite",  "--send",  "a.92p", "--headless", "--press", " 2  + 3\tENTER1 ",
                                    "--send",    "b.92b",   "--press", "F1",       "--ticks", "0",
                                    "--rom",     "x.rom",   "--fresh", "--save",   "--lcd-shot", "s.png"};
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    HeadlessOptions o;
    std::string error;
    ASSERT_TRUE(parse_headless(static_cast<int>(argv.size()), argv.data(), o, error)) << error;
    EXPECT_EQ(o.sends, (std::vector<std::string>{"a.92p", "b.92b"}));
    EXPECT_EQ(o.keys, (std::vector<std::string>{"2", "+", "3", "ENTER1", "F1"}));
    EXPECT_EQ(o.ticks, 0u);
    EXPECT_EQ(o.rom, "x.rom");
    EXPECT_TRUE(o.fresh);
    EXPECT_TRUE(o.save);
    EXPECT_EQ(o.lcd_shot, "s.png");

    char name[] = "graphite", flag[] = "--headless";
    char* bare[] = {name, flag};
    ASSERT_TRUE(parse_headless(2, bare, o, error));
    EXPECT_EQ(o.ticks, HEADLESS_DEFAULT_TICKS);
    EXPECT_TRUE(o.gdb.empty());

    // Under a debugger the run has no end of its own unless --ticks says.
    char gdb[] = "--gdb", at[] = "localhost:2345", ticks[] = "--ticks", n[] = "64";
    char* debugged[] = {name, flag, gdb, at};
    ASSERT_TRUE(parse_headless(4, debugged, o, error)) << error;
    EXPECT_EQ(o.gdb, "localhost:2345");
    EXPECT_GT(o.ticks, uint64_t{1} << 32);
    char* bounded[] = {name, flag, gdb, at, ticks, n};
    ASSERT_TRUE(parse_headless(6, bounded, o, error)) << error;
    EXPECT_EQ(o.ticks, 64u);
    EXPECT_TRUE(o.rom.empty() && o.sends.empty() && o.keys.empty() && o.lcd_shot.empty());
    EXPECT_FALSE(o.fresh || o.save);
}

// The real program: --headless is seen before anything else starts, needs
// no display, and hands over to no launcher (the stand-in launcher would
// leave launched.log and end with 42).
TEST(HeadlessProgram, StartsWithoutDisplayOrLauncher) {
    GRAPHITE_SKIP_UNLESS_EXEC();
    struct Case {
        std::vector<std::string> args;
        bool with_rom;
        int code;
        const char* out;  // standard output and error together, a part of it
    } cases[] = {
        {{"--headless", "--ticks", "nine"}, false, HEADLESS_USAGE, headless_usage},
        {{"--headless"}, false, 10, "**Error: Cant find \"./ti92.rom\"!\n"},
        {{"--headless", "--fresh", "--ticks", "64"}, true, HEADLESS_OK, ""},
    };
    for (const Case& c : cases) {
        const std::string dir = make_temp_dir("headless-program");
        if (c.with_rom) {
            if (!fs::exists(DEMO_ROM)) continue;
            fs::copy_file(DEMO_ROM, fs::path(dir) / "ti92.rom");
        }
        std::string out;
        const int code = run_in_child(
            [&] {
                if (chdir(dir.c_str()) != 0) return 126;
                dup2(1, 2);
                unsetenv("SDL_VIDEODRIVER");
                unsetenv("DISPLAY");
                std::vector<char*> argv{const_cast<char*>(GRAPHITE_STANDIN_EXE)};
                for (const std::string& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
                argv.push_back(nullptr);
                execv(GRAPHITE_STANDIN_EXE, argv.data());
                return 127;
            },
            &out);
        EXPECT_EQ(code, c.code) << c.args.back() << "\n" << out;
        EXPECT_NE(out.find(c.out), std::string::npos) << out;
        EXPECT_FALSE(fs::exists(fs::path(dir) / "launched.log")) << c.args.back();
    }
}

// The ROM's own start-up messages and code, from a child: the runner ends
// the process for them.
TEST(HeadlessProgram, UnusableRomKeepsTheStartupMessages) {
    GRAPHITE_SKIP_UNLESS_FORK();
    struct Case {
        const char* rom;  // written in the folder, of `size` bytes; null for none
        size_t size;
        std::vector<std::string> args;
        const char* out;
    } cases[] = {
        {nullptr, 0, {}, "**Error: Cant find \"./ti92.rom\"!\n"},
        {nullptr, 0, {"--rom", "elsewhere.rom"}, "**Error: Cant find \"elsewhere.rom\"!\n"},
        {"ti92.rom", 1048577, {}, "**Error: Illegal romsize. Must be 1Mb or 2Mb.\n"},
        {"small.rom", 4096, {"--rom", "small.rom"}, "**Error: Illegal romsize. Must be 1Mb or 2Mb.\n"},
    };
    for (const Case& c : cases) {
        const std::string dir = enter_test_dir();
        if (c.rom) write_file_text(c.rom, std::string(c.size, '\0'));
        std::string out;
        const int code = run_in_child([&] { return call_runner(c.args); }, &out);
        EXPECT_EQ(code, 10) << c.out;
        EXPECT_EQ(out, c.out);
    }
}

// A folder of its own with the demo ROM, the working directory; the ROM's
// font for reading its text back from pictures.
class HeadlessDemo : public testing::Test {
protected:
    std::string dir;
    std::vector<uint8_t> font;

    void SetUp() override {
        if (!fs::exists(DEMO_ROM)) GTEST_SKIP() << "no demo ROM (m68k cross tools missing)";
        dir = enter_test_dir();
        fs::copy_file(DEMO_ROM, fs::path(dir) / "ti92.rom");
        // The folders of a ready-to-run folder that the program writes into
        // (the link device among them), empty.
        for (const char* sub : {"dev", "save", "scr", "92"}) fs::create_directory(fs::path(dir) / sub);
        std::ifstream rom(DEMO_ROM, std::ios::binary);
        rom.seekg(DEMO_FONT_OFFSET);
        font.resize(64 * 8);
        rom.read(reinterpret_cast<char*>(font.data()), static_cast<std::streamsize>(font.size()));
        ASSERT_TRUE(rom.good());
    }

    // The text of a picture's line, dark pixels read as the ROM's glyphs.
    std::string text(const Picture& p, int line, int col = COL_VALUE, int len = 20) const {
        if (p.width != 240 || p.height != 128) return "<no picture>";
        std::vector<uint8_t> plane(240 * 128);
        for (size_t i = 0; i < plane.size(); i++)
            plane[i] = p.rgb[3 * i] == 0 && p.rgb[3 * i + 1] == 0 && p.rgb[3 * i + 2] == 0;
        return demo_text(plane.data(), font, line, col, len);
    }

    // A run ending in a picture of the LCD, which it returns.
    Picture shot(std::vector<std::string> args, Outcome* o = nullptr) {
        fs::remove("shot.png");
        args.insert(args.end(), {"--lcd-shot", "shot.png"});
        Outcome got = run_runner(args);
        EXPECT_EQ(got.code, HEADLESS_OK) << got.out << got.err;
        if (o) *o = got;
        return read_png("shot.png");
    }
};

// The picture is the LCD as the window shows it: the background and dark
// colours of the 16-bit screen, the demo's text readable, and the keys of the
// script pressed in order and let go (compared in full with a picture kept
// beside this test).
TEST_F(HeadlessDemo, PressedKeysShowOnTheKeyLines) {
    Picture p = shot({"--fresh", "--press", "2 + 3 ENTER1", "--ticks", "256"});
    ASSERT_EQ(p.width, 240);
    ASSERT_EQ(p.height, 128);
    EXPECT_EQ(text(p, LINE_TITLE, 0, 30), "        GRAPHITE DEMO");
    EXPECT_EQ(text(p, LINE_KEY), "NONE");
    EXPECT_EQ(text(p, LINE_LAST), "9,6 ENTER1");
    EXPECT_EQ(text(p, LINE_FAULTS), "00000");
    // The corner is background: 181, 211, 242 in 5-6-5 bits.
    EXPECT_EQ(std::vector<uint8_t>(p.rgb.begin(), p.rgb.begin() + 3), (std::vector<uint8_t>{176, 208, 240}));

    Picture golden = read_png((GOLDEN / "headless_press.png").string());
    ASSERT_EQ(golden.width, 240) << "golden picture missing";
    EXPECT_TRUE(p.rgb == golden.rgb) << "the picture differs from " << (GOLDEN / "headless_press.png");

    // Each key of the script reaches the calculator as itself: the ROM
    // shows the row and column of the keyboard register where the key
    // table puts it, and its own name for that place; ON, which is outside
    // the register's rows, by its interrupt.
    for (const char* name : {"2", "+", "F1", "LEFT", "ESCAPE", "THETA", "z", "ON"}) {
        int position = -1;
        for (const TiKeyInfo& k : ti_keys)
            if (std::string(k.name) == name) position = k.position;
        ASSERT_GE(position, 0) << name;
        std::string place;
        for (int r = 0; r < 10 && place.empty(); r++)
            for (int c = 0; c < 8 && place.empty(); c++)
                if (keyboard_rows[r][c] == position) place = std::to_string(r) + "," + std::to_string(c) + " ";
        Picture k = shot({"--fresh", "--press", name, "--ticks", "64"});
        if (place.empty()) {
            EXPECT_EQ(text(k, LINE_LAST), "ON") << name;
        } else {
            EXPECT_EQ(text(k, LINE_LAST).substr(0, place.size()), place) << name;
        }
        EXPECT_EQ(text(k, LINE_KEY), "NONE") << name;
    }
}

TEST_F(HeadlessDemo, SentFilesShowTheirNameTypeAndSize) {
#ifndef TIFILES_MAKER
    GTEST_SKIP() << "libtifiles (tifiles2) not found at configure time: no calculator files to send";
#endif
    ASSERT_TRUE(make_calc_file({"var", "abc.92p", "abc", "0x12", "10"}));
    ASSERT_TRUE(make_calc_file({"var", "longname.92s", "longname", "0x0C", "3000"}));
    ASSERT_TRUE(make_calc_file({"backup", "all.92b", "2500"}));
    // What the line shows: the name in capitals, the type in hex and the
    // size sent, which is what the library wrote after the header less the
    // file's own two-byte checksum.
    auto sent = [](const char* file) { return std::to_string(fs::file_size(file) - 82 - 2); };
    const std::map<std::string, std::string> line = {
        {"abc.92p", "ABC 12 " + sent("abc.92p")},
        {"longname.92s", "LONGNAME 0C " + sent("longname.92s")},
        {"all.92b", "BACKUP " + sent("all.92b")},
    };
    struct Case {
        std::vector<std::string> sends;
    } cases[] = {
        {{"abc.92p"}},
        {{"abc.92p", "longname.92s"}},
        {{"longname.92s", "all.92b", "abc.92p"}},
        {{"abc.92p", "all.92b"}},
        {{"abc.92p", "abc.92p", "longname.92s", "longname.92s"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--fresh", "--ticks", "64"};
        for (const std::string& s : c.sends) args.insert(args.end(), {"--send", s});
        Outcome o;
        Picture p = shot(args, &o);
        EXPECT_EQ(text(p, LINE_LINK), line.at(c.sends.back())) << c.sends.size() << " files";
        EXPECT_EQ(text(p, LINE_FAULTS), "00000") << c.sends.back();
        EXPECT_EQ(o.out, "") << "no resend requests expected";
    }
}

// Each failure has its code and a message naming the cause; none of those
// found before the run lets it start (no picture is written).
TEST_F(HeadlessDemo, FailuresHaveTheirOwnCodes) {
    write_file_text("empty.92p", std::string(83, '\0'));
    fs::create_directory("folder.92p");
    // A ROM of zeros runs from address 0 for ever and never answers the link.
    write_file_text("silent.rom", std::string(1 << 20, '\0'));
    write_file_text("short.92p", std::string(64, '\0') + "x" + std::string(7, '\0') + std::string(1, '\x12') +
                                     std::string(9, '\0') + std::string(12, '\x01'));
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* err;
    } cases[] = {
        {{"--press", "2 PLUS 3"}, HEADLESS_BAD_KEY, "\"PLUS\" is not a calculator key"},
        {{"--press", "enter1"}, HEADLESS_BAD_KEY, "\"enter1\""},
        {{"--send", "short.92p", "--send", "nothere.92p"}, HEADLESS_MISSING_FILE, "\"nothere.92p\": no such file"},
        {{"--send", "empty.92p"}, HEADLESS_REFUSED_FILE, "\"empty.92p\" was refused"},
        {{"--send", "short.92p", "--send", "folder.92p"}, HEADLESS_REFUSED_FILE, "\"folder.92p\" was refused"},
        {{"--rom", "silent.rom", "--fresh", "--send", "short.92p"}, HEADLESS_TRANSFER_STUCK,
         "sending \"short.92p\": the calculator stopped answering"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--lcd-shot", "shot.png"});
        Outcome o = run_runner(args);
        EXPECT_EQ(o.code, c.code) << c.err;
        EXPECT_NE(o.err.find(c.err), std::string::npos) << o.err;
        EXPECT_FALSE(fs::exists("shot.png")) << c.err;
    }

    // A picture that cannot be written: its own code, the reason named.
    Outcome o = run_runner({"--fresh", "--lcd-shot", "no/such/folder/shot.png"});
    EXPECT_EQ(o.code, HEADLESS_SHOT_FAILED);
    EXPECT_NE(o.err.find("no/such/folder/shot.png"), std::string::npos) << o.err;

    // The silent ROM is not stuck without a transfer: the run ends after its
    // ticks all the same.
    EXPECT_EQ(run_runner({"--rom", "silent.rom", "--fresh", "--ticks", "100"}).code, HEADLESS_OK);
}

// Without --save the folder is left exactly as it was, whatever memory file
// lies there; the one it cannot use is named on the output. With --save it
// is treated as the program treats it, and the saved machine is the one the
// next run continues.
TEST_F(HeadlessDemo, MemoryFileIsOnlyWrittenWithSave) {
    // A memory file of this ROM: LAST shows the A pressed before it was saved.
    ASSERT_EQ(run_runner({"--fresh", "--press", "a", "--save"}).code, HEADLESS_OK);
    ASSERT_TRUE(fs::exists("ti92.mem"));
    const std::string saved_with_a = read_file_text("ti92.mem");
    // Another ROM: the same demo with its last byte changed.
    std::string other = read_file_text("ti92.rom");
    other.back() = static_cast<char>(other.back() ^ 1);
    write_file_text("other.rom", other);

    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string mem;  // ti92.mem before the run
        bool named;       // the output says it was not used
        const char* last;
    } cases[] = {
        {"this ROM's", {}, saved_with_a, false, "9,5 A"},
        {"another ROM's", {"--rom", "other.rom"}, saved_with_a, true, "NONE"},
        {"a damaged", {}, saved_with_a.substr(0, saved_with_a.size() / 2), true, "NONE"},
        {"an empty", {}, "", true, "NONE"},
    };
    for (const Case& c : cases) {
        write_file_text("ti92.mem", c.mem);
        fs::remove("shot.png");
        const auto before = listing(dir);
        Outcome o;
        Picture p = shot(c.args, &o);
        fs::remove("shot.png");
        EXPECT_EQ(listing(dir), before) << c.what;
        EXPECT_EQ(text(p, LINE_LAST), c.last) << c.what;
        EXPECT_EQ(o.out.find("./ti92.mem was not used") != std::string::npos, c.named) << c.what << ": " << o.out;
    }

    // With --save, another ROM's file is moved aside before a new one is
    // written, as at the program's start.
    write_file_text("ti92.mem", saved_with_a);
    Outcome o = run_runner({"--rom", "other.rom", "--save"});
    EXPECT_EQ(o.code, HEADLESS_OK);
    EXPECT_NE(o.out.find("was saved with another ROM"), std::string::npos) << o.out;
    int aside = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("ti92.mem.", 0) == 0 && name.size() == 17) aside++;
    }
    EXPECT_EQ(aside, 1);
    EXPECT_NE(read_file_text("ti92.mem"), saved_with_a);
}

// A file-size limit makes a save fail as a full disk does: the reason is
// named, the old memory file stays and no temporary file is left, rather
// than the limit's signal ending the program half-way through the write.
TEST_F(HeadlessDemo, FileSizeLimitFailsTheSaveWithItsReason) {
    GRAPHITE_SKIP_UNLESS_EXEC();
    ASSERT_EQ(call_runner({"--fresh", "--save"}), 0);
    const std::string before = read_file_text("ti92.mem");
    ASSERT_GT(before.size(), 512u);
    std::string out;
    ChildLaunch launch;
    // One block of 512 bytes: less than the memory file needs.
    launch.argv = {"sh", "-c", "ulimit -f 1 && exec \"$0\" --headless --fresh --save", GRAPHITE_EXE};
    launch.cwd = dir;
    const int code = run_child(launch, std::chrono::seconds(60), &out);
    EXPECT_EQ(code, HEADLESS_SAVE_FAILED) << out;
    EXPECT_NE(out.find("**Error: Could not save \"./ti92.mem\": File too large\n"), std::string::npos) << out;
    EXPECT_EQ(read_file_text("ti92.mem"), before);
    EXPECT_FALSE(fs::exists("ti92.mem.tmp"));
}

// Whether the process has its own handler for `sig` (its SigCgt mask).
bool catches(pid_t pid, int sig) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (sig - 1)) & 1;
    return false;
}

// SIGTERM and SIGINT end a run as the end of its ticks does: the picture
// and the memory file are written, and the code says the run was ended
// from outside. A debugger attached is told that code before its
// connection closes.
TEST_F(HeadlessDemo, EndSignalsEndTheRunAsItsTicksDo) {
    GRAPHITE_SKIP_UNLESS_EXEC();
    struct Case {
        const char* what;
        int sig;
        bool debugger;
    } cases[] = {
        {"SIGTERM", SIGTERM, false},
        {"SIGINT", SIGINT, false},
        {"SIGTERM with a debugger attached", SIGTERM, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove("ti92.mem");
        fs::remove("shot.png");
        ChildProcess program;
        ChildLaunch l;
        l.argv = {GRAPHITE_EXE, "--headless", "--fresh", "--save", "--lcd-shot", "shot.png"};
        if (c.debugger)
            l.argv.insert(l.argv.end(), {"--gdb", "127.0.0.1:0"});
        else
            l.argv.insert(l.argv.end(), {"--ticks", "1000000000000"});
        l.cwd = dir;
        l.output = dir + "/output.txt";
        ASSERT_TRUE(program.start(l)) << program.error();
        ASSERT_TRUE(poll_until([&] { return catches(program.pid(), c.sig); }, std::chrono::seconds(30)));
        int client = -1;
        if (c.debugger) {
            long port = -1;
            ASSERT_TRUE(poll_until(
                [&] {
                    const std::string out = read_file_text(dir + "/output.txt");
                    const size_t at = out.find("127.0.0.1:");
                    if (at != std::string::npos) port = std::atol(out.c_str() + at + 10);
                    return port > 0;
                },
                std::chrono::seconds(30)));
            client = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(static_cast<uint16_t>(port));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
            // Continued, so that the calculator writes its RAM.
            ASSERT_EQ(send(client, "$c#63", 5, 0), 5);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_EQ(kill(program.pid(), c.sig), 0);
        ASSERT_TRUE(program.wait_for(std::chrono::seconds(30)));
        EXPECT_EQ(program.exit_code(), HEADLESS_ENDED) << program.describe_end();
        EXPECT_GT(read_file_text("ti92.mem").size(), 512u);
        EXPECT_EQ(read_png("shot.png").width, 240);
        if (client >= 0) {
            std::string heard;
            char buf[256];
            pollfd p{client, POLLIN, 0};
            while (poll(&p, 1, 5000) > 0) {
                const ssize_t n = recv(client, buf, sizeof buf, 0);
                if (n <= 0) break;
                heard.append(buf, static_cast<size_t>(n));
            }
            close(client);
            EXPECT_NE(heard.find("$W09#"), std::string::npos) << heard;
        }
    }
}

TEST_F(HeadlessDemo, SaveThatFailsEndsWithCode1) {
    GRAPHITE_SKIP_UNLESS_FORK();
    if (!make_unwritable_for_child(dir)) GTEST_SKIP() << "cannot make the folder unwritable here";
    const auto before = listing(dir);
    std::string out;
    const int code = run_in_child([] { return call_runner({"--fresh", "--save"}); }, &out, true);
    EXPECT_EQ(code, HEADLESS_SAVE_FAILED);
    EXPECT_NE(out.find("**Error: Could not save \"./ti92.mem\""), std::string::npos) << out;
    EXPECT_EQ(listing(dir), before);
}

}  // namespace
