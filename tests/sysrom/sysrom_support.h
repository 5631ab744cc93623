// What the system ROM's tests share: the ROM in a folder of the test's own,
// runs of the headless runner that leave the LCD's picture in shot.png, the
// machine booted unpaced in this process, and the screen read back as text
// by the system's own fonts, from a picture or from the LCD image in RAM.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "hw/machine.h"
#include "hw/tick.h"

namespace sysrom {

// The system ROM the build makes; absent without the m68k cross compiler.
extern const std::filesystem::path SYSTEM_ROM;

// Enters a fresh test folder holding the system ROM as ti92.rom, with the
// given subfolders made.
void enter_rom_dir(std::initializer_list<const char*> subfolders);

bool has(const std::string& text, const std::string& part);

// A row of the variables screen with its runs of blanks made one.
std::string squeezed(const std::string& row);

// The index in the key table of the key named `name` (-1, and a failure,
// for a name it does not hold).
int key_named(const char* name);

// One pixel a byte, 1 = dark: a 240x128 PNG picture (empty if it is not
// one), and the LCD image in the emulated RAM, where the LCD registers put it.
std::vector<uint8_t> dark_pixels(const std::string& png_path);
std::vector<uint8_t> dark_pixels_in_ram();

// The screen's text rows, every cell read and the frame found; with
// `marks`, inverted text stands between [ and ].
std::vector<std::string> read_screen(const std::vector<uint8_t>& dark, bool marks);

// One run of the headless runner in the working folder: `keys` (key names)
// pressed, then `ticks` more, the LCD's picture left in shot.png.
struct HeadlessRun {
    bool fresh = true;
    bool save = false;
    int ticks = 256;
    std::vector<std::string> sends;  // files sent over the link first
};
void run_headless(const std::string& keys, const HeadlessRun& run);

// Boots ti92.rom in this process with `memory`, its frames unpaced and
// without a window; `saved` keeps the frame hooks it replaced. False if the
// boot fails.
bool boot_unpaced(MemoryFileUse memory, HwFrameHooks& saved);
// The frame hooks and the pacing back as they were before boot_unpaced.
void restore_pacing(const HwFrameHooks& saved);

}  // namespace sysrom
