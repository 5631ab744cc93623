/*
 * Holds the constant tables that lead from a page, row, column and place to a character code, and
 * from that code to a printable label. Cells mix plain ASCII with the codes enumerated here, and
 * the two ranges never meet because the enumerated ones start at 128. Label lookup follows the
 * same split: ASCII is indexed directly, while the rest is searched for. Nothing here changes at
 * run time, so a returned label stays valid for the whole run.
 */
#include "input/osk_layout.h"

namespace {

// Character codes of the named keys (128 and up, in the key table's order).
enum : uint8_t {
    // Each later name takes the next number, so K_LN is 129 and the 72nd name, K_HAND, is 199. A
    // name inserted in between shifts every code after it.
    K_NEG = 128,  // (-)
    K_LN,
    K_SIN,
    K_COS,
    K_TAN,
    K_POWER,
    K_EXP,
    K_QUIT,
    K_MOVE_CURSOR,
    K_SIN_INV,
    K_COS_INV,
    K_TAN_INV,
    K_PI,
    K_INTEGRAL,
    K_DERIVATE,
    K_INV_X,
    K_SQUARE_ROOT,
    K_SUM,
    K_MATH,
    K_MEM,
    K_VAR_LINK,
    K_EE,
    K_CATALOG,
    K_CUSTOM,
    K_CHAR,
    K_ANS,
    K_ENTRY,
    K_TRIANGLE,
    K_INFO,
    K_BETA,
    K_ANGLE,
    K_INFINITE,
    K_CAPS,
    K_OFF,
    K_RCL,
    K_INS,
    K_HOME,
    K_Y_EQ,
    K_WINDOW,
    K_GRAPH,
    K_TBL_SET,
    K_TABLE,
    K_UNITS,
    K_KEY,
    K_DEL,
    K_ENVIRON,
    K_SHIFT,
    K_ON,
    K_DIAMOND,
    K_2ND,
    K_MODE,
    K_CLEAR,
    K_THETA,
    K_STORE,
    K_BACKSPACE,
    K_ENTER1,
    K_ENTER2,
    K_ESCAPE,
    K_APPS,
    K_LEFT,
    K_DOWN,
    K_UP,
    K_RIGHT,
    K_F1,
    K_F2,
    K_F3,
    K_F4,
    K_F5,
    K_F6,
    K_F7,
    K_F8,
    K_HAND,  // 199
};
// Only the last value is checked: adding or dropping a name stops the build, but swapping two
// names goes unnoticed.
static_assert(K_HAND == 199, "named key codes out of step with the key table");

// Font codes of the symbols the labels use.
#define SYM_DIAMOND "\x01"
// As macros these join neighbouring literals, so "sin" SYM_INVERSE is one string of four glyphs.
// Keeping each hex escape in its own literal stops a following letter from being read as another
// hex digit.
#define SYM_LEFT "\x04"
#define SYM_PI "\x06"
#define SYM_THETA "\x07"
#define SYM_INTEGRAL "\x08"
#define SYM_ROOT "\x09"
#define SYM_SIGMA "\x0A"
#define SYM_INFINITY "\x0B"
#define SYM_ANGLE "\x0C"
#define SYM_TRIANGLE "\x0D"
#define SYM_INVERSE "\x0E"
#define SYM_BETA "\x0F"
#define SYM_INFO "\x10"
#define SYM_SHIFT "\x12"

struct Label {
    uint8_t code;
    const char* text;
};
// Rows are matched by code, so their order is free, but text length is not: GRPH and INS share a
// page 4 cell as left and right labels and already use all 7 glyphs.
constexpr Label named_labels[] = {
    {K_NEG, "(-)"},
    {K_LN, "ln"},
    {K_SIN, "sin"},
    {K_COS, "cos"},
    {K_TAN, "tan"},
    {K_POWER, "^"},
    {K_EXP, "e^x"},
    {K_QUIT, "QUIT"},
    {K_MOVE_CURSOR, "SWITCH"},
    {K_SIN_INV, "sin" SYM_INVERSE},
    {K_COS_INV, "cos" SYM_INVERSE},
    {K_TAN_INV, "tan" SYM_INVERSE},
    {K_PI, SYM_PI},
    {K_INTEGRAL, SYM_INTEGRAL},
    {K_DERIVATE, "d("},
    {K_INV_X, "x" SYM_INVERSE},
    {K_SQUARE_ROOT, SYM_ROOT},
    {K_SUM, SYM_SIGMA},
    {K_MATH, "MATH"},
    {K_MEM, "MEM"},
    {K_VAR_LINK, "VARLNK"},
    {K_EE, "EE"},
    {K_CATALOG, "CATLG"},
    {K_CUSTOM, "CUSTOM"},
    {K_CHAR, "CHAR"},
    {K_ANS, "ANS"},
    {K_ENTRY, "ENTR"},
    {K_TRIANGLE, SYM_TRIANGLE},
    {K_INFO, SYM_INFO},
    {K_BETA, SYM_BETA},
    {K_ANGLE, SYM_ANGLE},
    {K_INFINITE, SYM_INFINITY},
    {K_CAPS, "CAPS"},
    {K_OFF, "OFF"},
    {K_RCL, "RCL"},
    {K_INS, "INS"},
    {K_HOME, "HOME"},
    {K_Y_EQ, "Y="},
    {K_WINDOW, "WINDOW"},
    {K_GRAPH, "GRPH"},
    {K_TBL_SET, "TblSet"},
    {K_TABLE, "TABLE"},
    {K_UNITS, "UNIT"},
    {K_KEY, "KEY"},
    {K_DEL, "DEL"},
    {K_ENVIRON, "ENV"},
    {K_SHIFT, SYM_SHIFT "SHFT"},
    {K_ON, "ON"},
    {K_DIAMOND, SYM_DIAMOND},
    {K_2ND, "2nd"},
    {K_MODE, "MODE"},
    {K_CLEAR, "CLR"},
    {K_THETA, SYM_THETA},
    {K_STORE, "STO" SYM_TRIANGLE},
    {K_BACKSPACE, SYM_LEFT},
    {K_ENTER1, "ENTER"},
    {K_ENTER2, "ENTER"},
    {K_ESCAPE, "ESC"},
    {K_APPS, "APPS"},
    {K_LEFT, SYM_LEFT},
    {K_DOWN, "\x03"},
    {K_UP, "\x02"},
    {K_RIGHT, "\x05"},
    {K_F1, "F1"},
    {K_F2, "F2"},
    {K_F3, "F3"},
    {K_F4, "F4"},
    {K_F5, "F5"},
    {K_F6, "F6"},
    {K_F7, "F7"},
    {K_F8, "F8"},
    {K_HAND, "HAND"},
};

// One single-character label for each printable ASCII code.
struct AsciiLabels {
    char text[128][2];
};
constexpr AsciiLabels build_ascii_labels() {
    // Zeroing everything first supplies the terminator behind each character.
    AsciiLabels a{};
    for (int c = 33; c < 127; c++) a.text[c][0] = static_cast<char>(c);
    return a;
}
constexpr AsciiLabels ascii_labels = build_ascii_labels();

}  // namespace

