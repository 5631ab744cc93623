// Reading and writing .kbd mapping files.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "input/keys.h"
#include "support/test_support.h"
#include "base/settings.h"

namespace {

namespace fs = std::filesystem;

std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void write_all(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// A live mapping that differs from the defaults everywhere, so a load that
// started from the live layers instead of the defaults would show.
void scramble_live() {
    for (int e = 0; e < MAPPING_ENTRIES; ++e) {
        button_mapping.normal[e] = e;
        button_mapping.l[e] = 20 + e;
        button_mapping.r[e] = 40 + e;
    }
}

struct Override {
    int layer;  // 0 normal, 1 L, 2 R
    int entry;
    int32_t value;
};
struct KbdCase {
    const char* name;
    std::string text;
    std::vector<Override> expect;  // differences from the default layers
};
void PrintTo(const KbdCase& c, std::ostream* os) { *os << c.name; }

class KbdLoad : public ::testing::TestWithParam<KbdCase> {};

TEST_P(KbdLoad, YieldsDefaultsWithOverrides) {
    const std::string dir = make_temp_dir(std::string("kbd_load_") + GetParam().name);
    const std::string path = dir + "/m.kbd";
    write_all(path, GetParam().text);
    scramble_live();
    l_layer_active = 1;
    r_layer_active = 1;

    ASSERT_EQ(load_mapping(path.c_str()), 0);

    ButtonMapping want = default_mapping;
    for (const Override& o : GetParam().expect) {
        int32_t* layer = o.layer == 0 ? want.normal : o.layer == 1 ? want.l : want.r;
        layer[o.entry] = o.value;
    }
    for (int e = 0; e < MAPPING_ENTRIES; ++e) {
        EXPECT_EQ(button_mapping.normal[e], want.normal[e]) << "normal " << e;
        EXPECT_EQ(button_mapping.l[e], want.l[e]) << "L " << e;
        EXPECT_EQ(button_mapping.r[e], want.r[e]) << "R " << e;
    }
    EXPECT_EQ(l_layer_active, 0);
    EXPECT_EQ(r_layer_active, 0);
}

const KbdCase kbd_cases[] = {
    {"OnlyRX", "R_X=83\n", {{2, 6, 83}}},
    {"Empty", "", {}},
    {"CaseInsensitive", "up=5\nl_Joy_Left=7\nr_b=9\n", {{0, 0, 5}, {1, 16, 7}, {2, 5, 9}}},
    {"AnyOrder", "R_A=1\nUP=2\nL_LEFT=3\nJOY_FIRE=4\n", {{2, 7, 1}, {0, 0, 2}, {1, 3, 3}, {0, 12, 4}}},
    {"BlankBeforeEqualsIgnored", "UP =5\n UP=6\n", {}},
    {"BlanksAfterEqualsSkipped", "UP=   12\nDOWN=\t13\n", {{0, 0, 12}, {0, 2, 13}}},
    {"CommentLines", "# UP=5\n#DOWN=6\nLEFT=7 # trailing\n", {{0, 3, 7}}},
    {"NoEquals", "UP 5\nDOWN\n\n", {}},
    {"NoDigitsGivesZero", "UP=abc\nDOWN=\nLEFT=-\n", {{0, 0, 0}, {0, 2, 0}, {0, 3, 0}}},
    {"SignsAndTrailingText", "UP=+4\nDOWN=-2\nLEFT=12xyz\nRIGHT=-3-3\n",
     {{0, 0, 4}, {0, 2, -2}, {0, 3, 12}, {0, 1, -3}}},
    {"LaterLineWins", "UP=7\nUP=9\nL_UP=1\nl_up=2\n", {{0, 0, 9}, {1, 0, 2}}},
    {"CrLfLines", "L_B=1\r\nr_joy_left=3\r\n", {{1, 5, 1}, {2, 16, 3}}},
    {"CarriageReturnOnly", "UP=1\rDOWN=2\n", {{0, 0, 1}}},
    {"NoFinalNewline", "A=5", {{0, 7, 5}}},
    {"UnknownNames", "FOO=3\nL_=3\nUP_=3\nLUP=3\nX_UP=3\n=3\n", {}},
    {"SelectAndStartStored", "SELECT=5\nR_START=6\n", {{0, 8, 5}, {2, 9, 6}}},
    {"AboveLastKeyIsUnassigned", "UP=157\nL_A=99999999999999\nR_B=156\n", {{0, 0, -1}, {1, 7, -1}, {2, 5, 156}}},
    {"HugeNegativeStaysNegative", "UP=-99999999999999\n", {{0, 0, INT32_MIN}}},
    // Lines are read in pieces of at most 511 characters: a longer line's
    // remainder is read as a line of its own.
    {"LongLineSplitIntoPieces", std::string(511, 'x') + "UP=5\n", {{0, 0, 5}}},
    {"LongCommentSplitIntoPieces", "#" + std::string(510, 'x') + "DOWN=6\n", {{0, 2, 6}}},
};
INSTANTIATE_TEST_SUITE_P(Kbd, KbdLoad, ::testing::ValuesIn(kbd_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Kbd, MissingFileKeepsLayersAndClearsFlags) {
    scramble_live();
    const ButtonMapping before = button_mapping;
    l_layer_active = 1;
    r_layer_active = 1;
    EXPECT_EQ(load_mapping("/nonexistent/dir/m.kbd"), 1);
    EXPECT_EQ(0, std::memcmp(&before, &button_mapping, sizeof before));
    EXPECT_EQ(l_layer_active, 0);
    EXPECT_EQ(r_layer_active, 0);
}

// Anything that is not a readable regular file, or a read that fails, is a
// failure that leaves the layers as they were: no defaults, no partial
// mapping, and no wait on a FIFO.
TEST(Kbd, SpecialFilesAndReadErrorsFailAndKeepLayers) {
    const std::string dir = make_temp_dir("kbd_special");
    fs::create_directory(dir + "/folder.kbd");
    ASSERT_EQ(mkfifo((dir + "/fifo.kbd").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir + "/zero.kbd");
    const struct {
        const char* what;
        std::string path;
    } cases[] = {
        {"a directory", dir + "/folder.kbd"},
        {"a FIFO without a writer", dir + "/fifo.kbd"},
        {"a link to /dev/zero", dir + "/zero.kbd"},
        // A regular file whose first read fails (EIO at address 0).
        {"a read error", "/proc/self/mem"},
    };
    std::signal(SIGALRM, SIG_DFL);
    alarm(20);  // a blocking open fails the test instead of hanging it
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scramble_live();
        const ButtonMapping before = button_mapping;
        l_layer_active = 1;
        EXPECT_EQ(load_mapping(c.path.c_str()), 1);
        EXPECT_EQ(0, std::memcmp(&before, &button_mapping, sizeof before));
        EXPECT_EQ(l_layer_active, 0);
    }
    alarm(0);
}

TEST(Kbd, WriterEmitsFiftyOneLinesInOrder) {
    const std::string dir = make_temp_dir("kbd_write");
    reset_mapping();
    ASSERT_EQ(save_mapping((dir + "/d.kbd").c_str()), 0);
    EXPECT_EQ(read_all(dir + "/d.kbd"), read_all(std::string(GRAPHITE_TESTS_DIR) + "/input/default.kbd"));
    EXPECT_FALSE(fs::exists(dir + "/d.kbd.tmp"));
}

TEST(Kbd, LoadAfterSaveGivesSameLayers) {
    const std::string dir = make_temp_dir("kbd_roundtrip");
    const std::string path = dir + "/r.kbd";
    write_all(path, "old contents\n");
    for (int e = 0; e < MAPPING_ENTRIES; ++e) {
        button_mapping.normal[e] = (e * 37) % 160 - 3;
        button_mapping.l[e] = (e * 53 + 11) % 160 - 3;
        button_mapping.r[e] = (e * 71 + 5) % 160 - 3;
    }
    const ButtonMapping saved = button_mapping;
    ASSERT_EQ(save_mapping(path.c_str()), 0);
    reset_mapping();
    ASSERT_EQ(load_mapping(path.c_str()), 0);
    EXPECT_EQ(0, std::memcmp(&saved, &button_mapping, sizeof saved));
}

// Each way the write can fail reports 1 and leaves what was there before.
TEST(Kbd, FailedSaveLeavesOldFileIntact) {
    const std::string dir = make_temp_dir("kbd_fail");
    const std::string path = dir + "/keep.kbd";
    const std::string old = "UP=1\n";
    write_all(path, old);
    reset_mapping();

    // A file-size limit makes the writes themselves fail, as a full disk does.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int full = save_mapping(path.c_str());
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(full, 1);
    EXPECT_EQ(read_all(path), old);
    EXPECT_FALSE(fs::exists(path + ".tmp"));

    // The target is a directory: the rename over it fails.
    fs::create_directory(dir + "/sub.kbd");
    EXPECT_EQ(save_mapping((dir + "/sub.kbd").c_str()), 1);
    EXPECT_TRUE(fs::is_directory(dir + "/sub.kbd"));
    EXPECT_FALSE(fs::exists(dir + "/sub.kbd.tmp"));

    // The folder does not exist.
    EXPECT_EQ(save_mapping((dir + "/missing/m.kbd").c_str()), 1);
}

// The sample mappings the build puts in the run folder's kbd/ load whole:
// every one of the 51 entries is given (none left at its default by a
// missing line), and the keys their opening comments promise are there.
TEST(Kbd, TheRunFoldersSampleMappingsLoadWithTheKeysTheyDescribe) {
    auto key = [](const char* name) {
        for (int k = 0; k < TI_KEY_COUNT; k++)
            if (std::strcmp(ti_keys[k].name, name) == 0) return k;
        return -1;
    };
    const struct Case {
        const char* file;
        int layer;  // 0 normal, 1 L, 2 R
        int entry;  // UP RIGHT DOWN LEFT Y B X A ...
        const char* key;
    } cases[] = {
        {"numbers.kbd", 0, 4, "+"}, {"numbers.kbd", 0, 7, "BACKSPACE"}, {"numbers.kbd", 1, 0, "1"},
        {"numbers.kbd", 1, 7, "8"}, {"numbers.kbd", 2, 1, "0"},         {"numbers.kbd", 2, 7, ")"},
        {"menus.kbd", 0, 4, "F1"},  {"menus.kbd", 0, 7, "ESCAPE"},      {"menus.kbd", 1, 0, "HOME"},
        {"menus.kbd", 1, 4, "F3"},  {"menus.kbd", 2, 4, "F7"},          {"menus.kbd", 2, 7, "QUIT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.key);
        const std::string path = std::string(GRAPHITE_RUN_DIR) + "/kbd/" + c.file;
        const std::string text = read_all(path);
        int lines = 0;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) lines += line[0] != '#' && line.find('=') != std::string::npos;
        EXPECT_EQ(lines, 3 * MAPPING_ENTRIES);
        scramble_live();
        ASSERT_EQ(load_mapping(path.c_str()), 0);
        const int layer = c.layer;
        const int32_t* values = layer == 0 ? button_mapping.normal : layer == 1 ? button_mapping.l : button_mapping.r;
        EXPECT_EQ(values[c.entry], key(c.key));
    }
}

TEST(Kbd, DefaultFileInBaseDirectory) {
    const std::string dir = make_temp_dir("kbd_default");
    std::snprintf(settings.base_dir, sizeof settings.base_dir, "%s", dir.c_str());

    // No file yet: the live layers stay as they are.
    scramble_live();
    const ButtonMapping live = button_mapping;
    load_default_mapping();
    EXPECT_EQ(0, std::memcmp(&live, &button_mapping, sizeof live));

    ASSERT_EQ(save_default_mapping(), 0);
    EXPECT_TRUE(fs::exists(dir + "/default.kbd"));
    reset_mapping();
    load_default_mapping();
    EXPECT_EQ(0, std::memcmp(&live, &button_mapping, sizeof live));
}

// A base directory so long that "<base>/default.kbd" does not fit the
// 128-byte path is refused rather than cut short into another file's name.
TEST(Kbd, DefaultPathTooLongIsRefused) {
    const std::string root = make_temp_dir("kbd_long");
    std::string dir = root + "/";
    dir += std::string(127 - dir.size() - 5, 'd');  // leaves room for "/defa"
    ASSERT_LT(dir.size(), sizeof settings.base_dir);
    fs::create_directories(dir);
    std::snprintf(settings.base_dir, sizeof settings.base_dir, "%s", dir.c_str());
    reset_mapping();
    EXPECT_EQ(save_default_mapping(), 1);
    EXPECT_TRUE(fs::is_empty(dir));
    // The cut-short name must not be read either.
    write_all(dir + "/defa", "UP=1\n");
    load_default_mapping();
    EXPECT_EQ(button_mapping.normal[0], default_mapping.normal[0]);
}

}  // namespace
