#include "headless/headless.h"

#include <SDL.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/files.h"
#include "base/paths.h"
#include "base/settings.h"
#include "gfx/draw.h"
#include "gfx/scale.h"
#include "hw/machine.h"
#include "hw/memory.h"
#include "hw/snapshot.h"
#include "hw/tick.h"
#include "input/keys.h"
#include "link/link.h"
#include "link/transfer.h"
#include "debugger/gdb_stub.h"
#include "video/lcd.h"
#include "video/screenshot.h"

const char* const headless_usage =
    "usage: graphite --headless [--rom F] [--fresh] [--send FILE]... [--press KEYS] [--ticks N] "
    "[--lcd-shot F.png] [--save] [--gdb [ADDRESS:]PORT]\n";

namespace {

// The frame hooks run every 16th tick; a key is held for two of those
// frames and released for two.
constexpr int TICKS_PER_FRAME = 16;
constexpr int HOLD_FRAMES = 32 / TICKS_PER_FRAME;
constexpr int RELEASE_FRAMES = 32 / TICKS_PER_FRAME;
// A transfer whose packets have not moved for this long is given up: the
// calculator is not answering.
constexpr uint64_t STUCK_FRAMES = 10 * 1024 / TICKS_PER_FRAME;
// The port goes back to the device as soon as the calculator has read the
// end of transmission, while the calculator may still be writing its
// acknowledge; the next file waits a quarter of a second, so that the rest
// of that answer does not land in its transfer.
constexpr uint64_t SETTLE_FRAMES = 256 / TICKS_PER_FRAME;
constexpr uint64_t MAX_TICKS = uint64_t{1} << 40;

bool parse_ticks(const char* text, uint64_t& out) {
    if (!*text) return false;
    uint64_t n = 0;
    for (const char* p = text; *p; p++) {
        if (*p < '0' || *p > '9') return false;
        n = n * 10 + static_cast<uint64_t>(*p - '0');
        if (n > MAX_TICKS) return false;
    }
    out = n;
    return true;
}

void split_names(const char* text, std::vector<std::string>& out) {
    std::string word;
    for (const char* p = text;; p++) {
        if (*p == '\0' || *p == ' ' || *p == '\t' || *p == '\n') {
            if (!word.empty()) out.push_back(word);
            word.clear();
            if (*p == '\0') return;
        } else {
            word += *p;
        }
    }
}

int key_named(const std::string& name) {
    for (int k = 0; k < TI_KEY_COUNT; k++)
        if (name == ti_keys[k].name) return k;
    return -1;
}

// --- The script, as the frame hooks play it ---------------------------------

enum class Phase { SENDING, PRESSING, RUNNING, DONE };

struct Script {
    const HeadlessOptions* options;
    std::vector<int> keys;
    Phase phase;
    size_t index;            // the send or key in progress
    bool started;            // the send at `index` has been handed to the transfer
    uint64_t ready_frame;    // SENDING: the next send starts no earlier
    uint64_t frame;          // frames since the run began
    uint64_t step_frame;     // frame at which the current key or stretch began
    uint64_t end_frame;      // RUNNING: the frame at which the run ends
    uint64_t idle_since;     // SENDING: frame of the transfer's last progress
    struct Progress {
        int read_pos, queue_len, in_count, state;
        uint32_t backup_remaining;
        bool operator==(const Progress&) const = default;
    } progress;              // the transfer's position when last looked at
    int result;              // HEADLESS_OK, or why the run stopped early
    bool stop;               // the script has ended: the machine is asked to stop
    bool have_shot;
    std::vector<uint8_t> shot_plane;  // the last completed display frame
};
Script script;

// Whatever changes while packets move: the queue read, a packet received,
// an answer queued, a backup chunk sent.
Script::Progress transfer_progress() {
    return {transfer.read_pos, transfer.queue_len, transfer.in_count, transfer.state, transfer.backup_remaining};
}

// Ends the run where the current pass of the run loop ends, with `result`.
void stop_run(int result) {
    script.result = result;
    script.phase = Phase::DONE;
    script.stop = true;
    machine_stop();
}

// SIGTERM and SIGINT (the debugger's kill raises SIGTERM): the run ends at
// the next frame, or at once while a debugger holds the machine halted.
volatile sig_atomic_t end_signalled;
void on_end_signal(int) { end_signalled = 1; }

// The handlers for the run, the previous ones put back after it.
struct EndSignals {
    struct sigaction term, interrupt;
    EndSignals() {
        end_signalled = 0;
        struct sigaction sa{};
        sa.sa_handler = on_end_signal;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGTERM, &sa, &term);
        sigaction(SIGINT, &sa, &interrupt);
    }
    ~EndSignals() {
        sigaction(SIGTERM, &term, nullptr);
        sigaction(SIGINT, &interrupt, nullptr);
    }
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;
};

