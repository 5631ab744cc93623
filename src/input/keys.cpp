// The calculator's keys and the key matrix the keyboard register reads.
#include <cstring>

#include "input/keys.h"

namespace {
// Matrix positions of the three modifier keys a table entry may press along
// with its own key.
constexpr int MOD_SHIFT = 5;
// These are matrix positions, not key ids: set_key writes them straight into key_matrix. They must
// agree with the table's own rows for the modifier keys, such as DIAMOND, which has id 132 but
// position 6.
constexpr int MOD_DIAMOND = 6;
constexpr int MOD_2ND = 7;
}  // namespace

// Nothing to open until the shell installs the main menu: straight back to
// the calculator.
static int no_main_menu() { return 1; }
// input_tick calls this on the first frame without a null check, so it must point at a function at
// all times. That caller ignores the result and clears the keys afterwards, so no key set while
// the menu was open stays down.
int (*open_main_menu)() = no_main_menu;

// Both layer flags go back to 0 together with the matrix in clear_keys.
int l_layer_active;
int r_layer_active;

// Single-character keys carry their ASCII code, except the four brackets
// whose codes are crossed ('[' reports '{' and so on), as the calculator's
// own key codes do; every other key has a code from 128 up in id order.
const TiKeyInfo ti_keys[TI_KEY_COUNT] = {
    {"A", 75, MOD_SHIFT, 65},  // 0
    {"B", 44, MOD_SHIFT, 66},  // 1
    {"C", 28, MOD_SHIFT, 67},  // 2
    {"D", 20, MOD_SHIFT, 68},  // 3
    {"E", 19, MOD_SHIFT, 69},  // 4
    {"F", 27, MOD_SHIFT, 70},  // 5
    {"G", 35, MOD_SHIFT, 71},  // 6
    {"H", 43, MOD_SHIFT, 72},  // 7
    {"I", 58, MOD_SHIFT, 73},  // 8
    {"J", 51, MOD_SHIFT, 74},  // 9
    {"K", 59, MOD_SHIFT, 75},  // 10
    {"L", 67, MOD_SHIFT, 76},  // 11
    {"M", 60, MOD_SHIFT, 77},  // 12
    {"N", 52, MOD_SHIFT, 78},  // 13
    {"O", 66, MOD_SHIFT, 79},  // 14
    {"P", 46, MOD_SHIFT, 80},  // 15
    {"Q", 74, MOD_SHIFT, 81},  // 16
    {"R", 26, MOD_SHIFT, 82},  // 17
    {"S", 13, MOD_SHIFT, 83},  // 18
    {"T", 34, MOD_SHIFT, 84},  // 19
    {"U", 50, MOD_SHIFT, 85},  // 20
    {"V", 36, MOD_SHIFT, 86},  // 21
    {"W", 12, MOD_SHIFT, 87},  // 22
    {"X", 21, MOD_SHIFT, 88},  // 23
    {"Y", 42, MOD_SHIFT, 89},  // 24
    {"Z", 14, MOD_SHIFT, 90},  // 25
    {"a", 75, -1, 97},  // 26
    {"b", 44, -1, 98},  // 27
    {"c", 28, -1, 99},  // 28
    {"d", 20, -1, 100},  // 29
    {"e", 19, -1, 101},  // 30
    {"f", 27, -1, 102},  // 31
    {"g", 35, -1, 103},  // 32
    {"h", 43, -1, 104},  // 33
    {"i", 58, -1, 105},  // 34
    {"j", 51, -1, 106},  // 35
    {"k", 59, -1, 107},  // 36
    {"l", 67, -1, 108},  // 37
    {"m", 60, -1, 109},  // 38
    {"n", 52, -1, 110},  // 39
    {"o", 66, -1, 111},  // 40
    {"p", 46, -1, 112},  // 41
    {"q", 74, -1, 113},  // 42
    {"r", 26, -1, 114},  // 43
    {"s", 13, -1, 115},  // 44
    {"t", 34, -1, 116},  // 45
    {"u", 50, -1, 117},  // 46
    {"v", 36, -1, 118},  // 47
    {"w", 12, -1, 119},  // 48
    {"x", 21, -1, 120},  // 49
    {"y", 42, -1, 121},  // 50
    {"z", 14, -1, 122},  // 51
    {"0", 72, -1, 48},  // 52
    {"1", 10, -1, 49},  // 53
    {"2", 9, -1, 50},  // 54
    {"3", 8, -1, 51},  // 55
    {"4", 17, -1, 52},  // 56
    {"5", 16, -1, 53},  // 57
    {"6", 15, -1, 54},  // 58
    {"7", 24, -1, 55},  // 59
    {"8", 23, -1, 56},  // 60
    {"9", 22, -1, 57},  // 61
    {"(-)", 70, -1, 128},  // 62
    {"+", 65, -1, 43},  // 63
    {"-", 77, -1, 45},  // 64
    {"*", 54, -1, 42},  // 65
    {"/", 45, -1, 47},  // 66
    {".", 71, -1, 46},  // 67
    {"LN", 48, -1, 129},  // 68
    {"SIN", 40, -1, 130},  // 69
    {"COS", 39, -1, 131},  // 70
    {"TAN", 38, -1, 132},  // 71
    {"POWER", 53, -1, 133},  // 72
    {"EXP", 48, MOD_2ND, 134},  // 73
    {"QUIT", 63, MOD_2ND, 135},  // 74
    {"MOVE_CURSOR", 55, MOD_2ND, 136},  // 75
    {"SIN_INV", 40, MOD_2ND, 137},  // 76
    {"COS_INV", 39, MOD_2ND, 138},  // 77
    {"TAN_INV", 38, MOD_2ND, 139},  // 78
    {"PI", 53, MOD_2ND, 140},  // 79
    {"(", 32, -1, 40},  // 80
    {")", 31, -1, 41},  // 81
    {",", 30, -1, 44},  // 82
    {"SPACE", 37, -1, 32},  // 83
    {"[", 32, MOD_2ND, 123},  // 84
    {"]", 31, MOD_2ND, 125},  // 85
    {"{", 30, MOD_2ND, 91},  // 86
    {"}", 45, MOD_2ND, 93},  // 87
    {"INTEGRAL", 24, MOD_2ND, 141},  // 88
    {"DERIVATE", 23, MOD_2ND, 142},  // 89
    {"INV_X", 22, MOD_2ND, 143},  // 90
    {"SQUARE_ROOT", 54, MOD_2ND, 144},  // 91
    {"SUM", 17, MOD_2ND, 145},  // 92
    {"MATH", 16, MOD_2ND, 146},  // 93
    {"MEM", 15, MOD_2ND, 147},  // 94
    {"VAR_LINK", 77, MOD_2ND, 148},  // 95
    {"EE", 10, MOD_2ND, 149},  // 96
    {"CATALOG", 9, MOD_2ND, 150},  // 97
    {"CUSTOM", 8, MOD_2ND, 151},  // 98
    {"CHAR", 65, MOD_2ND, 152},  // 99
    {"<", 72, MOD_2ND, 60},  // 100
    {">", 71, MOD_2ND, 62},  // 101
    {"ANS", 70, MOD_2ND, 153},  // 102
    {"ENTRY", 47, MOD_2ND, 154},  // 103
    {"TRIANGLE", 42, MOD_2ND, 155},  // 104
    {"INFO", 58, MOD_2ND, 156},  // 105
    {"_", 46, MOD_2ND, 95},  // 106
    {"BETA", 20, MOD_2ND, 157},  // 107
    {"ANGLE", 27, MOD_2ND, 158},  // 108
    {"INFINITE", 51, MOD_2ND, 159},  // 109
    {"|", 59, MOD_2ND, 124},  // 110
    {"\"", 67, MOD_2ND, 34},  // 111
    {"CAPS", 14, MOD_2ND, 160},  // 112
    {"'", 44, MOD_2ND, 39},  // 113
    {";", 60, MOD_2ND, 59},  // 114
    {":", 68, MOD_2ND, 58},  // 115
    {"OFF", 78, MOD_2ND, 161},  // 116
    {"RCL", 29, MOD_2ND, 162},  // 117
    {"\\", 61, MOD_2ND, 92},  // 118
    {"INS", 69, MOD_2ND, 163},  // 119
    {"HOME", 74, MOD_DIAMOND, 164},  // 120
    {"Y=", 12, MOD_DIAMOND, 165},  // 121
    {"WINDOW", 19, MOD_DIAMOND, 166},  // 122
    {"GRAPH", 26, MOD_DIAMOND, 167},  // 123
    {"TBL_SET", 34, MOD_DIAMOND, 168},  // 124
    {"TABLE", 42, MOD_DIAMOND, 169},  // 125
    {"UNITS", 46, MOD_DIAMOND, 170},  // 126
    {"KEY", 59, MOD_DIAMOND, 171},  // 127
    {"DEL", 69, MOD_DIAMOND, 172},  // 128
    {"ENVIRON", 76, MOD_DIAMOND, 173},  // 129
    {"SHIFT", 5, -1, 174},  // 130
    {"ON", 78, -1, 175},  // 131
    {"DIAMOND", 6, -1, 176},  // 132
    {"2ND", 7, -1, 177},  // 133
    {"MODE", 64, -1, 178},  // 134
    {"CLEAR", 56, -1, 179},  // 135
    {"THETA", 68, -1, 180},  // 136
    {"STORE", 29, -1, 181},  // 137
    {"=", 61, -1, 61},  // 138
    {"BACKSPACE", 69, -1, 182},  // 139
    {"ENTER1", 76, -1, 183},  // 140
    {"ENTER2", 47, -1, 184},  // 141
    {"ESCAPE", 63, -1, 185},  // 142
    {"APPS", 55, -1, 186},  // 143
    {"LEFT", 3, -1, 187},  // 144
    {"DOWN", 0, -1, 188},  // 145
    {"UP", 2, -1, 189},  // 146
    {"RIGHT", 1, -1, 190},  // 147
    {"F1", 49, -1, 191},  // 148
    {"F2", 33, -1, 192},  // 149
    {"F3", 18, -1, 193},  // 150
    {"F4", 73, -1, 194},  // 151
    {"F5", 57, -1, 195},  // 152
    {"F6", 41, -1, 196},  // 153
    {"F7", 25, -1, 197},  // 154
    {"F8", 11, -1, 198},  // 155
    {"HAND", 4, -1, 199},  // 156
};

