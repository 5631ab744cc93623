// Placeholders until the controls land; each goes as it is built.
#include "input/keys.h"
#include "input/pad.h"

// Supplies an input layer that does nothing: polls clear the caller's state and report no button,
// waits return at once, and the mapping calls leave button_mapping untouched.
ButtonEdges button_edges;
ButtonMapping button_mapping;

int poll_pad(PadState* s) {
    *s = PadState{};
    return 0;
}
// Returns 1 without any press, so the caller gets an all-zero state and must not expect a button
// bit in it.
int wait_for_button(PadState* s) {
    poll_pad(s);
    return 1;
}
void wait_for_release() {}
void update_button_edges() {}
bool pad_fast_forward() { return false; }
void reset_mapping() {}
int dispatch_button(int, int) { return 0; }
int input_tick() { return 0; }
// The path is never read, so even null gives 1.
int save_mapping(const char*) { return 1; }
int load_mapping(const char*) { return 1; }
int save_default_mapping() { return 1; }
void load_default_mapping() {}