// Cells are written top / left / bottom / right; rows top to bottom.
#define PAGE_NUMBERS                                                                     \
    {{{'{', K_F7, ',', '7'}, {K_COS, K_F8, K_COS_INV, '8'}, {'}', '0', '.', '9'}},      \
     {{'-', K_F4, '(', '4'}, {K_ENTER1, K_F5, K_BACKSPACE, '5'}, {'+', K_F6, ')', '6'}}, \
     {{'/', K_F1, '[', '1'}, {K_SIN, K_F2, K_SIN_INV, '2'}, {'*', K_F3, ']', '3'}}}

// Page order matters: osk.cpp shows page (mode + 2 * shift) % 6, so mode flips within the pairs
// 0/1, 2/3 and 4/5, and shift 1 with mode 1 gives page 3. Codes must be 32 or more, since lower
// results press no key and 1 and 2 mean SELECT and START.
const OskCell osk_layout[OSK_PAGES][OSK_GRID][OSK_GRID] = {
    // Page 0: digits, arithmetic and the function keys.
    PAGE_NUMBERS,
    // Page 1: mathematics.
    {{{K_LN, K_NEG, K_EXP, K_PI}, {K_TAN, K_POWER, K_TAN_INV, K_EE}, {K_INTEGRAL, '<', '>', K_DERIVATE}},
     {{K_INV_X, '(', K_SQUARE_ROOT, ')'}, {K_ENTER1, '_', K_BACKSPACE, '|'}, {K_SUM, K_INFO, ' ', K_BETA}},
     {{K_ANGLE, K_INFINITE, K_THETA, K_ENVIRON}, {'=', '+', K_Y_EQ, '-'}, {K_ESCAPE, '*', K_TRIANGLE, '/'}}},
    // Page 2: lower-case letters.
    {{{'b', 'a', 'd', 'c'}, {'f', 'e', 'h', 'g'}, {'j', 'i', 'l', 'k'}},
     {{'n', 'm', 'p', 'o'}, {K_ENTER1, '_', K_BACKSPACE, '|'}, {'r', 'q', 't', 's'}},
     {{'v', 'u', 'x', 'w'}, {'z', 'y', ',', '"'}, {':', ';', ' ', '\\'}}},
    // Page 3: capitals.
    {{{'B', 'A', 'D', 'C'}, {'F', 'E', 'H', 'G'}, {'J', 'I', 'L', 'K'}},
     {{'N', 'M', 'P', 'O'}, {K_ENTER1, '_', K_BACKSPACE, '|'}, {'R', 'Q', 'T', 'S'}},
     {{'V', 'U', 'X', 'W'}, {'Z', 'Y', ',', '"'}, {':', ';', ' ', '\\'}}},
    // Page 4: the calculator's system keys.
    {{{K_ANS, K_2ND, K_CAPS, K_APPS}, {K_CATALOG, K_CHAR, K_CUSTOM, K_CLEAR}, {K_DIAMOND, K_DEL, K_ESCAPE, K_ENTRY}},
     {{K_HAND, K_GRAPH, K_HOME, K_INS}, {K_MATH, K_KEY, K_MODE, K_MEM}, {K_MOVE_CURSOR, K_OFF, K_QUIT, K_ON}},
     {{K_SHIFT, K_RCL, K_TABLE, K_STORE}, {K_TBL_SET, K_UNITS, K_VAR_LINK, '.'}, {K_WINDOW, '(', K_ENTER2, ')'}}},
    // Page 5 repeats page 0.
    PAGE_NUMBERS,
};
#undef PAGE_NUMBERS

// Indexed by page, not by the digit in the stem: page 1 loads keys4. A stem longer than five
// characters would exceed the name length osk.cpp reserves in its path buffer.
const char* const osk_page_picture[OSK_PAGES] = {"keys1", "keys4", "keys3", "keys2", "keys5", "keys1"};

const char* osk_label(int code) {
    // Space needs its own answer because the ASCII table starts at 33 and leaves its row empty.
    if (code == ' ') return "space";
    if (code > ' ' && code < 127) return ascii_labels.text[code];
    for (const Label& l : named_labels)
        if (l.code == code) return l.text;
    // Reached by codes such as 0, 127 or 200, so callers must test for null.
    return nullptr;
}