// Takes a key id, the index into ti_keys, not a code or a matrix position. Id 0 ("A") sets
// positions 75 and 5, while id 26 ("a") sets 75 alone. The matrix keeps one flag per position and
// no count of presses, so the latest call wins: releasing "A" also clears the SHIFT position,
// whoever set it, and releases "a", which shares position 75.
void set_key(int key, int pressed) {
    // Ids outside the table are ignored, including the -1 from key_for_code, so a failed lookup
    // can be passed on without reading outside ti_keys.
    if (key < 0 || key >= TI_KEY_COUNT) return;
    // Any non-zero argument is stored as 1, so this function only ever writes 0 or 1 to the
    // matrix.
    const uint8_t v = pressed ? 1 : 0;
    key_matrix[ti_keys[key].position] = v;
    // A modifier of -1 means the key is pressed alone, and must not be used as an index. The test
    // is for negative values because 0 is a real matrix position, that of DOWN.
    if (ti_keys[key].modifier >= 0) key_matrix[ti_keys[key].modifier] = v;
}

// Resets the layer flags along with the matrix, so that neither outlives the other. input_tick
// calls it once the start menu has returned.
void clear_keys() {
    key_matrix_reset();
    l_layer_active = 0;
    r_layer_active = 0;
}

// Turns a key code into the id that set_key expects. Codes and ids differ: 97 gives id 26, and 128
// gives id 62. The crossed brackets follow the table, so 123, ASCII '{', finds id 84, named "[".
// No two entries share a code, so the scan order does not affect the result; a duplicate added
// later would be hidden behind the lower id.
int key_for_code(int code) {
    for (int k = 0; k < TI_KEY_COUNT; ++k)
        if (ti_keys[k].code == code) return k;
    // No entry has this code, as with 33, ASCII '!'. Zero could not mark a miss, since it is the
    // id of "A".
    return -1;
}
