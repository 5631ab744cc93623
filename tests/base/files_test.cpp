// The one writer every save goes through, and the regular-file openers.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/paths.h"
#include "support/child_process.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void put(const fs::path& p, const std::string& text) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f << text;
}

int save(const fs::path& p, const std::string& text) {
    return write_file_replacing(p.c_str(), text.data(), text.size());
}

// Links planted or kept beside the file: the save writes only a file it
// created itself, and a file reached through a link stays reached that way.
TEST(WriteFileReplacing, LinksAreNeverWrittenThroughButKeptPointing) {
    const fs::path dir = make_temp_dir("files_links");
    fs::create_directory(dir / "elsewhere");
    struct Case {
        const char* what;
        void (*arrange)(const fs::path& dir);
        const char* file;      // the file named in the save
        const char* lands_in;  // where the new content must be
    } cases[] = {
        {"temporary name is a planted link",
         [](const fs::path& d) {
             put(d / "victim", "victim");
             put(d / "a.mem", "old");
             fs::create_symlink(d / "victim", d / "a.mem.tmp");
         },
         "a.mem", "a.mem"},
        {"stale temporary file from an interrupted save",
         [](const fs::path& d) { put(d / "b.mem.tmp", "half a save"); }, "b.mem", "b.mem"},
        {"the file is a link to another folder",
         [](const fs::path& d) {
             put(d / "elsewhere/c.real", "old");
             fs::create_symlink(d / "elsewhere/c.real", d / "c.mem");
         },
         "c.mem", "elsewhere/c.real"},
        {"a relative link through a second link",
         [](const fs::path& d) {
             put(d / "elsewhere/d.real", "old");
             fs::create_symlink("elsewhere/d.real", d / "d.hop");
             fs::create_symlink("d.hop", d / "d.mem");
         },
         "d.mem", "elsewhere/d.real"},
        {"a link whose target does not exist yet",
         [](const fs::path& d) { fs::create_symlink(d / "elsewhere/e.new", d / "e.mem"); }, "e.mem",
         "elsewhere/e.new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange(dir);
        const bool was_link = fs::is_symlink(dir / c.file);
        ASSERT_EQ(save(dir / c.file, "new content"), 0);
        EXPECT_EQ(slurp(dir / c.lands_in), "new content");
        EXPECT_EQ(fs::is_symlink(dir / c.file), was_link);
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir / (std::string(c.file) + ".tmp"))));
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir / (std::string(c.lands_in) + ".tmp"))));
    }
    EXPECT_EQ(slurp(dir / "victim"), "victim");
}

// Each failure keeps the old file whole and is reported with the file's
// name and the reason. The cases run in a child each: a file-size limit and
// a change of user must not outlive them.
TEST(WriteFileReplacing, FailuresKeepTheOldFileAndSayWhy) {
    GRAPHITE_SKIP_UNLESS_FORK();
    const fs::path dir = make_temp_dir("files_fail");
    struct Case {
        const char* what;
        const char* reason;
        bool unprivileged;
        int (*body)(const fs::path& file);
    } cases[] = {
        {"full disk (file-size limit)", "File too large", false,
         [](const fs::path& f) {
             signal(SIGXFSZ, SIG_IGN);
             rlimit lim{4, 4};
             setrlimit(RLIMIT_FSIZE, &lim);
             return save(f, "a new content longer than the limit");
         }},
        {"unwritable folder", "Permission denied", true,
         [](const fs::path& f) { return save(f, "a new content"); }},
    };
    // A link to something that is no regular file is never replaced.
    fs::create_symlink("/dev/null", dir / "null.mem");
    fs::create_directory(dir / "folder.mem");
    for (const char* name : {"null.mem", "folder.mem"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(save(dir / name, "x"), 1);
        EXPECT_FALSE(fs::exists(dir / (std::string(name) + ".tmp")));
    }
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_FALSE(fs::exists("/dev/null.tmp"));
    const ChildFolder reachable("files");  // for the case run as a user
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = c.unprivileged ? fs::path(reachable.path) / "closed" : dir / "open";
        fs::create_directories(folder);
        const fs::path file = folder / "keep.mem";
        put(file, "old content");
        if (c.unprivileged && !make_unwritable_for_child(folder.string())) {
            std::cout << "[  SKIPPED ] " << c.what << ": no way to make a folder unwritable here\n";
            continue;
        }
        std::string out;
        const int result = run_in_child(
            [&] {
                forget_save_failures();
                const int r = c.body(file);
                report_save_failures(stdout);
                return r;
            },
            &out, c.unprivileged);
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
        EXPECT_EQ(result, 1);
        EXPECT_EQ(out, "**Error: Could not save \"" + file.string() + "\": " + c.reason + "\n");
        EXPECT_EQ(slurp(file), "old content");
        EXPECT_FALSE(fs::exists(folder / "keep.mem.tmp"));
    }
}

