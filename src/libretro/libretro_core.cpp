// Graphite as a libretro core. The program keeps its own shape: start-up,
// the run loop that never returns, and the menus that wait for the pad in
// loops of their own. It runs on a thread of its own, and only one of the two
// threads runs at any time: retro_run hands the turn to the program, which
// hands it back at the end of each frame of emulation (16 ticks, 64 a second
// of emulated time), at each pad poll of a screen waiting for input after the
// first in a frame, and for each frame's worth of a pause. So every retro_run
// covers exactly one frame, and whatever the front end does between two of
// them (save states, reading the picture) finds the program standing still.
//
// Nothing here may end, exec or move the front end's process: app_exit ends
// the program's thread instead, the launcher is never registered, the
// directory is never changed, and SDL runs on its dummy driver without its
// signal handlers or crash parachute.
#include <libretro.h>

#include <SDL.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "base/paths.h"
#include "base/platform.h"
#include "base/settings.h"
#include "cpu/cpu.h"
#include "gfx/draw.h"
#include "gfx/scale.h"
#include "hw/machine.h"
#include "hw/memory.h"
#include "hw/snapshot.h"
#include "hw/tick.h"
#include "input/keys.h"
#include "input/osk.h"
#include "input/pc_keys.h"
#include "desktop/app.h"
#include "ui/settings.h"
#include "video/lcd.h"

#include "packed_assets.h"

// The core never hands the machine to a launcher (nothing registers
// launcher_hook); these only complete the shell's code.
const char* const launcher_dir = "";
const char* const launcher_program = "";