bool run_should_end() {
    if (end_signalled && !script.stop) stop_run(HEADLESS_ENDED);
    return script.stop;
}

void step_pressing();

void step_running() {
    if (script.frame >= script.end_frame) stop_run(HEADLESS_OK);
}

void begin_running() {
    script.phase = Phase::RUNNING;
    const uint64_t ticks = script.options->ticks;
    script.end_frame = script.frame + (ticks + TICKS_PER_FRAME - 1) / TICKS_PER_FRAME;
    step_running();
}

void begin_pressing() {
    script.phase = Phase::PRESSING;
    script.index = 0;
    script.step_frame = script.frame;
    step_pressing();
}

void step_sending() {
    const std::vector<std::string>& sends = script.options->sends;
    if (script.index >= sends.size()) {
        begin_pressing();
        return;
    }
    const char* path = sends[script.index].c_str();
    if (!script.started) {
        if (script.frame < script.ready_frame) return;
        if (load_program(path) != 0) {
            // Checked before the run; the file changed since.
            std::fprintf(stderr, "graphite: \"%s\" was refused: not a calculator file that can be sent\n", path);
            stop_run(HEADLESS_REFUSED_FILE);
            return;
        }
        script.started = true;
        script.idle_since = script.frame;
        script.progress = transfer_progress();
        return;
    }
    if (!transfer_active) {
        script.index++;
        script.started = false;
        script.ready_frame = script.frame + SETTLE_FRAMES;
        step_sending();
        return;
    }
    const Script::Progress now = transfer_progress();
    if (!(now == script.progress)) {
        script.progress = now;
        script.idle_since = script.frame;
    } else if (script.frame - script.idle_since >= STUCK_FRAMES) {
        std::fprintf(stderr, "graphite: sending \"%s\": the calculator stopped answering\n", path);
        stop_run(HEADLESS_TRANSFER_STUCK);
    }
}

// Key i goes down at its first frame, up HOLD_FRAMES later, and the next
// key follows RELEASE_FRAMES after that.
void step_pressing() {
    if (script.index >= script.keys.size()) {
        begin_running();
        return;
    }
    const int key = script.keys[script.index];
    const uint64_t at = script.frame - script.step_frame;
    if (at == 0) {
        set_key(key, 1);
    } else if (at == HOLD_FRAMES) {
        set_key(key, 0);
    } else if (at == HOLD_FRAMES + RELEASE_FRAMES) {
        script.index++;
        script.step_frame = script.frame;
        step_pressing();
    }
}

int script_input() {
    if (run_should_end()) return 0;
    switch (script.phase) {
        case Phase::SENDING:
            step_sending();
            break;
        case Phase::PRESSING:
            step_pressing();
            break;
        case Phase::RUNNING:
            step_running();
            break;
        case Phase::DONE:
            break;
    }
    script.frame++;
    return 0;
}

// Sampling and blending only: there is no screen to draw on. The plane of
// a completed frame is kept, since the next sample starts over on it; a
// frame completes every third call, so while the end of the run is further
// off than that a later frame is sure to replace it, and it is not copied.
void script_lcd() {
    if (!lcd_sample_frame()) return;
    lcd_frames_total++;
    if (script.phase == Phase::RUNNING && script.frame + LCD_SAMPLES_PER_FRAME < script.end_frame) return;
    std::memcpy(script.shot_plane.data(), lcd_plane, LCD_PLANE_SIZE);
    script.have_shot = true;
}

bool always_fast() { return true; }

// --- The picture -------------------------------------------------------------

