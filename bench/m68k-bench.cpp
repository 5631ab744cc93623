// m68k-bench [--bare] [--scale N] [--ticks N] ROM: runs a 1 MiB image as the
// calculator's ROM from a hard reset until the processor stops with all
// interrupts masked (STOP #$2700), or with --ticks until a STOP wait finds N
// hardware ticks done (a program that sleeps between interrupts), then
// reports the instructions executed, the CRC-32 of RAM,
// the 16 result bytes at 0x100, the seconds taken and the MIPS.
//
// --bare runs the processor alone on the calculator's memory map: the tick
// period is set beyond any run's length so hw_tick never runs. Without it
// the whole machine runs unpaced: ticks and their interrupts, LCD sampling
// and drawing in the "max" render mode on SDL's dummy video driver, and
// button polling.
#include <SDL.h>
#include <zlib.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cpu/cpu.h"
#include "desktop/app.h"
#include "hw/machine.h"
#include "hw/memory.h"
#include "hw/snapshot.h"
#include "hw/tick.h"
#include "input/keys.h"
#include "link/link.h"
#include "gfx/draw.h"
#include "ui/settings.h"
#include "video/lcd.h"
#include "gfx/scale.h"

namespace {

constexpr uint32_t ROM_BYTES = 1u << 20;
constexpr int RAM_KB = 256;
constexpr uint32_t RESULT_ADDRESS = 0x100;
constexpr int RENDER_MODE_MAX = 3;

uint64_t tick_limit;  // 0: none
uint64_t ticks_at_start;

// With mask 7 no interrupt can ever end the wait, so the run is over; a STOP
// with a lower mask keeps waiting for its interrupt, unless the run has had
// its ticks.
bool stopped_for_good() {
    if (cpu.mask == 7) return true;
    return tick_limit && hw_tick_total - ticks_at_start >= tick_limit;
}

bool read_rom(const char* path, std::vector<uint8_t>& image) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    image.resize(ROM_BYTES + 1);
    size_t got = std::fread(image.data(), 1, image.size(), f);
    std::fclose(f);
    image.resize(got);
    return got == ROM_BYTES;
}

// The front end's display pieces that lcd_frame draws into, without the
// pictures and skins of the full start-up.
bool bring_up_display(int scale) {
    if (!SDL_getenv("SDL_VIDEODRIVER")) SDL_putenv(const_cast<char*>("SDL_VIDEODRIVER=dummy"));
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) < 0) return false;
    SDL_JoystickEventState(SDL_ENABLE);
    SDL_JoystickOpen(0);
    SDL_Surface* video = SDL_SetVideoMode(320 * scale, 240 * scale, 16, 0);
    if (!video) return false;
    display_scale = scale;
    screen_surface = video;
    if (scale > 1) {
        window_surface = video;
        const SDL_PixelFormat* vf = video->format;
        screen_surface = SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 240, 16, vf->Rmask, vf->Gmask, vf->Bmask, 0);
        if (!screen_surface) return false;
    }
    const SDL_PixelFormat* f = screen_surface->format;
    lcd_surface = SDL_CreateRGBSurface(0, 240, 128, f->BitsPerPixel, f->Rmask, f->Gmask, f->Bmask, 0);
    return lcd_surface && lcd_init();
}

void usage() { std::fprintf(stderr, "usage: m68k-bench [--bare] [--scale N] [--ticks N] ROM\n"); }

template <class F>
double microseconds_each(int times, F body) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < times; i++) body();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / times;
}

// The display's two costs per drawn frame, timed alone on the machine's
// last LCD image.
void time_display_costs(int scale) {
    constexpr int FRAMES = 3000;
    SDL_Surface* window = window_surface;
    window_surface = nullptr;  // flips without the copy
    // One LCD pixel changes every frame: a frame whose picture is already
    // on the screen would not be converted at all.
    auto* lcd_image = const_cast<uint8_t*>(lcd_base());
    auto frame_in_mode = [lcd_image](int mode) {
        settings.ti92_render_mode = mode;
        return microseconds_each(FRAMES, [lcd_image] {
            lcd_image[0] ^= 0x80;
            for (int i = 0; i < LCD_SAMPLES_PER_FRAME; i++) lcd_frame();
        });
    };
    frame_in_mode(RENDER_MODE_MAX);  // warm up
    const double nothing_drawn = frame_in_mode(7);
    const double drawn = frame_in_mode(RENDER_MODE_MAX);
    std::printf("frame conversion us %.1f\n", drawn - nothing_drawn);
    window_surface = window;
    if (!window) return;
    // The copy at the rate of change of the run just made: as many rows
    // changed per frame as the run's frames changed on average.
    const double rows = lcd_frames_drawn ? double(scaled_rows_total) / double(lcd_frames_drawn) : 0;
    const int changed = static_cast<int>(rows + 0.5);
    SDL_Rect bands[240];
    auto copy_with_changes = [&](int k) {
        return microseconds_each(FRAMES, [&] {
            for (int y = 0; y < k; y++)
                static_cast<uint16_t*>(screen_surface->pixels)[y * screen_surface->pitch / 2] ^= 1;
            scale_changed_rows(screen_surface, window, scale, bands, 240);
        });
    };
    std::printf("rows changed per drawn frame %.1f\n", rows);
    std::printf("scaled copy x%d us %.1f (%d rows changed), %.1f (none), %.1f (all 240)\n", scale,
                copy_with_changes(changed), changed, copy_with_changes(0), copy_with_changes(240));
}

}  // namespace