namespace {

constexpr unsigned FRAMES_PER_SECOND = 64;
constexpr uint32_t FRAME_US = 1000000 / FRAMES_PER_SECOND;  // 15,625
// Silence at a rate that divides into whole frames: 500 stereo samples each.
constexpr unsigned SAMPLE_RATE = 32000;
constexpr unsigned SAMPLES_PER_FRAME = SAMPLE_RATE / FRAMES_PER_SECOND;
constexpr size_t PROGRAM_STACK_BYTES = 16u << 20;
// The longest suffix the program appends to the base directory.
constexpr size_t LONGEST_SUFFIX = sizeof "/scr/screenshot_9.png" - 1;
constexpr char CORE_FOLDER[] = "graphite";
constexpr char SYSTEM_ROM_NAME[] = "Graphite's system ROM";

retro_environment_t environment;
retro_video_refresh_t video_out;
retro_audio_sample_batch_t audio_out;
retro_input_poll_t input_poll;
retro_input_state_t input_state;
retro_log_printf_t front_end_log;

void log_line(retro_log_level level, const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (front_end_log)
        front_end_log(level, "[Graphite] %s\n", text);
    else
        std::fprintf(stderr, "[Graphite] %s\n", text);
}

// The program's messages end in a newline of their own.
std::string without_newline(std::string s) {
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

// What the user is told: the front end owns standard output, so every
// message goes to its log, and what the user must see (a failed save, a
// refused ROM) also to its on-screen messages. Either thread may report:
// only one of them runs at any time, so the front end's calls are never
// made at once.
void core_report(ReportKind kind, const char* line) {
    const std::string text = without_newline(line);
    log_line(kind == ReportKind::ERROR ? RETRO_LOG_ERROR : RETRO_LOG_INFO, "%s", text.c_str());
    if (kind != ReportKind::ERROR || !environment) return;
    // Three seconds of the core's frames.
    retro_message message{text.c_str(), 3 * 64};
    environment(RETRO_ENVIRONMENT_SET_MESSAGE, &message);
}

// --- The RetroPad and the pointer --------------------------------------------

// RetroPad button -> the handheld's SDL joystick button, name for name; L3
// is the stick button.
struct PadButton {
    unsigned retro_id;
    int joy_button;
};
constexpr PadButton pad_buttons[] = {
    {RETRO_DEVICE_ID_JOYPAD_UP, 0},      {RETRO_DEVICE_ID_JOYPAD_RIGHT, 6},
    {RETRO_DEVICE_ID_JOYPAD_DOWN, 4},    {RETRO_DEVICE_ID_JOYPAD_LEFT, 2},
    {RETRO_DEVICE_ID_JOYPAD_A, 12},      {RETRO_DEVICE_ID_JOYPAD_B, 13},
    {RETRO_DEVICE_ID_JOYPAD_X, 14},      {RETRO_DEVICE_ID_JOYPAD_Y, 15},
    {RETRO_DEVICE_ID_JOYPAD_L, 10},      {RETRO_DEVICE_ID_JOYPAD_R, 11},
    {RETRO_DEVICE_ID_JOYPAD_SELECT, 8},  {RETRO_DEVICE_ID_JOYPAD_START, 9},
    {RETRO_DEVICE_ID_JOYPAD_L3, 18},
};

// What the front end reported at the last retro_run, for the program to
// take up when its turn comes.
struct FrontEndInput {
    uint32_t joy_held;  // bit n: SDL joystick button n
    bool touching;
    int x, y;  // screen pixels
};

void read_front_end_input(FrontEndInput& in) {
    in = FrontEndInput{};
    if (!input_poll || !input_state) return;
    input_poll();
    for (const PadButton& b : pad_buttons)
        if (input_state(0, RETRO_DEVICE_JOYPAD, 0, b.retro_id)) in.joy_held |= 1u << b.joy_button;
    // The pointer spans -0x7FFF..0x7FFF across the picture.
    const int px = input_state(0, RETRO_DEVICE_POINTER, 0, RETRO_DEVICE_ID_POINTER_X);
    const int py = input_state(0, RETRO_DEVICE_POINTER, 0, RETRO_DEVICE_ID_POINTER_Y);
    in.touching = input_state(0, RETRO_DEVICE_POINTER, 0, RETRO_DEVICE_ID_POINTER_PRESSED) != 0;
    auto to_screen = [](int v, int size) {
        const int p = static_cast<int>((static_cast<long>(v) + 0x7FFF) * size / 0xFFFF);
        return p < 0 ? 0 : p >= size ? size - 1 : p;
    };
    in.x = to_screen(px, SCREEN_WIDTH);
    in.y = to_screen(py, SCREEN_HEIGHT);
}

// --- The program's thread and the turn ----------------------------------------

struct Core {
    pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t turn_changed = PTHREAD_COND_INITIALIZER;
    bool program_turn = false;

    pthread_t thread{};
    bool thread_started = false;
    bool program_ended = false;   // the thread has finished
    bool exited = false;          // ...because the program called app_exit
    int exit_code = 0;
    bool ending_reported = false;
    bool stop_requested = false;  // unloading: the program ends at its next turn
    bool booted = false;          // the machine and the screen are up
    // A save state the front end loaded before the machine was up (during
    // the splash, as a front end's automatic load at start does): taken up
    // as the machine starts.
    std::vector<uint8_t> pending_state;

    std::string base_dir;
    std::string rom;  // the content's path; empty: the system ROM the core carries
    std::string memory_file;
    std::string earlier_memory_file;  // the one memory file of earlier cores; empty: none to take over
    std::string system_assets;

    // Program side.
    uint64_t frames = 0;   // frames handed back: the program's clock
    int polls = 0;         // pad polls since the last hand-back
    uint32_t sleep_us = 0;  // pause time not yet handed back as a frame
    bool shown = false;    // a flip since the last hand-back
    uint32_t joy_pushed = 0;  // the buttons the program's event queue was told of

    FrontEndInput input{};

    // The core options changed since the program last took them up.
    bool options_changed = true;
};
Core core;

// --- Core options ---------------------------------------------------------------

// The settings menu's settings and the on-screen keyboard's skin, set in the
// front end's options menu and taken up at the next frame. They win over the
// settings file at each start; the settings menu still changes them for the
// session.
struct OptionValue {
    std::string value, label;
};
struct OptionDefinition {
    const char* key;
    const char* desc;
    const char* info;
    std::vector<OptionValue> values;
    std::string default_value;
};

constexpr const char* render_mode_values[] = {"normal", "width", "x125", "max"};

// The skins the core carries ("graphics/<skin>/..." in its packed assets).
std::vector<std::string> packed_skins() {
    std::vector<std::string> skins;
    for (int i = 0; i < packed_asset_count; i++) {
        const std::string name = packed_assets[i].name;
        const std::string prefix = "graphics/";
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string skin = name.substr(prefix.size(), name.find('/', prefix.size()) - prefix.size());
        bool known = false;
        for (const std::string& s : skins) known = known || s == skin;
        if (!known) skins.push_back(skin);
    }
    return skins;
}

const std::vector<OptionDefinition>& option_table() {
    static const std::vector<OptionDefinition> table = [] {
        std::vector<OptionDefinition> t;
        OptionDefinition mode{"graphite_video_mode", "Video mode",
                              "How the calculator's 240x128 LCD fills the screen: normal (as it is), width (the "
                              "screen's width), x125 (a quarter larger) or max (as large as it fits).",
                              {}, "max"};
        for (const char* m : render_mode_values) mode.values.push_back({m, m});
        t.push_back(mode);
        OptionDefinition skip{"graphite_skip_frames", "Skip frames",
                              "Display frames left out between two that are drawn (0: every one).", {}, "0"};
        for (int n = 0; n <= 25; n++) skip.values.push_back({std::to_string(n), std::to_string(n)});
        t.push_back(skip);
        t.push_back({"graphite_fps", "Display fps", "The frames drawn per second, in a corner of the screen.",
                     {{"off", "off"}, {"on", "on"}}, "off"});
        t.push_back({"graphite_swap_analog", "Swap analog and cursor",
                     "The d-pad and the analog stick trade their calculator keys.", {{"no", "no"}, {"yes", "yes"}},
                     "no"});
        OptionDefinition skin{"graphite_skin", "Keyboard skin",
                              "The on-screen keyboard's pictures (START opens it). The system folder's "
                              "graphite/graphics/ may replace their files.",
                              {}, "default"};
        for (const std::string& name : packed_skins()) skin.values.push_back({name, name});
        t.push_back(skin);
        t.push_back({"graphite_keyboard", "Keyboard types calculator keys",
                     "Keys typed on the keyboard (in RetroArch's game focus mode) press the calculator's keys: "
                     "letters, digits, operators, parentheses, Enter, Backspace, Delete, the arrows, Escape.",
                     {{"on", "on"}, {"off", "off"}}, "on"});
        return t;
    }();
    return table;
}

// What the options say, as the front end reported them last.
struct Options {
    int render_mode = 3;
    int skip_frames = 0;
    bool fps = false;
    bool swap_analog = false;
    std::string skin = "default";
    bool keyboard = true;
};
Options options;

std::string option_value(const char* key, const std::string& fallback) {
    retro_variable var{key, nullptr};
    if (environment && environment(RETRO_ENVIRONMENT_GET_VARIABLE, &var) && var.value) return var.value;
    return fallback;
}

void read_options() {
    Options o;
    const std::string mode = option_value("graphite_video_mode", "max");
    for (int m = 0; m < 4; m++)
        if (mode == render_mode_values[m]) o.render_mode = m;
    const int skip = std::atoi(option_value("graphite_skip_frames", "0").c_str());
    o.skip_frames = skip < 0 ? 0 : skip > 25 ? 25 : skip;
    o.fps = option_value("graphite_fps", "off") == "on";
    o.swap_analog = option_value("graphite_swap_analog", "no") == "yes";
    o.skin = option_value("graphite_skin", "default");
    o.keyboard = option_value("graphite_keyboard", "on") == "on";
    options = o;
    core.options_changed = true;
}

// The structures each version of the options interface takes, kept for as
// long as the core is loaded: the front end may read them at any time.
struct OptionInterfaces {
    std::vector<retro_core_option_v2_definition> v2;
    std::vector<retro_core_option_definition> v1;
    std::vector<retro_variable> legacy;
    std::vector<std::string> legacy_text;
    retro_core_options_v2 v2_options{};
};
OptionInterfaces option_interfaces;

template <typename Definition>
void fill_values(Definition& d, const OptionDefinition& o) {
    size_t i = 0;
    for (const OptionValue& v : o.values)
        if (i + 1 < RETRO_NUM_CORE_OPTION_VALUES_MAX) d.values[i++] = {v.value.c_str(), v.label.c_str()};
    d.values[i] = {nullptr, nullptr};
    d.default_value = o.default_value.c_str();
}

// The newest interface the front end has: the second version of core
// options, the first, or the plain variables of old front ends.
void declare_options() {
    OptionInterfaces& oi = option_interfaces;
    oi = OptionInterfaces{};
    unsigned version = 0;
    if (!environment(RETRO_ENVIRONMENT_GET_CORE_OPTIONS_VERSION, &version)) version = 0;
    if (version >= 2) {
        for (const OptionDefinition& o : option_table()) {
            retro_core_option_v2_definition d{};
            d.key = o.key;
            d.desc = o.desc;
            d.info = o.info;
            fill_values(d, o);
            oi.v2.push_back(d);
        }
        oi.v2.push_back(retro_core_option_v2_definition{});
        // No categories: every option at the top of the front end's list.
        // Its answer says whether it has categories, not whether it took
        // the options (it always does at this version).
        oi.v2_options = {nullptr, oi.v2.data()};
        environment(RETRO_ENVIRONMENT_SET_CORE_OPTIONS_V2, &oi.v2_options);
        return;
    }
    if (version >= 1) {
        for (const OptionDefinition& o : option_table()) {
            retro_core_option_definition d{};
            d.key = o.key;
            d.desc = o.desc;
            d.info = o.info;
            fill_values(d, o);
            oi.v1.push_back(d);
        }
        oi.v1.push_back(retro_core_option_definition{});
        environment(RETRO_ENVIRONMENT_SET_CORE_OPTIONS, oi.v1.data());
        return;
    }
    // "Description; default|other|...": the first value is the default.
    for (const OptionDefinition& o : option_table()) {
        std::string text = std::string(o.desc) + "; " + o.default_value;
        for (const OptionValue& v : o.values)
            if (v.value != o.default_value) text += "|" + v.value;
        oi.legacy_text.push_back(text);
    }
    for (size_t i = 0; i < option_table().size(); i++)
        oi.legacy.push_back({option_table()[i].key, oi.legacy_text[i].c_str()});
    oi.legacy.push_back({nullptr, nullptr});
    environment(RETRO_ENVIRONMENT_SET_VARIABLES, oi.legacy.data());
}

// Program side: the options into the settings record and the keyboard, as
// the settings menu's "Save settings" and the mapping menu's skin choice do.
void take_up_options() {
    if (!core.options_changed) return;
    core.options_changed = false;
    settings.ti92_render_mode = options.render_mode;
    settings.psp_skip_max_frame = options.skip_frames;
    settings.ti92_view_fps = options.fps;
    settings.psp_reverse_analog = options.swap_analog;
    settings.skip_countdown = 0;
    load_skin();
    const std::string wanted = options.skin + "/";
    for (int i = 0; i < skin_count(); i++)
        if (wanted == skin_name(i) && i != current_skin()) {
            if (switch_skin(i) != 0)
                core_report(ReportKind::ERROR, ("the keyboard skin " + wanted + " could not be loaded").c_str());
            break;
        }
}

// --- The keyboard -------------------------------------------------------------

// Keys typed on the front end's keyboard, in the order typed, taken up at the
// frames of emulation. A key stays down for at least a few frames, however
// quickly it was let go, so the calculator's keyboard scan sees it.
constexpr uint64_t TYPED_KEY_FRAMES = 3;
constexpr size_t TYPED_QUEUE_MAX = 256;
struct TypedKey {
    int key;
    bool down;
};
struct Typing {
    std::mutex lock;  // the front end may call from a thread of its own
    std::deque<TypedKey> queue;
    PcTyping held{};
    uint64_t pressed_at[TI_KEY_COUNT] = {};
};
Typing typing;

void typing_reset() {
    std::lock_guard<std::mutex> hold(typing.lock);
    typing.queue.clear();
    pc_typing_reset(typing.held);
}

// A full queue takes no more presses, but every release: a key let go is
// never left held.
bool queue_typed(int key, bool down) {
    if (key < 0 || (down && typing.queue.size() >= TYPED_QUEUE_MAX)) return false;
    typing.queue.push_back({key, down});
    return true;
}

// libretro's key codes are SDL 1.2's, which the calculator key table uses.
constexpr bool same_key(retro_key r, SDLKey k) { return static_cast<int>(r) == static_cast<int>(k); }
static_assert(same_key(RETROK_RETURN, SDLK_RETURN) && same_key(RETROK_BACKSPACE, SDLK_BACKSPACE) &&
              same_key(RETROK_DELETE, SDLK_DELETE) && same_key(RETROK_a, SDLK_a) && same_key(RETROK_UP, SDLK_UP) &&
              same_key(RETROK_LEFT, SDLK_LEFT) && same_key(RETROK_KP0, SDLK_KP0) &&
              same_key(RETROK_KP_ENTER, SDLK_KP_ENTER) && same_key(RETROK_F1, SDLK_F1) &&
              same_key(RETROK_ESCAPE, SDLK_ESCAPE) && same_key(RETROK_INSERT, SDLK_INSERT) &&
              RETROK_LAST <= PC_KEY_CODES);

void RETRO_CALLCONV keyboard_event(bool down, unsigned keycode, uint32_t character, uint16_t) {
    if (!options.keyboard) return;
    std::lock_guard<std::mutex> hold(typing.lock);
    const int code = keycode < PC_KEY_CODES ? static_cast<int>(keycode) : 0;
    if (code == RETROK_UNKNOWN) {
        // A character without a key: typed as a tap.
        if (!down || character == 0) return;
        const int key = calculator_key_for_pc(0, character);
        if (queue_typed(key, true)) queue_typed(key, false);
        return;
    }
    if (down)
        queue_typed(pc_typing_press(typing.held, code, character), true);
    else
        queue_typed(pc_typing_release(typing.held, code), false);
}

// Program side, at a frame of emulation: the typed keys into the key matrix,
// a release only once its key has been down long enough.
void take_up_typing() {
    std::lock_guard<std::mutex> hold(typing.lock);
    while (!typing.queue.empty()) {
        const TypedKey t = typing.queue.front();
        if (t.down) {
            set_key(t.key, 1);
            typing.pressed_at[t.key] = core.frames;
        } else {
            if (core.frames - typing.pressed_at[t.key] < TYPED_KEY_FRAMES) break;
            set_key(t.key, 0);
        }
        typing.queue.pop_front();
    }
}

// Program side, in a menu or a pause: keys typed there are not the
// calculator's; those it holds are let go.
void drop_typing() {
    std::lock_guard<std::mutex> hold(typing.lock);
    while (!typing.queue.empty()) {
        const TypedKey t = typing.queue.front();
        if (!t.down) set_key(t.key, 0);
        typing.queue.pop_front();
    }
}

void pass_turn_to(bool program) {
    core.program_turn = program;
    pthread_cond_broadcast(&core.turn_changed);
}

[[noreturn]] void end_program_thread() {
    pthread_mutex_lock(&core.lock);
    core.program_ended = true;
    pass_turn_to(false);
    pthread_mutex_unlock(&core.lock);
    pthread_exit(nullptr);
}

// Program side: the new frame's buttons as SDL joystick events, the way the
// handheld delivers them, so the pad's own poll reads them.
void take_up_input() {
    const uint32_t changed = core.input.joy_held ^ core.joy_pushed;
    for (int b = 0; b < 19; b++) {
        if (!(changed & (1u << b))) continue;
        SDL_Event ev{};
        const bool down = core.input.joy_held & (1u << b);
        ev.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
        ev.jbutton.button = static_cast<Uint8>(b);
        ev.jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
        SDL_PushEvent(&ev);
    }
    core.joy_pushed = core.input.joy_held;
}

// Program side: one frame is done; waits for the next retro_run.
void hand_back() {
    pthread_mutex_lock(&core.lock);
    core.frames++;
    pass_turn_to(false);
    while (!core.program_turn) pthread_cond_wait(&core.turn_changed, &core.lock);
    const bool stop = core.stop_requested;
    pthread_mutex_unlock(&core.lock);
    if (stop) end_program_thread();
    core.polls = 0;
    take_up_input();
    if (core.booted) take_up_options();
}

// Front end side: runs the program until it hands back (or ends). Without
// a program (no content loaded, a load that failed, content closed) there is
// no one to hand the turn to, and nothing happens.
void run_program_turn() {
    if (!core.thread_started) return;
    pthread_mutex_lock(&core.lock);
    if (!core.program_ended) {
        pass_turn_to(true);
        while (core.program_turn) pthread_cond_wait(&core.turn_changed, &core.lock);
    }
    pthread_mutex_unlock(&core.lock);
}

// --- The program's hooks ------------------------------------------------------

// The clock is the frames handed back: 64 to the second, whatever the front
// end's pace, so the menus' rhythm and pauses are those of the program.
uint32_t frame_clock_ms() { return static_cast<uint32_t>(core.frames * 1000 / FRAMES_PER_SECOND); }

// Every pad poll reads the pointer once. The emulation polls once a frame;
// a screen waiting for input polls in a loop, and each poll after the first
// of a frame begins a new frame.
uint8_t frame_pointer(int* x, int* y) {
    if (++core.polls > 1) {
        hand_back();
        drop_typing();
        core.polls = 1;
    }
    *x = core.input.touching ? core.input.x : 0;
    *y = core.input.touching ? core.input.y : 0;
    return core.input.touching ? SDL_BUTTON(1) : 0;
}

// A pause is handed back as the frames it lasts, showing what is on the
// screen; what is left of a frame carries over to the next pause.
void frame_sleep(uint32_t us) {
    core.sleep_us += us;
    while (core.sleep_us >= FRAME_US) {
        core.sleep_us -= FRAME_US;
        hand_back();
        drop_typing();
    }
}

// The screen's pixels live in memory of the core's own: the front end may
// show the last picture again at any time (its frame repeats, its menu over
// the closed content), long after the program has drawn on, or even after
// the content has been closed and SDL shut down. At the first flip the
// screen surface is moved onto it; SDL's own buffer is put back before SDL
// shuts down and frees it.
uint16_t shown_picture[SCREEN_WIDTH * SCREEN_HEIGHT];
SDL_Surface* adopted_screen;
void* sdl_screen_pixels;

void frame_shown(const SDL_Surface* shown) {
    auto* screen = const_cast<SDL_Surface*>(shown);
    if (screen != adopted_screen) {
        const auto* pixels = static_cast<const uint8_t*>(screen->pixels);
        for (int y = 0; y < SCREEN_HEIGHT; y++)
            std::memcpy(&shown_picture[y * SCREEN_WIDTH], pixels + static_cast<size_t>(y) * screen->pitch,
                        SCREEN_WIDTH * sizeof(uint16_t));
        // A screen of exactly the picture's shape draws straight into it
        // from now on; any other is copied at every flip.
        if (!adopted_screen && screen->w == SCREEN_WIDTH && screen->h == SCREEN_HEIGHT &&
            screen->pitch == SCREEN_WIDTH * sizeof(uint16_t)) {
            adopted_screen = screen;
            sdl_screen_pixels = screen->pixels;
            screen->pixels = shown_picture;
        }
    }
    core.shown = true;
}

// SDL's buffer back under its screen, before SDL frees it.
void give_back_screen() {
    if (adopted_screen) adopted_screen->pixels = sdl_screen_pixels;
    adopted_screen = nullptr;
    sdl_screen_pixels = nullptr;
}

// The end of each frame of emulation.
void emulation_frame() {
    lcd_frame();
    hand_back();
    take_up_typing();
}

int core_input() { return input_tick(); }
bool never_fast() { return false; }

void program_exit(int code) {
    core.exited = true;
    core.exit_code = code;
    end_program_thread();
}

// SDL's video on its dummy driver, where surfaces are plain memory. SDL would
// take SIGINT and SIGTERM where they are left at their defaults and catch
// fatal signals with its parachute: the process is the front end's, so
// neither may happen. The dummy driver offers itself only while
// SDL_VIDEODRIVER names it; the variable is put back as it was at once.
bool start_sdl() {
    struct sigaction saved_int, saved_term;
    sigaction(SIGINT, nullptr, &saved_int);
    sigaction(SIGTERM, nullptr, &saved_term);
    const char* was = std::getenv("SDL_VIDEODRIVER");
    const std::string saved_driver = was ? was : "";
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    bool ok = SDL_Init(SDL_INIT_NOPARACHUTE) == 0 && SDL_VideoInit("dummy", 0) == 0;
    if (was)
        setenv("SDL_VIDEODRIVER", saved_driver.c_str(), 1);
    else
        unsetenv("SDL_VIDEODRIVER");
    sigaction(SIGINT, &saved_int, nullptr);
    sigaction(SIGTERM, &saved_term, nullptr);
    return ok;
}

// A state is taken at the end of a frame, with the machine running; the
// start of the run loop is the same point of a frame, so the machine goes
// on from there exactly, without the main menu the start of a run opens.
void take_up_pending_state() {
    const std::vector<uint8_t> state = std::move(core.pending_state);
    core.pending_state.clear();
    std::string why;
    if (load_save_state(state.data(), state.size(), &why) != 0) {
        core_report(ReportKind::ERROR, ("the save state loaded at start was refused: " + why).c_str());
        return;
    }
    input_skip_start_menu();
    log_line(RETRO_LOG_INFO, "the save state loaded at start was taken up at frame %llu",
             static_cast<unsigned long long>(core.frames));
}

// What messages call the ROM.
std::string rom_name() { return core.rom.empty() ? SYSTEM_ROM_NAME : core.rom; }

// The content's ROM, or the system ROM the core carries, inflated only for
// the boot (the machine keeps its own copy).
BootResult boot_machine() {
    BootOptions boot;
    std::vector<uint8_t> system_rom;
    if (core.rom.empty()) {
        if (!inflate_packed(packed_system_rom[0], system_rom)) {
            BootResult damaged;
            damaged.code = 10;
            damaged.message = std::string("**Error: The core's copy of ") + SYSTEM_ROM_NAME + " is damaged.\n";
            return damaged;
        }
        boot.rom_bytes = system_rom.data();
        boot.rom_byte_count = system_rom.size();
    }
    const std::string name = rom_name();
    boot.rom = name.c_str();
    boot.memory_file = core.memory_file.c_str();
    boot.earlier_memory_file = core.earlier_memory_file.empty() ? nullptr : core.earlier_memory_file.c_str();
    return machine_boot(boot);
}

void* program_main(void*) {
    // Signals are the front end's business, on its own threads.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);

    FrontEndWiring wiring = program_wiring();
    wiring.frame = {core_input, emulation_frame, never_fast};
    wiring.platform = {frame_clock_ms, frame_sleep, frame_pointer};
    wiring.exit = program_exit;
    wiring.shown = frame_shown;
    wire_front_end(wiring);
    report_hook = core_report;
    hw_set_pacing(false);  // the front end paces
    // The system folder's graphite/ overrides the core's own copies file by
    // file.
    set_asset_folders(core.system_assets.empty() ? nullptr : core.system_assets.c_str(), nullptr);
    set_embedded_assets(packed_asset_source());
    display_scale = 1;

    settings_init(core.base_dir.c_str());
    // The machine comes up before the screen: a ROM it cannot use fails the
    // loading of the content before the front end is handed a first frame.
    const BootResult booted = boot_machine();
    if (!booted.ok()) {
        if (!booted.message.empty()) core_report(ReportKind::ERROR, booted.message.c_str());
        else core_report(ReportKind::ERROR, ("the ROM " + rom_name() + " cannot be read").c_str());
        program_exit(booted.code);
    }
    // A ROM that is taken but does not look like a calculator's most likely
    // shows nothing: the user is told why, on screen too.
    if (!booted.notice.empty()) core_report(ReportKind::ERROR, booted.notice.c_str());
    if (!start_sdl() || !screen_init()) startup_error("**Error: Could not initialize video.\n", 10);
    screen_boot();
    if (!core.pending_state.empty()) take_up_pending_state();
    core.booted = true;
    take_up_options();
    for (;;) machine_run(0);
}

// --- Folders ------------------------------------------------------------------

bool make_folder(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    return mkdir(path.c_str(), 0777) == 0;
}

std::string front_end_folder(unsigned which) {
    const char* dir = nullptr;
    if (environment && environment(which, &dir) && dir && *dir) return dir;
    return "";
}

std::string folder_of(const std::string& file) {
    const size_t slash = file.rfind('/');
    return slash == std::string::npos ? "." : file.substr(0, slash);
}

// The base directory: a folder of the core's own in the front end's save
// folder (or, when the front end names none, beside the ROM, or in its
// system folder for the system ROM the core carries), with the folders the
// program expects in it.
bool prepare_base_dir(const std::string& rom) {
    std::string saves = front_end_folder(RETRO_ENVIRONMENT_GET_SAVE_DIRECTORY);
    if (saves.empty()) saves = rom.empty() ? front_end_folder(RETRO_ENVIRONMENT_GET_SYSTEM_DIRECTORY) : folder_of(rom);
    if (saves.empty()) {
        core_report(ReportKind::ERROR, "the front end names neither a save folder nor a system folder");
        return false;
    }
    core.base_dir = saves + "/" + CORE_FOLDER;
    if (core.base_dir.size() + LONGEST_SUFFIX >= sizeof settings.base_dir) {
        core_report(ReportKind::ERROR, ("the save folder's path is too long: " + core.base_dir).c_str());
        return false;
    }
    for (const char* sub : {"", "/save", "/scr", "/kbd", "/92"}) {
        if (!make_folder(core.base_dir + sub)) {
            core_report(ReportKind::ERROR, ("cannot make the folder " + core.base_dir + sub).c_str());
            return false;
        }
    }
    return true;
}

// Each ROM has a memory file of its own in the base directory, named as the
// front end names its own files of that content: <name>.mem for the content
// <name>.rom (the memory file of ti92.rom is the ti92.mem of earlier cores,
// which kept one memory file for every ROM), system.mem for the system ROM
// the core carries. A name that would not fit the program's paths is cut
// short at a whole character. Two ROMs of one name share the file; the
// record of the ROM beside it keeps either from running on the other's
// memory (the other's is moved aside, never written over).
std::string memory_file_for(const std::string& rom) {
    std::string name = "system";
    if (!rom.empty()) {
        name = rom.substr(rom.rfind('/') + 1);
        const size_t dot = name.rfind('.');
        if (dot != std::string::npos && dot > 0) name.resize(dot);
        if (name.empty()) name = "ti92";
    }
    const size_t room = sizeof mem_path - 1 - core.base_dir.size() - sizeof "/.mem" + 1;
    if (name.size() > room) {
        size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) cut--;
        name.resize(cut);
    }
    return core.base_dir + "/" + name + ".mem";
}

void report_ending() {
    if (core.ending_reported || !core.program_ended) return;
    core.ending_reported = true;
    if (core.exited && core.exit_code != 0)
        log_line(RETRO_LOG_ERROR, "the program ended with code %d", core.exit_code);
    else
        log_line(RETRO_LOG_INFO, "the program ended");
    if (environment) environment(RETRO_ENVIRONMENT_SHUTDOWN, nullptr);
}

// Ends the program's thread wherever it stands and puts every subsystem
// back to its start-up state, SDL shut down.
void stop_program() {
    if (!core.thread_started) return;
    pthread_mutex_lock(&core.lock);
    core.stop_requested = true;
    pthread_mutex_unlock(&core.lock);
    run_program_turn();
    pthread_join(core.thread, nullptr);
    core.thread_started = false;
}

void forget_program() {
    give_back_screen();
    desktop_state_reset();
    SDL_VideoQuit();
    SDL_Quit();
    core = Core();
}

// --- What the front end is told of the content -----------------------------------

// Each RetroPad button named by what it does: the calculator key of the
// mapping in force, with what it types while L or R is held.
std::string mapping_text(int32_t value) {
    if (value == -2) return "L layer (hold)";
    if (value == -3) return "R layer (hold)";
    if (value < 0 || value >= TI_KEY_COUNT) return "nothing";
    std::string name = ti_keys[value].name;
    if (name == "ENTER1" || name == "ENTER2") name = "ENTER";
    return name;
}

struct Descriptors {
    std::vector<std::string> text;
    std::vector<retro_input_descriptor> list;
};
Descriptors descriptors;

void describe_buttons() {
    // RetroPad button -> the mapping's entry of the handheld button it is.
    struct Entry {
        unsigned retro_id;
        int entry;
    };
    constexpr Entry entries[] = {
        {RETRO_DEVICE_ID_JOYPAD_UP, 0}, {RETRO_DEVICE_ID_JOYPAD_RIGHT, 1}, {RETRO_DEVICE_ID_JOYPAD_DOWN, 2},
        {RETRO_DEVICE_ID_JOYPAD_LEFT, 3}, {RETRO_DEVICE_ID_JOYPAD_Y, 4},   {RETRO_DEVICE_ID_JOYPAD_B, 5},
        {RETRO_DEVICE_ID_JOYPAD_X, 6},  {RETRO_DEVICE_ID_JOYPAD_A, 7},     {RETRO_DEVICE_ID_JOYPAD_SELECT, 8},
        {RETRO_DEVICE_ID_JOYPAD_START, 9}, {RETRO_DEVICE_ID_JOYPAD_L, 10}, {RETRO_DEVICE_ID_JOYPAD_R, 11},
        {RETRO_DEVICE_ID_JOYPAD_L3, 12},
    };
    descriptors = Descriptors{};
    for (const Entry& e : entries) {
        std::string text;
        if (e.entry == 8)
            text = "Main menu";
        else if (e.entry == 9)
            text = "On-screen keyboard";
        else {
            text = mapping_text(button_mapping.normal[e.entry]);
            const std::string l = mapping_text(button_mapping.l[e.entry]);
            const std::string r = mapping_text(button_mapping.r[e.entry]);
            if (e.entry < 10 && (l != text || r != text)) text += " (L: " + l + ", R: " + r + ")";
        }
        descriptors.text.push_back(text);
    }
    for (size_t i = 0; i < std::size(entries); i++)
        descriptors.list.push_back({0, RETRO_DEVICE_JOYPAD, 0, entries[i].retro_id, descriptors.text[i].c_str()});
    descriptors.list.push_back({0, RETRO_DEVICE_POINTER, 0, RETRO_DEVICE_ID_POINTER_PRESSED, "Touch"});
    descriptors.list.push_back({0, 0, 0, 0, nullptr});
    environment(RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS, descriptors.list.data());
}

// The calculator's RAM from address 0 up, for cheats and achievements; the
// 68000 keeps its words big-endian, as the RAM holds them.
retro_memory_descriptor ram_descriptor;
retro_memory_map ram_map;

void describe_memory() {
    ram_descriptor = retro_memory_descriptor{};
    ram_descriptor.flags = RETRO_MEMDESC_SYSTEM_RAM | RETRO_MEMDESC_BIGENDIAN;
    ram_descriptor.ptr = ram;
    ram_descriptor.start = 0;
    ram_descriptor.len = ram_size;
    ram_descriptor.addrspace = "RAM";
    ram_map = {&ram_descriptor, 1};
    environment(RETRO_ENVIRONMENT_SET_MEMORY_MAPS, &ram_map);
}

}  // namespace

