/* The keyboard as the system reads it. keymap_rows gives the key-matrix
   position of each bit of the ten rows the keyboard register reads (the
   first entry is bit 7; 62 is no key). keymap gives for each position the
   code the key gives alone, with SHIFT, with DIAMOND and with 2ND.
   The codes are those of the emulator's key table (the character code of
   each key name), so that a key pressed by name arrives here as that name;
   0 is no key. Three additions, where the key table has no key: DIAMOND
   with ENTER2 gives ENVIRON, the code of DIAMOND with ENTER1, so that both
   ENTER keys give the approximate ENTER; 2ND with w gives '!' and 2ND with
   e gives KEYMAP_CONSTANT_E, a code of the system's own past the table's.
   Position 78, ON, is read from its own register. */
#ifndef SYSTEM_KEYMAP_H
#define SYSTEM_KEYMAP_H

enum { KEYMAP_POSITIONS = 78, KEYMAP_NO_KEY = 62, KEYMAP_PLAIN = 0, KEYMAP_SHIFT = 1, KEYMAP_DIAMOND = 2,
       KEYMAP_2ND = 3, KEYMAP_CONSTANT_E = 200 };

static const unsigned char keymap_rows[10][8] = {
    {0, 1, 2, 3, 4, 5, 6, 7},         {8, 9, 10, 11, 12, 13, 14, 62},
    {15, 16, 17, 18, 19, 20, 21, 62}, {22, 23, 24, 25, 26, 27, 28, 29},
    {30, 31, 32, 33, 34, 35, 36, 37}, {38, 39, 40, 41, 42, 43, 44, 45},
    {46, 47, 48, 49, 50, 51, 52, 53}, {54, 55, 56, 57, 58, 59, 60, 61},
    {62, 63, 64, 65, 66, 67, 68, 69}, {70, 71, 72, 73, 74, 75, 76, 77},
};

static const unsigned char keymap[KEYMAP_POSITIONS][4] = {
    {188, 0, 0, 0}, /* 0: DOWN - - - */
    {190, 0, 0, 0}, /* 1: RIGHT - - - */
    {189, 0, 0, 0}, /* 2: UP - - - */
    {187, 0, 0, 0}, /* 3: LEFT - - - */
    {199, 0, 0, 0}, /* 4: HAND - - - */
    {174, 0, 0, 0}, /* 5: SHIFT - - - */
    {176, 0, 0, 0}, /* 6: DIAMOND - - - */
    {177, 0, 0, 0}, /* 7: 2ND - - - */
    {51, 0, 0, 151}, /* 8: 3 - - CUSTOM */
    {50, 0, 0, 150}, /* 9: 2 - - CATALOG */
    {49, 0, 0, 149}, /* 10: 1 - - EE */
    {198, 0, 0, 0}, /* 11: F8 - - - */
    {119, 87, 165, 33}, /* 12: w W Y= (!) */
    {115, 83, 0, 0}, /* 13: s S - - */
    {122, 90, 0, 160}, /* 14: z Z - CAPS */
    {54, 0, 0, 147}, /* 15: 6 - - MEM */
    {53, 0, 0, 146}, /* 16: 5 - - MATH */
    {52, 0, 0, 145}, /* 17: 4 - - SUM */
    {193, 0, 0, 0}, /* 18: F3 - - - */
    {101, 69, 166, 200}, /* 19: e E WINDOW (the constant e) */
    {100, 68, 0, 157}, /* 20: d D - BETA */
    {120, 88, 0, 0}, /* 21: x X - - */
    {57, 0, 0, 143}, /* 22: 9 - - INV_X */
    {56, 0, 0, 142}, /* 23: 8 - - DERIVATE */
    {55, 0, 0, 141}, /* 24: 7 - - INTEGRAL */
    {197, 0, 0, 0}, /* 25: F7 - - - */
    {114, 82, 167, 0}, /* 26: r R GRAPH - */
    {102, 70, 0, 158}, /* 27: f F - ANGLE */
    {99, 67, 0, 0}, /* 28: c C - - */
    {181, 0, 0, 162}, /* 29: STORE - - RCL */
    {44, 0, 0, 91}, /* 30: , - - { */
    {41, 0, 0, 125}, /* 31: ) - - ] */
    {40, 0, 0, 123}, /* 32: ( - - [ */
    {192, 0, 0, 0}, /* 33: F2 - - - */
    {116, 84, 168, 0}, /* 34: t T TBL_SET - */
    {103, 71, 0, 0}, /* 35: g G - - */
    {118, 86, 0, 0}, /* 36: v V - - */
    {32, 0, 0, 0}, /* 37: SPACE - - - */
    {132, 0, 0, 139}, /* 38: TAN - - TAN_INV */
    {131, 0, 0, 138}, /* 39: COS - - COS_INV */
    {130, 0, 0, 137}, /* 40: SIN - - SIN_INV */
    {196, 0, 0, 0}, /* 41: F6 - - - */
    {121, 89, 169, 155}, /* 42: y Y TABLE TRIANGLE */
    {104, 72, 0, 0}, /* 43: h H - - */
    {98, 66, 0, 39}, /* 44: b B - ' */
    {47, 0, 0, 93}, /* 45: / - - } */
    {112, 80, 170, 95}, /* 46: p P UNITS _ */
    {184, 0, 173, 154}, /* 47: ENTER2 - (ENVIRON: the approximate ENTER) ENTRY */
    {129, 0, 0, 134}, /* 48: LN - - EXP */
    {191, 0, 0, 0}, /* 49: F1 - - - */
    {117, 85, 0, 0}, /* 50: u U - - */
    {106, 74, 0, 159}, /* 51: j J - INFINITE */
    {110, 78, 0, 0}, /* 52: n N - - */
    {133, 0, 0, 140}, /* 53: POWER - - PI */
    {42, 0, 0, 144}, /* 54: * - - SQUARE_ROOT */
    {186, 0, 0, 136}, /* 55: APPS - - MOVE_CURSOR */
    {179, 0, 0, 0}, /* 56: CLEAR - - - */
    {195, 0, 0, 0}, /* 57: F5 - - - */
    {105, 73, 0, 156}, /* 58: i I - INFO */
    {107, 75, 171, 124}, /* 59: k K KEY | */
    {109, 77, 0, 59}, /* 60: m M - ; */
    {61, 0, 0, 92}, /* 61: = - - \ */
    {0, 0, 0, 0}, /* 62: - - - - */
    {185, 0, 0, 135}, /* 63: ESCAPE - - QUIT */
    {178, 0, 0, 0}, /* 64: MODE - - - */
    {43, 0, 0, 152}, /* 65: + - - CHAR */
    {111, 79, 0, 0}, /* 66: o O - - */
    {108, 76, 0, 34}, /* 67: l L - \" */
    {180, 0, 0, 58}, /* 68: THETA - - : */
    {182, 0, 172, 163}, /* 69: BACKSPACE - DEL INS */
    {128, 0, 0, 153}, /* 70: (-) - - ANS */
    {46, 0, 0, 62}, /* 71: . - - > */
    {48, 0, 0, 60}, /* 72: 0 - - < */
    {194, 0, 0, 0}, /* 73: F4 - - - */
    {113, 81, 164, 0}, /* 74: q Q HOME - */
    {97, 65, 0, 0}, /* 75: a A - - */
    {183, 0, 173, 0}, /* 76: ENTER1 - ENVIRON - */
    {45, 0, 0, 148}, /* 77: - - - VAR_LINK */
};

#endif