int main(int argc, char** argv) {
    bool bare = false;
    int scale = 1;
    const char* rom_path = nullptr;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--bare") == 0) {
            bare = true;
        } else if (std::strcmp(argv[i], "--ticks") == 0 && i + 1 < argc) {
            tick_limit = std::strtoull(argv[++i], nullptr, 10);
        } else if (std::strcmp(argv[i], "--scale") == 0 && i + 1 < argc) {
            scale = std::atoi(argv[++i]);
            if (scale < 1 || scale > MAX_DISPLAY_SCALE) {
                usage();
                return 2;
            }
        } else if (argv[i][0] == '-' || rom_path) {
            usage();
            return 2;
        } else {
            rom_path = argv[i];
        }
    }
    if (!rom_path) {
        usage();
        return 2;
    }
    std::vector<uint8_t> image;
    if (!read_rom(rom_path, image)) {
        std::fprintf(stderr, "%s: cannot read a 1 MiB image\n", rom_path);
        return 1;
    }

    settings_defaults();
    settings.ti92_render_mode = RENDER_MODE_MAX;
    // Every frame drawn, no frame counter on screen: the display's full cost.
    settings.psp_skip_max_frame = 0;
    settings.skip_countdown = 0;
    settings.ti92_view_fps = 0;
    if (!mem_init(RAM_KB, ROM_BYTES)) {
        std::fprintf(stderr, "cannot allocate memory\n");
        return 1;
    }
    machine_reset();
    cpu_init();
    std::memcpy(rom, image.data(), ROM_BYTES);
    if (!bare) {
        if (!bring_up_display(scale)) {
            std::fprintf(stderr, "cannot open the display: %s\n", SDL_GetError());
            return 1;
        }
        // The program's own wiring: input and LCD frames every 16th tick.
        install_front_end();
        lcd_set_base(ram);
        link_open("");  // no link device
        hw_set_pacing(false);
        // Button polling runs, but the main menu, which opens at the first
        // tick and waits for the user, is left out.
        open_main_menu = [] { return 1; };
    }
    hard_reset();

    if (bare) tick_period = INT32_MAX;
    uint64_t ticks_before = ticks_at_start = hw_tick_total;
    const uint64_t wait_passes_at_start = cpu_wait_passes;
    cpu_wait_hook = stopped_for_good;

    auto start = std::chrono::steady_clock::now();
    cpu_run();
    auto end = std::chrono::steady_clock::now();

    uint64_t ticks = hw_tick_total - ticks_before;
    uint64_t passes = ticks * (static_cast<uint64_t>(tick_period) + 1) +
                      static_cast<uint64_t>(tick_counter);
    // Waiting passes tick like instructions: they are taken back out.
    uint64_t instructions = passes - (cpu_wait_passes - wait_passes_at_start);
    double seconds = std::chrono::duration<double>(end - start).count();

    std::printf("instructions %llu\n", static_cast<unsigned long long>(instructions));
    std::printf("ram crc32 %08lx\n", crc32(0L, ram, ram_size));
    std::printf("ram[0x100]");
    for (uint32_t i = 0; i < 16; i++) std::printf("%s%02x", i % 4 ? "" : " ", ram[RESULT_ADDRESS + i]);
    std::printf("\n");
    if (!bare)
        std::printf("ticks %llu frames %llu drawn %llu\n", static_cast<unsigned long long>(ticks),
                    static_cast<unsigned long long>(lcd_frames_total),
                    static_cast<unsigned long long>(lcd_frames_drawn));
    std::printf("seconds %.3f\n", seconds);
    std::printf("mips %.1f\n", seconds > 0 ? instructions / seconds / 1e6 : 0.0);
    if (!bare && scale > 1) time_display_costs(scale);
    return 0;
}
