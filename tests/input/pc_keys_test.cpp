// The PC keyboard's calculator keys.
#include <gtest/gtest.h>

#include <SDL_keysym.h>

#include <string>

#include "input/keys.h"
#include "input/pc_keys.h"

namespace {

std::string key_name(int key) { return key < 0 ? "(none)" : ti_keys[key].name; }

TEST(PcKeys, KeysTypeByWhatTheyAreOrByTheirCharacter) {
    struct Case {
        int pc_key;
        uint32_t character;
        const char* expected;
    } cases[] = {
        {SDLK_RETURN, '\r', "ENTER1"},
        {SDLK_KP_ENTER, '\r', "ENTER1"},
        {SDLK_BACKSPACE, '\b', "BACKSPACE"},
        {SDLK_DELETE, 0x7F, "DEL"},
        {SDLK_ESCAPE, 0x1B, "ESCAPE"},
        {SDLK_UP, 0, "UP"},
        {SDLK_DOWN, 0, "DOWN"},
        {SDLK_LEFT, 0, "LEFT"},
        {SDLK_RIGHT, 0, "RIGHT"},
        {SDLK_F1, 0, "F1"},
        {SDLK_F8, 0, "F8"},
        {SDLK_a, 'a', "a"},
        {SDLK_a, 'A', "A"},            // shifted: the capital, SHIFT with it
        {SDLK_z, 0, "z"},              // no character: by the key
        {SDLK_7, '7', "7"},
        {SDLK_EQUALS, '+', "+"},       // a layout's shifted key: its character
        {SDLK_9, '(', "("},
        {SDLK_0, ')', ")"},
        {SDLK_6, '^', "POWER"},
        {SDLK_SLASH, '/', "/"},
        {SDLK_8, '*', "*"},
        {SDLK_MINUS, '-', "-"},
        {SDLK_PERIOD, '.', "."},
        {SDLK_COMMA, ',', ","},
        {SDLK_LEFTBRACKET, '[', "["},  // the key of that label, not of that code
        {SDLK_SPACE, ' ', "SPACE"},
        {SDLK_KP_PLUS, 0, "+"},
        {SDLK_KP5, 0, "5"},
        {SDLK_KP_MULTIPLY, '*', "*"},
        {0, '=', "="},                 // a character alone
        {SDLK_LSHIFT, 0, "(none)"},
        {SDLK_1, '!', "(none)"},       // no key of the calculator's
        {SDLK_e, 0xE9, "(none)"},      // beyond ASCII
        {SDLK_F9, 0, "(none)"},
        {SDLK_LCTRL, 0, "DIAMOND"},    // the calculator's modifiers
        {SDLK_RCTRL, 0, "DIAMOND"},
        {SDLK_LALT, 0, "2ND"},
        {SDLK_w, 0x17, "w"},           // Ctrl+W's control code: by the key
        {SDLK_TAB, '\t', "(none)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(key_name(calculator_key_for_pc(c.pc_key, c.character)), c.expected)
            << "key " << c.pc_key << ", character " << c.character;
}

// The release comes without the character: it lets go of what the press
// took, once.
TEST(PcKeys, ReleaseLetsGoOfThePressedKey) {
    PcTyping typing;
    pc_typing_reset(typing);
    EXPECT_EQ(key_name(pc_typing_release(typing, SDLK_a)), "(none)");
    EXPECT_EQ(key_name(pc_typing_press(typing, SDLK_a, 'A')), "A");
    EXPECT_EQ(key_name(pc_typing_press(typing, SDLK_9, '(')), "(");
    EXPECT_EQ(key_name(pc_typing_release(typing, SDLK_a)), "A");
    EXPECT_EQ(key_name(pc_typing_release(typing, SDLK_a)), "(none)");
    EXPECT_EQ(key_name(pc_typing_release(typing, SDLK_9)), "(");
    EXPECT_EQ(key_name(pc_typing_press(typing, 0, '+')), "+") << "a character alone is typed";
    EXPECT_EQ(pc_typing_release(typing, 0), -1) << "...and has no release to wait for";
    EXPECT_EQ(pc_typing_release(typing, PC_KEY_CODES), -1);
}

}  // namespace
