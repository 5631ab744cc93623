// What the system ROM's benchmarks share: the machine booted fresh from the
// ROM in this process, unpaced and without a window, and its screen read
// from the LCD image in the emulated RAM by the system's own fonts.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "hw/machine.h"
#include "hw/memory.h"
#include "hw/tick.h"
#include "input/keys.h"
#include "lcd-text-read.h"

// Boots `rom` with a fresh memory and runs the system's start (256 ticks);
// false, with the reason on stderr, when it does not boot.
inline bool boot_system_rom(const char* rom) {
    BootOptions options;
    options.rom = rom;
    options.link_device = false;
    options.memory = MemoryFileUse::FRESH;
    const BootResult boot = machine_boot(options);
    if (!boot.ok()) {
        std::fprintf(stderr, "%s", boot.message.c_str());
        return false;
    }
    hw_frame_hooks = {[] { return 0; }, [] {}, [] { return true; }};
    hw_set_pacing(false);
    machine_run(256);
    return true;
}

// The index in the key table of the key named `name`, or -1.
inline int key_index(const std::string& name) {
    for (int k = 0; k < TI_KEY_COUNT; k++)
        if (name == ti_keys[k].name) return k;
    return -1;
}

// The key names of a list written with blanks between them.
inline std::vector<std::string> key_words(const std::string& keys) {
    std::vector<std::string> words;
    std::string word;
    for (size_t i = 0; i <= keys.size(); i++) {
        if (i == keys.size() || keys[i] == ' ') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += keys[i];
        }
    }
    return words;
}

// The screen, from the LCD image where the LCD registers put it.
inline LcdText rom_screen() {
    const uint32_t offset = (static_cast<uint32_t>(mem_read8(0x600010)) << 8 | mem_read8(0x600011)) * 8;
    std::vector<uint8_t> dark(SCREEN_W * SCREEN_H);
    for (int y = 0; y < SCREEN_H; y++)
        for (int x = 0; x < SCREEN_W; x++)
            dark[y * SCREEN_W + x] = ram[(offset + y * (SCREEN_W / 8) + x / 8) % MACHINE_RAM_BYTES] >> (7 - x % 8) & 1;
    return lcd_text_read(dark.data(), false);
}
