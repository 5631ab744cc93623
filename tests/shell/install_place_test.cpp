// Where the program was started from (a desktop install or the handheld's
// way), and the user's own folder an installed program makes and works in.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "shell/install_place.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

void touch(const fs::path& p) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x";
}

// Installed only for a program in bin/ whose ../share/graphite holds the
// help text, and that has no help text beside it.
TEST(InstallPlace, InstalledOnlyFromBinBesideTheSharedFolder) {
    const fs::path root = make_temp_dir("install-place");
    touch(root / "usr/share/graphite/help.txt");
    fs::create_directories(root / "usr/bin");
    touch(root / "run/help.txt");
    touch(root / "both/bin/help.txt");
    touch(root / "both/share/graphite/help.txt");
    fs::create_directories(root / "other/libexec");
    touch(root / "other/share/graphite/help.txt");
    fs::create_directories(root / "bare/bin");
    fs::create_directories(root / "bare/share/graphite");
    const struct {
        const char* dir;
        bool installed;
    } cases[] = {
        {"usr/bin", true},      // an install
        {"run", false},         // the build's run folder, a handheld's folder
        {"both/bin", false},    // pictures beside the program: the handheld's way
        {"other/libexec", false},
        {"bare/bin", false},    // a shared folder without its files
        {"nowhere/bin", false},
    };
    for (const auto& c : cases) {
        const InstallPlace place = install_place_of((root / c.dir).string());
        EXPECT_EQ(place.installed, c.installed) << c.dir;
        EXPECT_EQ(place.share, c.installed ? (root / "usr/share/graphite").string() : "") << c.dir;
    }
    EXPECT_FALSE(install_place_of("").installed);
    // The test program itself lies in the build folder: not installed.
    EXPECT_FALSE(running_install_place().installed);
}

TEST(InstallPlace, TheUsersFolderFollowsXdgDataHomeElseHome) {
    const char* old_data = std::getenv("XDG_DATA_HOME");
    const char* old_home = std::getenv("HOME");
    const std::string keep_data = old_data ? old_data : "", keep_home = old_home ? old_home : "";
    const struct {
        const char* data;  // null: unset
        const char* home;
        const char* folder;
    } cases[] = {
        {"/d", "/h", "/d/graphite"},
        {nullptr, "/h", "/h/.local/share/graphite"},
        {"relative", "/h", "/h/.local/share/graphite"},
        {"", "/h", "/h/.local/share/graphite"},
        {nullptr, nullptr, ""},
        {nullptr, "relative", ""},
    };
    for (const auto& c : cases) {
        if (c.data) setenv("XDG_DATA_HOME", c.data, 1); else unsetenv("XDG_DATA_HOME");
        if (c.home) setenv("HOME", c.home, 1); else unsetenv("HOME");
        EXPECT_EQ(user_data_folder(), c.folder) << (c.data ? c.data : "-") << " " << (c.home ? c.home : "-");
    }
    if (old_data) setenv("XDG_DATA_HOME", keep_data.c_str(), 1); else unsetenv("XDG_DATA_HOME");
    if (old_home) setenv("HOME", keep_home.c_str(), 1); else unsetenv("HOME");
}

std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The first start makes the folder with the defaults and says so once; a
// later start finds the user's own files as they were and says nothing.
TEST(InstallPlace, TheFirstStartMakesTheUsersFolderWithTheDefaults) {
    const fs::path root = make_temp_dir("user-folder");
    const fs::path share = root / "share";
    fs::create_directories(share / "92");
    fs::create_directories(share / "kbd");
    std::ofstream(share / "system.rom") << "system";
    std::ofstream(share / "demo.rom") << "demo";
    std::ofstream(share / "92/note.92t") << "note";
    std::ofstream(share / "kbd/numbers.kbd") << "UP=146\n";
    const fs::path folder = root / "data/graphite";
    const fs::path cwd = fs::current_path();
    std::string error;

    testing::internal::CaptureStdout();
    ASSERT_TRUE(enter_user_folder(folder.string(), share.string(), error)) << error;
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "graphite: made " + folder.string() +
                  ", your folder of calculator files, with Graphite's own system ROM and samples\n");
    EXPECT_EQ(fs::current_path(), folder);
    for (const char* f : {"ti92.rom", "demo.rom", "92/note.92t", "kbd/numbers.kbd"})
        EXPECT_TRUE(fs::is_regular_file(folder / f)) << f;
    EXPECT_EQ(read_text(folder / "ti92.rom"), "system") << "the system ROM is the calculator";
    for (const char* d : {"save", "scr", "dev"}) EXPECT_TRUE(fs::is_directory(folder / d)) << d;
    EXPECT_EQ(std::distance(fs::directory_iterator(root / "data"), fs::directory_iterator()), 1) << "no temporary left";

    std::ofstream(folder / "ti92.rom") << "my own dump";
    fs::current_path(cwd);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(enter_user_folder(folder.string(), share.string(), error)) << error;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(read_text(folder / "ti92.rom"), "my own dump");

    // A folder that cannot be made: the reason, nothing entered.
    fs::current_path(cwd);
    std::ofstream(root / "file") << "x";
    EXPECT_FALSE(enter_user_folder((root / "file/graphite").string(), share.string(), error));
    EXPECT_NE(error.find("cannot make"), std::string::npos) << error;
    EXPECT_EQ(fs::current_path(), cwd);
    EXPECT_FALSE(enter_user_folder("", share.string(), error));
    fs::current_path(cwd);
}

// Where only the demo ROM was built and installed, it is the folder's ROM.
TEST(InstallPlace, WithoutTheSystemRomTheDemoIsTheFoldersRom) {
    const fs::path root = make_temp_dir("user-folder-demo");
    const fs::path share = root / "share";
    fs::create_directories(share);
    std::ofstream(share / "demo.rom") << "demo";
    const fs::path folder = root / "graphite";
    const fs::path cwd = fs::current_path();
    std::string error;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(enter_user_folder(folder.string(), share.string(), error)) << error;
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "graphite: made " + folder.string() + ", your folder of calculator files, with the demo ROM and samples\n");
    EXPECT_EQ(read_text(folder / "ti92.rom"), "demo");
    EXPECT_FALSE(fs::exists(folder / "demo.rom"));
    fs::current_path(cwd);
}

}  // namespace
