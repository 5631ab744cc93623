#include "support/test_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

std::string make_temp_dir(const std::string& name) {
    namespace fs = std::filesystem;
    fs::path p = fs::path(GRAPHITE_BINARY_DIR) / "test-tmp" / name;
    fs::remove_all(p);
    fs::create_directories(p);
    return p.string();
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
