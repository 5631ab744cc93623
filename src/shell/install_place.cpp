/*
 * Tells an installed copy of the program from one kept in its own folder, and prepares the user's
 * folder for the installed case. The executable's path, read from the system, is reduced to its
 * folder and tested for the install layout. A caller passes the resulting shared folder, with the
 * path from user_data_folder, to enter_user_folder, which fills a new folder from it and makes it
 * the working folder.
 */
#include "shell/install_place.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The error_code overload makes a missing or unreadable path answer false instead of throwing.
bool is_file(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

}  // namespace

InstallPlace install_place_of(const std::string& exe_dir) {
    InstallPlace place;
    const fs::path dir(exe_dir);
    // A help.txt beside the executable decides first, so even a folder named bin then counts as
    // not installed.
    if (exe_dir.empty() || is_file(dir / "help.txt")) return place;
    if (dir.filename() != "bin") return place;
    // For /usr/bin this gives /usr/share/graphite.
    const fs::path share = dir.parent_path() / "share" / "graphite";
    if (!is_file(share / "help.txt")) return place;
    place.installed = true;
    place.share = share.string();
    return place;
}

InstallPlace running_install_place() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return install_place_of(exe.parent_path().string());
}

std::string user_data_folder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    // A relative or empty value is passed over, and HOME is tried next.
    if (data && data[0] == '/') return (fs::path(data) / "graphite").string();
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return (fs::path(home) / ".local" / "share" / "graphite").string();
    return "";
}

bool enter_user_folder(const std::string& folder, const std::string& share, std::string& error) {
    std::error_code ec;
    if (folder.empty()) {
        error = "neither XDG_DATA_HOME nor HOME names a folder";
        return false;
    }
    if (!fs::exists(folder, ec)) {
        // Made under a name of this process's own and renamed whole, so an
        // interrupted first start leaves no half-made folder to be taken as
        // the user's.
        const fs::path made = folder + ".new-" + std::to_string(getpid());
        // From here ec carries the first failure: later steps run only while it is clear.
        fs::create_directories(made, ec);
        for (const char* sub : {"92", "kbd", "save", "scr", "dev"})
            if (!ec) fs::create_directory(made / sub, ec);
        // The project's own system is the calculator of whoever has no ROM
        // dump; the demo comes along for the link and debugger walkthroughs.
        const bool has_system = is_file(fs::path(share) / "system.rom");
        const bool has_demo = is_file(fs::path(share) / "demo.rom");
        // system.rom is preferred as ti92.rom; the demo takes that name only when there is no
        // system.rom.
        if (!ec && (has_system || has_demo))
            fs::copy_file(fs::path(share) / (has_system ? "system.rom" : "demo.rom"), made / "ti92.rom", ec);
        if (!ec && has_system && has_demo) fs::copy_file(fs::path(share) / "demo.rom", made / "demo.rom", ec);
        for (const char* sub : {"92", "kbd"})
            if (!ec && fs::is_directory(fs::path(share) / sub))
                fs::copy(fs::path(share) / sub, made / sub, fs::copy_options::recursive, ec);
        if (!ec) fs::rename(made, folder, ec);
        if (ec) {
            // The message is built before remove_all overwrites ec.
            error = "cannot make " + folder + ": " + ec.message();
            fs::remove_all(made, ec);
            return false;
        }
        std::printf("graphite: made %s, your folder of calculator files, with %s and samples\n", folder.c_str(),
                    has_system ? "Graphite's own system ROM" : "the demo ROM");
        std::fflush(stdout);
    }
    if (chdir(folder.c_str()) != 0) {
        error = "cannot enter " + folder;
        return false;
    }
    return true;
}
