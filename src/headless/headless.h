// The headless runner: the machine alone, without a window, a menu or the
// launcher, driven by a script given on the command line.
//
//   graphite --headless [--rom F] [--fresh] [--send FILE]... [--press KEYS]
//                       [--ticks N] [--lcd-shot F.png] [--save]
//                       [--gdb [ADDRESS:]PORT]
//
// In order: the ROM is loaded (F, or the base directory's ti92.rom); the
// memory file is restored, or with --fresh the calculator boots from the
// ROM; each --send file is sent as the file browser's Load Program sends it,
// the next once the previous transfer has ended; the keys of --press (names
// of the key table, separated by blanks; --press may be repeated) are
// pressed one after the other, each held 32 ticks and then released for 32;
// then N more ticks run (default 2048, two emulated seconds), rounded up to
// whole 16-tick frames. Everything runs as fast as the host allows.
// --lcd-shot writes the last completed display frame (240x128, the colours
// the window shows) as a PNG; --save writes the memory file at the end as
// "save and exit" does. Without --save nothing in the base directory is
// written, renamed or moved aside: a memory file that cannot be used is
// only named on the output. With --gdb the script runs under a debugger
// (debugger/gdb_stub.h), halted before the first instruction, and without
// --ticks it has no end: the debugger's kill (or SIGTERM) ends it. SIGTERM,
// SIGINT and the kill end a run as the end of its ticks does (the shot and
// the save as asked), with HEADLESS_ENDED; an attached debugger is sent the
// exit code before its connection closes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The runner's exit codes. A missing or wrongly sized ROM gives code 10 and
// the start-up messages of the program itself on standard output (100, with
// no message, for a ROM that cannot be read whole).
enum HeadlessExit {
    HEADLESS_OK = 0,
    HEADLESS_SAVE_FAILED = 1,     // the memory file could not be saved (--save)
    HEADLESS_USAGE = 2,           // bad arguments: a usage line on standard error
    HEADLESS_BAD_KEY = 3,         // a --press name that is not in the key table
    HEADLESS_MISSING_FILE = 4,    // a --send file that does not exist
    HEADLESS_REFUSED_FILE = 5,    // a --send file the transfer refuses
    HEADLESS_SHOT_FAILED = 6,     // the --lcd-shot file could not be written
    HEADLESS_TRANSFER_STUCK = 7,  // a transfer made no progress for 10 emulated seconds
    HEADLESS_GDB_FAILED = 8,      // the --gdb address cannot be listened on
    HEADLESS_ENDED = 9,           // SIGTERM, SIGINT or the debugger's kill ended the run early
};

constexpr uint64_t HEADLESS_DEFAULT_TICKS = 2048;

struct HeadlessOptions {
    std::string rom;                 // empty: the base directory's ti92.rom
    bool fresh = false;
    std::vector<std::string> sends;
    std::vector<std::string> keys;   // key names, in the order pressed
    uint64_t ticks = HEADLESS_DEFAULT_TICKS;
    std::string lcd_shot;            // empty: none
    bool save = false;
    std::string gdb;                 // empty: no debugger
    bool ticks_given = false;
};

// Whether the command line asks for the runner (any argument "--headless").
bool headless_requested(int argc, char** argv);

// The arguments after the program name, "--headless" among them. False for
// anything else (an unknown option, a value missing or malformed, a ROM path
// too long for its buffer), with the reason in `error`.
bool parse_headless(int argc, char** argv, HeadlessOptions& out, std::string& error);

// Runs the script: one of HeadlessExit, or the start-up code of a ROM that
// cannot be used (10 or 100). The frame hooks and the screen pointers it
// installs are put back as they were before it returns.
int run_headless(const HeadlessOptions& options);

// parse_headless, a usage line and HEADLESS_USAGE when it fails, else
// run_headless.
int headless_main(int argc, char** argv);

// The usage line printed for bad arguments.
extern const char* const headless_usage;
