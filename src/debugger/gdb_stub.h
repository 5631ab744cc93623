// A debugger's way in: a GDB remote-protocol server on TCP that drives the
// machine as a front end does, through the frame and fault hooks.
//
//   graphite --gdb [ADDRESS:]PORT   (with the window, or with --headless)
//
// The calculator is halted before its first instruction until the
// debugger continues it. One client at a time; a second connection is
// closed at once. While the machine is halted the window keeps reading its
// events (closing it saves and exits as always) and shows the last frame.
// A screen open inside a frame (the main menu and what it opens) holds the
// program without the machine running: the socket is served from the pad's
// polls there, a stop asked for is made at once, and the machine stays
// halted when the screen closes. `k` ends the program as SIGTERM does; its
// end sends the exit reply (gdb_exit_reply).
//
// How the machine runs:
//   - with no breakpoint and no watchpoint set, the machine runs at full
//     speed (machine_run); the frame hook reads the socket, and a stop (the
//     interrupt byte, a program fault) asks the run to return
//     (machine_stop);
//   - while any is set, the stub runs it by single passes (cpu_step) and
//     looks at the program counter before each, and, for watchpoints,
//     sends every data access through the memory map's full accessors,
//     which report to mem_watch_hook.
// Every stop falls between two passes of the run loop, so resuming from it
// gives the machine that running on would have given.
// Memory is read as the memory map shows it, without side effects
// (mem_peek8), and written as the calculator writes it; a watchpoint
// follows its bytes through their mirrors by the host bytes the map names
// for them (mem_host_byte, mem_host_run).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

struct GdbEndpoint {
    std::string host = "127.0.0.1";
    int port = 0;  // 0: the system picks one (printed when listening)
};

// "[ADDRESS:]PORT": an IPv4 address or host name, and a port 0-65535.
bool gdb_parse_endpoint(const char* text, GdbEndpoint& out, std::string& error);

// Opens the listening socket and prints where it listens on standard
// output ("gdb: listening on 127.0.0.1:1234"), and a warning line when the
// address is not a loopback one. False, with the reason, when it cannot.
bool gdb_listen(const GdbEndpoint& at, std::string& error);

// Drives the machine for the debugger until should_end (null: never)
// returns true; the hooks it installs are put back before it returns. While
// the machine is halted, `idle` (null: none) is called between looks at the
// socket, every 15 ms: the window reads its events there.
void gdb_run(bool (*should_end)(), void (*idle)());

// --- The parts gdb_run is made of, for tests and the fuzzer --------------

// Installs the stub's frame and fault hooks over those in place, and
// halts the machine (as at start, before its first instruction).
void gdb_attach_machine();
// Puts those hooks back and lets the machine run without stops.
void gdb_detach_machine();

// What the machine does after a packet.
enum class GdbResume { NONE, CONTINUE, STEP, KILL, DETACH };
struct GdbAnswer {
    bool has_reply = true;  // k has none
    std::string reply;      // the payload, unframed
    GdbResume resume = GdbResume::NONE;
};
// Acts on one packet body as received while the machine is halted.
// Continue and step are not run here: gdb_resume does that.
GdbAnswer gdb_answer(std::string_view body);
// Runs the machine after a continue or step until it stops again, or
// until should_end (null: never) returns true; false in that case.
bool gdb_resume(GdbResume how, bool (*should_end)());
// Asks a running machine to stop, as the interrupt byte does.
void gdb_request_interrupt();
// The reply that reports the last stop ("T05swbreak:;..." and the like).
std::string gdb_stop_reply();
bool gdb_halted();

// The program ends with `code`: an attached debugger is sent the exit
// reply ("W" and the code) and the connection is closed.
void gdb_exit_reply(int code);

// Closes the sockets and forgets every breakpoint, watchpoint and stop,
// the hooks put back where they were installed.
void gdb_reset();
