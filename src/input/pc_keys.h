// Typing on a PC keyboard: which calculator key a PC key types, for the
// front ends that hand the keyboard to the calculator itself (the libretro
// core's keyboard, the program's typing mode). Keys are SDL 1.2's key codes
// (SDLK_*), which libretro's RETROK_* codes equal.
#pragma once
#include <cstdint>

// Key codes run below this.
constexpr int PC_KEY_CODES = 512;

// The calculator key (an index into ti_keys) that the PC key `pc_key`
// producing `character` (UTF-32, 0 for none) types, or -1. Enter, Backspace,
// Delete, Escape, Insert, Home, the arrows and F1-F8 go by the key; anything
// else by its character, so the PC's own layout decides ("+" is "+" wherever
// it lies), and by the key where no character comes with it (letters, digits
// and the keypad's).
int calculator_key_for_pc(int pc_key, uint32_t character);

// The calculator keys a front end's keyboard holds, so a release lets go of
// the key its press took (its character comes only with the press).
struct PcTyping {
    int16_t held[PC_KEY_CODES];
};
void pc_typing_reset(PcTyping& typing);
// A PC key went down: the calculator key to press, remembered for its
// release (-1: none).
int pc_typing_press(PcTyping& typing, int pc_key, uint32_t character);
// A PC key went up: the calculator key to let go (-1: none).
int pc_typing_release(PcTyping& typing, int pc_key);
