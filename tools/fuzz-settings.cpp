// libFuzzer target: the settings file ti92.cfg. The input is the file; it
// is read by settings_load, and the four settings it leaves must be those a
// second reader, written here from the file's rules line by line, finds:
//   - a line ends at its line feed and is read in pieces of at most 511
//     characters; a piece that starts with "#" begins a comment, which
//     runs to the end of the line however many pieces that takes;
//   - every other piece is cut at its first carriage return (and, as a C
//     string, at a NUL byte) and skipped when it holds no "=";
//   - the name before the first "=" is matched ignoring letter case, the
//     value after it read as strtol reads it (saturated to an int), the
//     last of a repeated name kept.
// Then the record is saved and read back, which must give the same four
// values.
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/settings.h"
#include "ui/settings.h"

namespace {

#define CHECK(cond)                                                                \
    do {                                                                           \
        if (!(cond)) {                                                             \
            std::fprintf(stderr, "check failed: %s (line %d)\n", #cond, __LINE__); \
            __builtin_trap();                                                      \
        }                                                                          \
    } while (0)

std::string folder;

struct Four {
    int reverse, mode, fps, skip;
    bool operator==(const Four&) const = default;
};

Four of_record() {
    return {settings.psp_reverse_analog, settings.ti92_render_mode, settings.ti92_view_fps,
            settings.psp_skip_max_frame};
}

void apply(Four& v, const std::string& piece) {
    const std::string text = piece.substr(0, piece.find('\0'));
    const std::string line = text.substr(0, text.find('\r'));
    const size_t eq = line.find('=');
    if (eq == std::string::npos) return;
    const std::string name = line.substr(0, eq);
    const long n = std::strtol(line.c_str() + eq + 1, nullptr, 10);
    const int value = n > INT_MAX ? INT_MAX : n < INT_MIN ? INT_MIN : static_cast<int>(n);
    if (strcasecmp(name.c_str(), "psp_reverse_analog") == 0) v.reverse = value;
    if (strcasecmp(name.c_str(), "ti92_render_mode") == 0) v.mode = value;
    if (strcasecmp(name.c_str(), "ti92_view_fps") == 0) v.fps = value;
    if (strcasecmp(name.c_str(), "psp_skip_max_frame") == 0) v.skip = value;
}

Four expected(const std::string& file, Four v) {
    size_t at = 0;
    while (at < file.size()) {
        size_t end = file.find('\n', at);
        if (end == std::string::npos) end = file.size();
        const std::string line = file.substr(at, end - at);
        for (size_t k = 0; k < line.size() && line[k] != '#'; k += 511) apply(v, line.substr(k, 511));
        at = end + 1;
    }
    return v;
}

void write_file(const std::string& path, const uint8_t* p, size_t n) {
    FILE* f = std::fopen(path.c_str(), "wb");
    CHECK(f != nullptr);
    if (n) CHECK(std::fwrite(p, 1, n, f) == n);
    CHECK(std::fclose(f) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* tmp = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    folder = std::string(tmp) + "/fuzz-settings-" + std::to_string(getpid());
    CHECK(mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST);
    std::snprintf(settings.base_dir, sizeof settings.base_dir, "%s", folder.c_str());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = folder + "/ti92.cfg";
    write_file(path, data, size);
    settings_defaults();
    settings.skip_countdown = 7;
    const Four before = of_record();
    CHECK(settings_load() == 0);
    CHECK(of_record() == expected(std::string(reinterpret_cast<const char*>(data), size), before));
    CHECK(settings.skip_countdown == 0);

    const Four read = of_record();
    CHECK(settings_save() == 0);
    settings_defaults();
    CHECK(settings_load() == 0);
    CHECK(of_record() == read);
    return 0;
}