TEST(MoveAside, TakesTheFirstFreeNameAndNeverReplaces) {
    const fs::path dir = make_temp_dir("files_aside");
    put(dir / "m.bad", "first");
    put(dir / "m.bad.1", "second");
    const struct {
        const char* content;
        const char* lands;
    } steps[] = {{"third", "m.bad.2"}, {"fourth", "m.bad.3"}};
    for (const auto& s : steps) {
        put(dir / "m", s.content);
        std::string moved;
        ASSERT_EQ(move_aside((dir / "m").c_str(), ".bad", moved), 0);
        EXPECT_EQ(moved, (dir / s.lands).string());
        EXPECT_EQ(slurp(dir / s.lands), s.content);
        EXPECT_FALSE(fs::exists(dir / "m"));
    }
    EXPECT_EQ(slurp(dir / "m.bad"), "first");
    EXPECT_EQ(slurp(dir / "m.bad.1"), "second");
    std::string moved;
    EXPECT_EQ(move_aside((dir / "absent").c_str(), ".bad", moved), 1);
}

// Only regular files open, at once, and a link to one still works.
TEST(OpenRegularFile, RefusesEverythingButRegularFiles) {
    const fs::path dir = make_temp_dir("files_open");
    put(dir / "plain", "text");
    fs::create_symlink(dir / "plain", dir / "link");
    fs::create_directory(dir / "folder");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    const struct {
        fs::path path;
        bool opens;
    } cases[] = {
        {dir / "plain", true},       {dir / "link", true},        {dir / "folder", false},
        {dir / "fifo", false},       {"/dev/zero", false},        {dir / "missing", false},
    };
    signal(SIGALRM, SIG_DFL);
    alarm(20);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        const int fd = open_regular_file(c.path.c_str());
        EXPECT_EQ(fd >= 0, c.opens);
        if (fd >= 0) close(fd);
        std::string text;
        EXPECT_EQ(read_regular_file(c.path.c_str(), 100, text), c.opens);
    }
    alarm(0);
    std::string text;
    EXPECT_FALSE(read_regular_file((dir / "plain").c_str(), 3, text)) << "larger than allowed";
    EXPECT_FALSE(read_regular_file("/proc/self/mem", 100, text)) << "a read error";
}

}  // namespace

// Pictures, skins and help text: the working directory unless asset folders
// are set; then the first folder holding the name (file or folder), else
// the last folder, so a missing picture is reported under its real place.
TEST(AssetPaths, FirstFolderHoldingTheNameElseTheLast) {
    const std::string dir = enter_test_dir();
    const std::string own = dir + "/system", shipped = dir + "/shipped";
    std::filesystem::create_directories(own + "/graphics");
    std::filesystem::create_directories(shipped);
    write_file_text(own + "/menu.png", "x");
    write_file_text(shipped + "/menu.png", "x");
    write_file_text(shipped + "/help.txt", "x");

    EXPECT_EQ(asset_path("menu.png"), "./menu.png");
    set_asset_folders(own.c_str(), shipped.c_str());
    struct Case {
        const char* name;
        std::string expected;
    } cases[] = {
        {"menu.png", own + "/menu.png"},        // both have it: the first
        {"help.txt", shipped + "/help.txt"},    // only the second
        {"graphics/", own + "/graphics/"},      // a folder counts
        {"splash.png", shipped + "/splash.png"},  // nowhere: the last
    };
    for (const Case& c : cases) EXPECT_EQ(asset_path(c.name), c.expected) << c.name;
    set_asset_folders(nullptr, shipped.c_str());
    EXPECT_EQ(asset_path("menu.png"), shipped + "/menu.png");
    paths_reset();
    EXPECT_EQ(asset_path("menu.png"), "./menu.png");
}

