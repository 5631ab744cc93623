// Where the program was started from: the folder the handheld's launcher
// (or the build's run folder) holds it in, or an installed place on a PC.
//
// The handheld's way keeps the program beside its pictures: its own folder
// holds help.txt, and it works in the folder it was started in. An install
// puts the program in PREFIX/bin and its shared files in
// PREFIX/share/graphite; there its own folder holds no help.txt, and the
// shared folder is found from the program's own place. The program's place
// is read from the system (/proc/self/exe), never from the command line or
// the working folder, so neither can make one look like the other.
#pragma once
#include <string>

struct InstallPlace {
    bool installed = false;
    std::string share;  // PREFIX/share/graphite when installed
};

// Decides from the folder that holds the program's executable.
InstallPlace install_place_of(const std::string& exe_dir);
// The same for the running program; not installed when its place cannot be
// read.
InstallPlace running_install_place();

// The user's own folder of an installed program: $XDG_DATA_HOME/graphite
// when that is an absolute path, else $HOME/.local/share/graphite; empty
// when neither can be had.
std::string user_data_folder();

// Makes `folder` the working folder, creating it first with the defaults
// from `share` (the demo ROM, the sample files and mappings, and the empty
// folders for slots, screenshots and the link device), saying so in one line
// on standard output. False, with the reason in `error`, when the folder
// cannot be made or entered.
bool enter_user_folder(const std::string& folder, const std::string& share, std::string& error);
