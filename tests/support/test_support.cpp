#include "support/test_support.h"

#include <cstdlib>
#include <filesystem>

std::string make_temp_dir(const std::string& name) {
    namespace fs = std::filesystem;
    fs::path p = fs::path(GRAPHITE_BINARY_DIR) / "test-tmp" / name;
    fs::remove_all(p);
    fs::create_directories(p);
    return p.string();
}
