// Headless SDL with a substitutable clock and pointer for the input tests.
#pragma once
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <vector>

#include "input/keys.h"
#include "input/pad.h"
#include "base/platform.h"

struct FakeHost {
    static inline uint32_t ms = 1000;
    static inline int x = 0, y = 0;
    static inline uint8_t mouse_buttons = 0;
    static inline int mouse_reads = 0;  // one per poll

    static uint32_t ticks() { return ms; }
    static uint8_t mouse(int* px, int* py) {
        ++mouse_reads;
        *px = x;
        *py = y;
        return mouse_buttons;
    }
};

// Stands in for the main menu: counts its openings and returns at once.
inline int menu_openings = 0;
inline int fake_main_menu() {
    ++menu_openings;
    return 1;
}

class SdlInput : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        ASSERT_NE(SDL_SetVideoMode(320, 240, 16, 0), nullptr) << SDL_GetError();
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) {
        }
        platform.ticks_ms = FakeHost::ticks;
        platform.mouse_state = FakeHost::mouse;
        FakeHost::ms = 1000;
        FakeHost::x = FakeHost::y = 0;
        FakeHost::mouse_buttons = 0;
        FakeHost::mouse_reads = 0;
        saved_main_menu = open_main_menu;
        open_main_menu = fake_main_menu;
        menu_openings = 0;
        // A blocking wait that never ends fails the test instead of hanging.
        alarm(20);
    }
    void TearDown() override {
        alarm(0);
        platform_reset_hooks();
        open_main_menu = saved_main_menu;
        SDL_Quit();
    }
    int (*saved_main_menu)() = nullptr;
};

inline void push_joy(int button, bool down) {
    SDL_Event ev{};
    ev.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
    ev.jbutton.which = 0;
    ev.jbutton.button = static_cast<Uint8>(button);
    ev.jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
    ASSERT_EQ(SDL_PushEvent(&ev), 0);
}

// `character`: what the keyboard layout typed (SDL reports it on presses).
inline void push_key(SDLKey sym, bool down, uint16_t character = 0) {
    SDL_Event ev{};
    ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    ev.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    ev.key.keysym.sym = sym;
    ev.key.keysym.unicode = down ? character : 0;
    ASSERT_EQ(SDL_PushEvent(&ev), 0);
}

inline PadState poll() {
    PadState s;
    poll_pad(&s);
    return s;
}

// The matrix positions currently pressed, in ascending order.
inline std::vector<int> pressed_positions() {
    std::vector<int> v;
    for (int p = 0; p < KEY_MATRIX_SIZE; ++p)
        if (key_matrix[p]) v.push_back(p);
    return v;
}