namespace {

// A front end's embedded assets: two skins and a help text.
struct Embedded {
    const char* name;
    const char* text;
};
constexpr Embedded embedded_table[] = {
    {"help.txt", "embedded help"},
    {"graphics/default/keys1.png", "embedded default"},
    {"graphics/default/keys2.png", "embedded default 2"},
    {"graphics/Sunlight/keys1.png", "embedded sunlight"},
};
bool find_embedded(const char* name, const uint8_t** data, size_t* size) {
    for (const Embedded& e : embedded_table)
        if (std::strcmp(e.name, name) == 0) {
            *data = reinterpret_cast<const uint8_t*>(e.text);
            *size = std::strlen(e.text);
            return true;
        }
    return false;
}
const char* embedded_name(int i) {
    return i >= 0 && i < static_cast<int>(std::size(embedded_table)) ? embedded_table[i].name : nullptr;
}

std::string read_asset(const char* name) {
    FILE* f = open_asset(name);
    if (!f) return "(none)";
    std::string out;
    char buffer[64];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
    std::fclose(f);
    return out;
}

std::vector<std::string> asset_subfolders(const char* folder) {
    char* names[16];
    const int n = list_asset_subfolders(folder, 16, names);
    std::vector<std::string> out;
    for (int i = 0; i < n; i++) {
        out.emplace_back(names[i]);
        std::free(names[i]);
    }
    return out;
}

}  // namespace

// The folders override the embedded assets file by file: a regular file
// there is read, anything else (no file, a folder, a FIFO) leaves the
// embedded copy; skins are the folders' and the embedded ones together.
TEST(EmbeddedAssets, FoldersOverrideFileByFileAndSkinsAreMerged) {
    const std::string dir = enter_test_dir();
    const std::string own = dir + "/system";
    std::filesystem::create_directories(own + "/graphics/default");
    std::filesystem::create_directories(own + "/graphics/mine");
    std::filesystem::create_directories(own + "/splash.png");  // a folder, not a picture
    write_file_text(own + "/graphics/default/keys1.png", "own default");
    ASSERT_EQ(mkfifo((own + "/graphics/default/keys2.png").c_str(), 0600), 0);
    write_file_text("./help.txt", "working directory's help");

    // Nothing embedded, no folders: the working directory, as before.
    EXPECT_EQ(read_asset("help.txt"), "working directory's help");
    EmbeddedAssets assets;
    assets.find = find_embedded;
    assets.name_at = embedded_name;
    set_embedded_assets(assets);
    set_asset_folders(own.c_str(), nullptr);
    struct Case {
        const char* name;
        const char* expected;
    } cases[] = {
        {"help.txt", "embedded help"},                          // not in the folder
        {"graphics/default/keys1.png", "own default"},          // the folder's file wins
        {"graphics/default/keys2.png", "embedded default 2"},  // a FIFO there is no file
        {"graphics/Sunlight/keys1.png", "embedded sunlight"},
        {"splash.png", "(none)"},                               // a folder there, nothing embedded
        {"graphics/mine/keys1.png", "(none)"},
    };
    for (const Case& c : cases) EXPECT_EQ(read_asset(c.name), c.expected) << c.name;
    EXPECT_EQ(asset_subfolders("graphics"), (std::vector<std::string>{"default/", "mine/", "Sunlight/"}));

    // Embedded alone: the working directory is not looked at.
    set_asset_folders(nullptr, nullptr);
    EXPECT_EQ(read_asset("help.txt"), "embedded help");
    EXPECT_EQ(asset_subfolders("graphics"), (std::vector<std::string>{"default/", "Sunlight/"}));
    paths_reset();
    EXPECT_EQ(read_asset("help.txt"), "working directory's help");
    EXPECT_TRUE(asset_subfolders("graphics").empty());
}
