#include "input/pc_keys.h"

#include <SDL_keysym.h>

#include <cstring>

#include "input/keys.h"

namespace {

// Keys that type by what they are, whatever character they produce.
struct KeyByCode {
    int pc_key;
    const char* key;  // the calculator key's name in ti_keys
};
constexpr KeyByCode keys_by_code[] = {
    {SDLK_RETURN, "ENTER1"},  {SDLK_KP_ENTER, "ENTER1"}, {SDLK_BACKSPACE, "BACKSPACE"}, {SDLK_DELETE, "DEL"},
    {SDLK_ESCAPE, "ESCAPE"},  {SDLK_INSERT, "INS"},      {SDLK_HOME, "HOME"},           {SDLK_UP, "UP"},
    {SDLK_DOWN, "DOWN"},      {SDLK_LEFT, "LEFT"},       {SDLK_RIGHT, "RIGHT"},         {SDLK_F1, "F1"},
    {SDLK_F2, "F2"},          {SDLK_F3, "F3"},           {SDLK_F4, "F4"},               {SDLK_F5, "F5"},
    {SDLK_F6, "F6"},          {SDLK_F7, "F7"},           {SDLK_F8, "F8"},
    // The calculator's own modifiers, held as the PC's are: Ctrl+W is
    // DIAMOND w (Y=), Alt+- is 2ND - (VAR-LINK).
    {SDLK_LCTRL, "DIAMOND"},  {SDLK_RCTRL, "DIAMOND"},   {SDLK_LALT, "2ND"},
};

// Characters that are not a calculator key's own name. Letters, digits and
// the other single-character keys ("+", "(", ...) type by their names.
struct KeyByCharacter {
    uint32_t character;
    const char* key;
};
constexpr KeyByCharacter keys_by_character[] = {
    {' ', "SPACE"}, {'^', "POWER"},
};

// The keypad's keys, for a front end that sends them without a character.
constexpr KeyByCharacter keypad[] = {
    {SDLK_KP0, "0"}, {SDLK_KP1, "1"}, {SDLK_KP2, "2"},      {SDLK_KP3, "3"},        {SDLK_KP4, "4"},
    {SDLK_KP5, "5"}, {SDLK_KP6, "6"}, {SDLK_KP7, "7"},      {SDLK_KP8, "8"},        {SDLK_KP9, "9"},
    {SDLK_KP_PERIOD, "."}, {SDLK_KP_DIVIDE, "/"}, {SDLK_KP_MULTIPLY, "*"}, {SDLK_KP_MINUS, "-"},
    {SDLK_KP_PLUS, "+"}, {SDLK_KP_EQUALS, "="},
};

int key_named(const char* name) {
    for (int k = 0; k < TI_KEY_COUNT; k++)
        if (std::strcmp(ti_keys[k].name, name) == 0) return k;
    return -1;
}

// A printable ASCII character as the key of that name; the named keys of
// longer names ("SIN") never match a single character.
int key_for_character(uint32_t c) {
    for (const KeyByCharacter& k : keys_by_character)
        if (k.character == c) return key_named(k.key);
    if (c <= ' ' || c >= 0x7F) return -1;
    const char name[2] = {static_cast<char>(c), '\0'};
    return key_named(name);
}

}  // namespace

int calculator_key_for_pc(int pc_key, uint32_t character) {
    for (const KeyByCode& k : keys_by_code)
        if (k.pc_key == pc_key) return key_named(k.key);
    // With Ctrl held the character is a control code: the key says more.
    if (character >= ' ') return key_for_character(character);
    for (const KeyByCharacter& k : keypad)
        if (static_cast<int>(k.character) == pc_key) return key_named(k.key);
    // SDL's codes of letters and digits are their lower-case ASCII.
    if ((pc_key >= 'a' && pc_key <= 'z') || (pc_key >= '0' && pc_key <= '9'))
        return key_for_character(static_cast<uint32_t>(pc_key));
    return -1;
}

void pc_typing_reset(PcTyping& typing) {
    for (int16_t& k : typing.held) k = -1;
}

int pc_typing_press(PcTyping& typing, int pc_key, uint32_t character) {
    const int key = calculator_key_for_pc(pc_key, character);
    if (pc_key > 0 && pc_key < PC_KEY_CODES) typing.held[pc_key] = static_cast<int16_t>(key);
    return key;
}

int pc_typing_release(PcTyping& typing, int pc_key) {
    if (pc_key <= 0 || pc_key >= PC_KEY_CODES) return -1;
    const int key = typing.held[pc_key];
    typing.held[pc_key] = -1;
    return key;
}