// --- The libretro interface -----------------------------------------------------

unsigned retro_api_version() { return RETRO_API_VERSION; }

void retro_set_environment(retro_environment_t cb) {
    environment = cb;
    // Started without content, the core boots the system ROM it carries,
    // where the build had one.
    bool no_game = packed_system_rom_count > 0;
    cb(RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME, &no_game);
    retro_log_callback logging{};
    front_end_log = cb(RETRO_ENVIRONMENT_GET_LOG_INTERFACE, &logging) ? logging.log : nullptr;
    declare_options();
}
void retro_set_video_refresh(retro_video_refresh_t cb) { video_out = cb; }
void retro_set_audio_sample(retro_audio_sample_t) {}
void retro_set_audio_sample_batch(retro_audio_sample_batch_t cb) { audio_out = cb; }
void retro_set_input_poll(retro_input_poll_t cb) { input_poll = cb; }
void retro_set_input_state(retro_input_state_t cb) { input_state = cb; }

void retro_init() {}
void retro_deinit() { retro_unload_game(); }

void retro_get_system_info(retro_system_info* info) {
    *info = retro_system_info{};
    info->library_name = "Graphite";
    info->library_version = "1.1.0";
    info->valid_extensions = "rom";
    info->need_fullpath = true;
    info->block_extract = false;
}

