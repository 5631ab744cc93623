// A stand-in launcher that lists the descriptors it was handed: one line
// "<fd> <what it is>" each, in the file named by GRAPHITE_LAUNCH_LOG. The
// descriptor of the listing itself is left out.
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main() {
    const char* log = std::getenv("GRAPHITE_LAUNCH_LOG");
    if (!log) return 1;
    DIR* d = opendir("/proc/self/fd");
    if (!d) return 1;
    std::string lines;
    while (const dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name[0] == '.' || std::atoi(name.c_str()) == dirfd(d)) continue;
        char what[512];
        const ssize_t n = readlink(("/proc/self/fd/" + name).c_str(), what, sizeof what - 1);
        what[n > 0 ? n : 0] = '\0';
        lines += name + " " + what + "\n";
    }
    closedir(d);
    FILE* out = std::fopen(log, "w");
    if (!out) return 1;
    std::fputs(lines.c_str(), out);
    std::fclose(out);
    return 42;
}
