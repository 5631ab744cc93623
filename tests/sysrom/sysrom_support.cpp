/*
 * Gives each test a folder with its own copy of the ROM, then two ways to run it: through the
 * headless runner's main function with a built argument list, or booted in this process with the
 * frame hooks swapped. Either way the screen becomes one byte a pixel, from the PNG or from
 * emulated RAM, and one reader turns that into text rows. Failures here are mostly recorded as
 * test failures, and the helper carries on.
 */
#include "sysrom_support.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>

#include "headless/headless.h"
#include "hw/memory.h"
#include "input/keys.h"
#include "lcd-text-read.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace sysrom {

const fs::path SYSTEM_ROM = fs::path(GRAPHITE_RUN_DIR) / "system.rom";

void enter_rom_dir(std::initializer_list<const char*> subfolders) {
    enter_test_dir();
    // Throws if the ROM is absent or ti92.rom already exists, so callers check SYSTEM_ROM first.
    fs::copy_file(SYSTEM_ROM, "ti92.rom");
    for (const char* sub : subfolders) fs::create_directory(sub);
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string squeezed(const std::string& row) {
    std::string out;
    bool blank = false;
    for (char c : row) {
        if (c == ' ') {
            // A blank is only noted here and written before the next character, so both ends are
            // trimmed: "  a   b " gives "a b".
            blank = !out.empty();
            continue;
        }
        if (blank) out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

int key_named(const char* name) {
    for (int k = 0; k < TI_KEY_COUNT; k++)
        if (std::strcmp(ti_keys[k].name, name) == 0) return k;
    ADD_FAILURE() << "no key " << name;
    return -1;
}

std::vector<uint8_t> dark_pixels(const std::string& png_path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, png_path.c_str())) return {};
    // Set after the begin call, which fills in the file's own format; the buffer size below
    // depends on it.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
    if (image.width != SCREEN_W || image.height != SCREEN_H) return {};
    std::vector<uint8_t> dark(SCREEN_W * SCREEN_H);
    // The sum is taken as int, so it cannot wrap: 100+100+99 is dark, 100+100+100 is not.
    for (size_t i = 0; i < dark.size(); i++) dark[i] = rgb[3 * i] + rgb[3 * i + 1] + rgb[3 * i + 2] < 300;
    return dark;
}

std::vector<uint8_t> dark_pixels_in_ram() {
    // The register pair holds the address divided by 8: bytes 0x09, 0x80 give 0x4C00.
    const uint32_t offset = (static_cast<uint32_t>(mem_read8(0x600010)) << 8 | mem_read8(0x600011)) * 8;
    std::vector<uint8_t> dark(SCREEN_W * SCREEN_H);
    // Bit 7 is the leftmost pixel: x=10, y=2 reads bit 5 of byte offset+61.
    for (int y = 0; y < SCREEN_H; y++)
        for (int x = 0; x < SCREEN_W; x++)
            dark[y * SCREEN_W + x] = ram[(offset + y * (SCREEN_W / 8) + x / 8) % MACHINE_RAM_BYTES] >> (7 - x % 8) & 1;
    return dark;
}

std::vector<std::string> read_screen(const std::vector<uint8_t>& dark, bool marks) {
    const LcdText text = lcd_text_read(dark.data(), marks);
    EXPECT_TRUE(text.framed);
    // The message is built only on failure, so faults[0] exists when read.
    EXPECT_TRUE(text.faults.empty()) << text.faults.size() << " cells unread, the first at " << text.faults[0];
    return text.lines;
}

void run_headless(const std::string& keys, const HeadlessRun& run) {
    std::vector<std::string> args = {"graphite", "--headless"};
    if (run.fresh) args.push_back("--fresh");
    for (const std::string& f : run.sends) args.insert(args.end(), {"--send", f});
    if (!keys.empty()) args.insert(args.end(), {"--press", keys});
    args.insert(args.end(), {"--ticks", std::to_string(run.ticks), "--lcd-shot", "shot.png"});
    if (run.save) args.push_back("--save");
    std::vector<char*> argv;
    // These pointers reach into args, which must not change from here on.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    testing::internal::CaptureStdout();
    const int code = headless_main(static_cast<int>(args.size()), argv.data());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, HEADLESS_OK) << out;
}

bool boot_unpaced(MemoryFileUse memory, HwFrameHooks& saved) {
    BootOptions options;
    options.rom = "ti92.rom";
    options.link_device = false;
    options.memory = memory;
    if (!machine_boot(options).ok()) return false;
    saved = hw_frame_hooks;
    hw_frame_hooks = {[] { return 0; }, [] {}, [] { return true; }};
    hw_set_pacing(false);
    return true;
}

void restore_pacing(const HwFrameHooks& saved) {
    hw_frame_hooks = saved;
    hw_set_pacing(true);
}

}  // namespace sysrom