void retro_get_system_av_info(retro_system_av_info* info) {
    *info = retro_system_av_info{};
    info->geometry.base_width = info->geometry.max_width = SCREEN_WIDTH;
    info->geometry.base_height = info->geometry.max_height = SCREEN_HEIGHT;
    info->geometry.aspect_ratio = 4.0f / 3.0f;
    info->timing.fps = FRAMES_PER_SECOND;
    info->timing.sample_rate = SAMPLE_RATE;
}

void retro_set_controller_port_device(unsigned, unsigned) {}

void retro_reset() {
    // The calculator's own reset, as the main menu's "Reset TI-92 !".
    if (core.booted && !core.program_ended) cpu_reset();
}

bool retro_load_game(const retro_game_info* game) {
    retro_unload_game();
    // No content: the front end's "start the core", which boots the system
    // ROM the core carries.
    const std::string rom = game && game->path ? game->path : "";
    if (rom.empty() && packed_system_rom_count == 0) {
        core_report(ReportKind::ERROR, "no ROM given: this build of the core carries no system ROM of its own");
        return false;
    }
    if (rom.size() >= sizeof rom_path) {
        log_line(RETRO_LOG_ERROR, "the ROM's path is too long: %s", rom.c_str());
        return false;
    }
    retro_pixel_format format = RETRO_PIXEL_FORMAT_RGB565;
    if (!environment || !environment(RETRO_ENVIRONMENT_SET_PIXEL_FORMAT, &format)) {
        log_line(RETRO_LOG_ERROR, "the front end cannot show RGB565 pictures");
        return false;
    }
    if (!prepare_base_dir(rom)) return false;
    core.rom = rom;
    core.memory_file = memory_file_for(rom);
    const std::string earlier = core.base_dir + "/ti92.mem";
    core.earlier_memory_file = rom.empty() || earlier == core.memory_file ? "" : earlier;
    log_line(RETRO_LOG_INFO, "%s%s, its memory file %s", rom.empty() ? "no content: " : "", rom_name().c_str(),
             core.memory_file.c_str());
    read_options();
    typing_reset();
    retro_keyboard_callback keyboard{keyboard_event};
    environment(RETRO_ENVIRONMENT_SET_KEYBOARD_CALLBACK, &keyboard);
    const std::string system = front_end_folder(RETRO_ENVIRONMENT_GET_SYSTEM_DIRECTORY);
    core.system_assets = system.empty() ? "" : system + "/" + CORE_FOLDER;

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, PROGRAM_STACK_BYTES);
    // The program starts with the turn, up to its first frame.
    core.program_turn = true;
    const bool started = pthread_create(&core.thread, &attr, program_main, nullptr) == 0;
    pthread_attr_destroy(&attr);
    if (!started) {
        log_line(RETRO_LOG_ERROR, "cannot start the program's thread");
        core.program_turn = false;
        return false;
    }
    core.thread_started = true;
    pthread_mutex_lock(&core.lock);
    while (core.program_turn) pthread_cond_wait(&core.turn_changed, &core.lock);
    pthread_mutex_unlock(&core.lock);
    if (core.program_ended) {
        log_line(RETRO_LOG_ERROR, "the program ended during start-up (code %d)", core.exit_code);
        retro_unload_game();
        return false;
    }
    describe_buttons();
    describe_memory();
    return true;
}

