// The input rhythm every menu loop shares: wait for release on entry, then
// hand the loop one poll each time there is something to act on: a change
// of the button set, any pointer activity, or another `interval` of the
// same set held (so a held button repeats and an idle menu is redrawn).
// Between polls that bring none of these the loop pauses (PAD_IDLE_US), and
// a pointer resting in contact, which is activity at every poll, is handed
// over once a pause.
#pragma once
#include <cstdint>

#include "input/pad.h"

constexpr uint32_t MENU_REPEAT_US = 150000;

struct MenuInput {
    uint32_t interval;  // microseconds between repeats of a held set
    uint32_t buttons;   // the set last acted on
    uint32_t time;      // when it was acted on
    bool in_contact;    // the poll last handed over had the pointer in contact
};

// Waits for every button to be released and starts with nothing remembered.
void menu_input_begin(MenuInput* in, uint32_t interval_us = MENU_REPEAT_US);
// Polls until there is something to act on and leaves that poll in `pad`.
void menu_input_next(MenuInput* in, PadState* pad);
// After a sub-screen: the buttons still held from it count as a new set.
void menu_input_forget(MenuInput* in);
// A one-second message pause, through the platform's sleep.
void menu_pause();
