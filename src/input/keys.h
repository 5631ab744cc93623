// The calculator's keys, its key matrix and the three-layer button mapping.
#pragma once
#include <cstdint>

#include "hw/keyboard.h"

constexpr int TI_KEY_COUNT = 157;

struct TiKeyInfo {
    const char* name;
    int position;
    int modifier;  // matrix position of SHIFT (5), DIAMOND (6), 2ND (7), or -1
    int code;
};
extern const TiKeyInfo ti_keys[TI_KEY_COUNT];
// While a trigger is held, presses of other buttons use its layer.
extern int l_layer_active;
extern int r_layer_active;

constexpr int MAPPING_ENTRIES = 17;
struct ButtonMapping {
    int32_t normal[MAPPING_ENTRIES];
    int32_t l[MAPPING_ENTRIES];
    int32_t r[MAPPING_ENTRIES];
};
extern ButtonMapping button_mapping;
extern const ButtonMapping default_mapping;

// The main menu as SELECT and the first tick open it, installed by the
// shell (until then nothing opens); tests put a stand-in here so that no
// menu loop waits for input.
extern int (*open_main_menu)();

void set_key(int key, int pressed);
void clear_keys();
int key_for_code(int code);
void reset_mapping();
// The default mapping, no button holding a key and no layer active.
void key_layers_reset();
// Every input device and its state as at start-up: the pad, the key
// layers and mapping, the on-screen keyboard and the per-frame step (whose
// next tick is again the first). The key matrix is the machine's.
void input_reset();
int dispatch_button(int entry, int pressed);
int input_tick();
// The machine goes on from a run already under way (a saved state taken up
// at start-up): the first tick steps the input as any other instead of
// opening the main menu.
void input_skip_start_menu();
int save_mapping(const char* path);
int load_mapping(const char* path);
int save_default_mapping();
void load_default_mapping();