bool retro_load_game_special(unsigned, const retro_game_info*, size_t) { return false; }

void retro_unload_game() {
    if (!core.thread_started && core.base_dir.empty()) return;
    const bool ended_itself = core.program_ended;
    stop_program();
    // The memory file, as "save and exit" writes it; not after the program
    // ended by itself (its exit dialog has already saved, or chose not to).
    if (core.booted && !ended_itself && !memory_file_save_reporting())
        core_report(ReportKind::ERROR, (std::string("could not save the calculator's memory: ") + mem_path).c_str());
    forget_program();
}

void retro_run() {
    bool updated = false;
    if (environment && environment(RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE, &updated) && updated) read_options();
    FrontEndInput in;
    read_front_end_input(in);
    core.input = in;
    run_program_turn();
    if (core.program_ended) {
        report_ending();
        if (video_out) video_out(nullptr, SCREEN_WIDTH, SCREEN_HEIGHT, 0);
    } else if (video_out) {
        // No flip in this frame (a sample but no display frame, a skipped
        // display frame, a pause): the front end shows the last picture again.
        if (core.shown) {
            core.shown = false;
            video_out(shown_picture, SCREEN_WIDTH, SCREEN_HEIGHT, SCREEN_WIDTH * sizeof(uint16_t));
        } else
            video_out(nullptr, SCREEN_WIDTH, SCREEN_HEIGHT, 0);
    }
    if (audio_out) {
        static const int16_t silence[SAMPLES_PER_FRAME * 2] = {};
        audio_out(silence, SAMPLES_PER_FRAME);
    }
}