// The kept plane drawn into the LCD surface exactly as the window's frames
// convert it, then written as the program's screenshots are encoded.
bool write_lcd_shot(const char* path) {
    if (script.have_shot) {
        std::memcpy(lcd_plane, script.shot_plane.data(), LCD_PLANE_SIZE);
        lcd_plane_written();
    }
    lcd_plane_to_surface();
    std::vector<uint8_t> png;
    if (!png_encode_surface(lcd_surface, LCD_WIDTH, LCD_HEIGHT, png)) {
        std::fprintf(stderr, "graphite: could not encode the LCD picture\n");
        return false;
    }
    forget_save_failures();
    if (write_file_replacing(path, png.data(), png.size()) != 0) {
        report_save_failures(stderr);
        return false;
    }
    return true;
}

// --- Start-up ---------------------------------------------------------------

// Every send is tried on the transfer before anything runs, through the
// same code that sends it later, and forgotten again.
int check_sends(const std::vector<std::string>& sends) {
    for (const std::string& path : sends) {
        struct stat st;
        if (stat(path.c_str(), &st) != 0 && errno == ENOENT) {
            std::fprintf(stderr, "graphite: \"%s\": no such file\n", path.c_str());
            return HEADLESS_MISSING_FILE;
        }
    }
    const int link_was = link_enabled;
    for (const std::string& path : sends) {
        const int refused = load_program(path.c_str());
        transfer_reset();
        transfer_active = 0;
        if (refused) {
            link_enabled = link_was;
            std::fprintf(stderr, "graphite: \"%s\" was refused: not a calculator file that can be sent\n",
                         path.c_str());
            return HEADLESS_REFUSED_FILE;
        }
    }
    link_enabled = link_was;
    return HEADLESS_OK;
}

// What the runner replaces for its run, put back afterwards.
struct Saved {
    HwFrameHooks hooks = hw_frame_hooks;
    SDL_Surface* screen = screen_surface;
    SDL_Surface* window = window_surface;
    SDL_Surface* lcd = lcd_surface;
};

void restore(const Saved& saved) {
    clear_keys();
    hw_frame_hooks = saved.hooks;
    hw_set_pacing(true);
    if (screen_surface != saved.screen) SDL_FreeSurface(screen_surface);
    if (lcd_surface != saved.lcd) SDL_FreeSurface(lcd_surface);
    screen_surface = saved.screen;
    window_surface = saved.window;
    lcd_surface = saved.lcd;
}

// The handheld's 16-bit pixel format, in memory only: the LCD's colours are
// mapped and converted in it as in the window.
bool make_surfaces() {
    screen_surface = SDL_CreateRGBSurface(SDL_SWSURFACE, SCREEN_WIDTH, SCREEN_HEIGHT, 16, 0xF800, 0x07E0, 0x001F, 0);
    window_surface = nullptr;
    lcd_surface = SDL_CreateRGBSurface(SDL_SWSURFACE, LCD_WIDTH, LCD_HEIGHT, 16, 0xF800, 0x07E0, 0x001F, 0);
    return screen_surface && lcd_surface;
}

}  // namespace

bool headless_requested(int argc, char** argv) {
    for (int i = 1; i < argc; i++)
        if (std::strcmp(argv[i], "--headless") == 0) return true;
    return false;
}

bool parse_headless(int argc, char** argv, HeadlessOptions& out, std::string& error) {
    out = HeadlessOptions{};
    bool seen_headless = false;
    for (int i = 1; i < argc; i++) {
        const std::string arg = argv[i];
        auto value = [&](const char*& v) {
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return false;
            }
            v = argv[++i];
            return true;
        };
        const char* v = nullptr;
        if (arg == "--headless" && !seen_headless) {
            seen_headless = true;
        } else if (arg == "--fresh") {
            out.fresh = true;
        } else if (arg == "--save") {
            out.save = true;
        } else if (arg == "--rom") {
            if (!value(v)) return false;
            if (!*v || std::strlen(v) >= sizeof rom_path) {
                error = "--rom needs a path of 1 to " + std::to_string(sizeof rom_path - 1) + " characters";
                return false;
            }
            out.rom = v;
        } else if (arg == "--send") {
            if (!value(v)) return false;
            out.sends.emplace_back(v);
        } else if (arg == "--press") {
            if (!value(v)) return false;
            split_names(v, out.keys);
        } else if (arg == "--ticks") {
            if (!value(v)) return false;
            if (!parse_ticks(v, out.ticks)) {
                error = "--ticks needs a whole number of ticks";
                return false;
            }
            out.ticks_given = true;
        } else if (arg == "--lcd-shot") {
            if (!value(v)) return false;
            if (!*v) {
                error = "--lcd-shot needs a file name";
                return false;
            }
            out.lcd_shot = v;
        } else if (arg == "--gdb") {
            if (!value(v)) return false;
            GdbEndpoint endpoint;
            if (!gdb_parse_endpoint(v, endpoint, error)) return false;
            out.gdb = v;
        } else {
            error = "unknown argument " + arg;
            return false;
        }
    }
    if (!seen_headless) {
        error = "--headless missing";
        return false;
    }
    // Under a debugger the run lasts until it is ended from outside.
    if (!out.gdb.empty() && !out.ticks_given) out.ticks = MAX_TICKS;
    return true;
}