// Save states are the program's own format for front ends: the machine's
// snapshot behind a header that lets nothing but an intact state of this
// machine in.
size_t retro_serialize_size() { return save_state_size_for(MACHINE_RAM_BYTES); }

bool retro_serialize(void* data, size_t size) {
    if (core.program_ended || size < retro_serialize_size()) return false;
    if (!core.booted) {
        // Before the machine is up, the state waiting for it is the one
        // the run will continue from.
        if (core.pending_state.empty()) return false;
        std::memcpy(data, core.pending_state.data(), core.pending_state.size());
        return true;
    }
    return save_state(static_cast<uint8_t*>(data), size) == 0;
}

// A state refused leaves the machine running as it was, and so nothing of
// it reaches the memory file the unload writes.
bool retro_unserialize(const void* data, size_t size) {
    if (!core.thread_started || core.program_ended) {
        log_line(RETRO_LOG_WARN, "no calculator is running: the save state was not loaded");
        return false;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    std::string why;
    if (!core.booted) {
        // Kept for the machine to take up as it starts, once checked for the
        // machine it will be.
        if (check_save_state(bytes, size, MACHINE_RAM_BYTES, &why) != 0) {
            core_report(ReportKind::ERROR, ("the save state was refused: " + why).c_str());
            return false;
        }
        core.pending_state.assign(bytes, bytes + size);
        return true;
    }
    if (load_save_state(bytes, size, &why) != 0) {
        core_report(ReportKind::ERROR, ("the save state was refused: " + why).c_str());
        return false;
    }
    return true;
}

void retro_cheat_reset() {}
void retro_cheat_set(unsigned, bool, const char*) {}

unsigned retro_get_region() { return RETRO_REGION_NTSC; }

void* retro_get_memory_data(unsigned id) {
    return id == RETRO_MEMORY_SYSTEM_RAM && core.booted ? ram : nullptr;
}
size_t retro_get_memory_size(unsigned id) {
    return id == RETRO_MEMORY_SYSTEM_RAM && core.booted ? ram_size : 0;
}