int run_headless(const HeadlessOptions& options) {
    const EndSignals signals;
    script = Script{};
    script.options = &options;
    for (const std::string& name : options.keys) {
        const int key = key_named(name);
        if (key < 0) {
            std::fprintf(stderr, "graphite: \"%s\" is not a calculator key (names as in the key table, e.g. ENTER1)\n",
                         name.c_str());
            return HEADLESS_BAD_KEY;
        }
        script.keys.push_back(key);
    }

    if (!options.gdb.empty()) {
        GdbEndpoint endpoint;
        std::string error;
        if (!gdb_parse_endpoint(options.gdb.c_str(), endpoint, error) || !gdb_listen(endpoint, error)) {
            std::fprintf(stderr, "graphite: %s\n", error.c_str());
            return HEADLESS_GDB_FAILED;
        }
    }

    const Saved saved;
    // Every run starts the machine from its beginning, so that the same
    // script on the same ROM gives the same picture. No link device: the
    // runner sends files itself and opens nothing of the base directory for
    // writing. Without --save nothing there is moved aside either: a memory
    // file that cannot be used is only named.
    machine_reset();
    settings_reset();
    BootOptions boot;
    if (!options.rom.empty()) boot.rom = options.rom.c_str();
    boot.link_device = false;
    boot.memory = options.fresh  ? MemoryFileUse::FRESH
                  : options.save ? MemoryFileUse::RESTORE
                                 : MemoryFileUse::READ_ONLY;
    // No screen while the ROM is checked: its errors go to the output only.
    screen_surface = window_surface = lcd_surface = nullptr;
    const BootResult booted = machine_boot(boot);
    if (!booted.ok()) {
        std::fputs(booted.message.c_str(), stdout);
        std::fflush(stdout);
        restore(saved);
        return booted.code;
    }
    if (!booted.notice.empty()) std::fputs(booted.notice.c_str(), stdout);

    if (!make_surfaces()) {
        std::fprintf(stderr, "graphite: out of memory\n");
        restore(saved);
        return HEADLESS_SHOT_FAILED;
    }
    lcd_init();

    int result = check_sends(options.sends);
    if (result != HEADLESS_OK) {
        restore(saved);
        return result;
    }

    script.shot_plane.assign(LCD_PLANE_SIZE, 0);
    script.phase = Phase::SENDING;
    hw_frame_hooks = {script_input, script_lcd, always_fast};
    hw_set_pacing(false);
    if (options.gdb.empty()) {
        while (!script.stop) machine_run(0);
    } else {
        gdb_run(run_should_end, nullptr);
    }
    result = script.result;

    // A run ended from outside ends as one that ran its ticks out.
    const bool ran = result == HEADLESS_OK || result == HEADLESS_ENDED;
    if (ran && !options.lcd_shot.empty() && !write_lcd_shot(options.lcd_shot.c_str())) result = HEADLESS_SHOT_FAILED;
    if (ran && result != HEADLESS_SHOT_FAILED && options.save) {
        forget_save_failures();
        if (!memory_file_save_reporting()) result = HEADLESS_SAVE_FAILED;
    }
    if (!options.gdb.empty()) {
        gdb_exit_reply(result);
        gdb_reset();
    }
    restore(saved);
    return result;
}

int headless_main(int argc, char** argv) {
    HeadlessOptions options;
    std::string error;
    if (!parse_headless(argc, argv, options, error)) {
        std::fprintf(stderr, "graphite: %s\n%s", error.c_str(), headless_usage);
        return HEADLESS_USAGE;
    }
    return run_headless(options);
}
