/*
 * Checks the calculator's key table, the lookup from character code to key id, and the functions
 * that press, release and read keys in the matrix. A key id indexes ti_keys, whose entry gives a
 * matrix position, an optional modifier position and a code. Pressing a key sets both positions in
 * the global key_matrix, so tests that use the matrix first put it in a known state.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "input/keys.h"

namespace {

// Positions come out in ascending order whatever the order of the presses, so expected lists must
// be sorted.
std::vector<int> pressed() {
    std::vector<int> v;
    for (int p = 0; p < KEY_MATRIX_SIZE; ++p)
        if (key_matrix[p]) v.push_back(p);
    return v;
}

// Table integrity: every key sits on a real keyboard cell (or is ON), its
// modifier is one of the three modifier keys, and the codes follow the rule
// (ASCII for one-character names with the brackets crossed, 32 for SPACE,
// from 128 up in id order for the rest).
TEST(KeyTable, PositionsModifiersAndCodes) {
    std::set<int> cells;
    for (const auto& row : keyboard_rows)
        for (int p : row) cells.insert(p);
    int next_code = 128;
    std::set<int> codes;
    for (int k = 0; k < TI_KEY_COUNT; ++k) {
        const TiKeyInfo& t = ti_keys[k];
        SCOPED_TRACE(k);
        // Position 62 appears in the rows, so it is in cells, but no key may use it. ON at 78 is
        // in no row and needs its own test.
        EXPECT_TRUE(t.position == 78 || (cells.count(t.position) && t.position != 62));
        EXPECT_TRUE(t.modifier == -1 || t.modifier == 5 || t.modifier == 6 || t.modifier == 7);
        EXPECT_TRUE(codes.insert(t.code).second) << "duplicate code " << t.code;
        if (std::strlen(t.name) == 1) {
            int c = static_cast<unsigned char>(t.name[0]);
            const int crossed[][2] = {{'[', '{'}, {']', '}'}, {'{', '['}, {'}', ']'}};
            for (const auto& x : crossed)
                if (c == x[0]) {
                    // Leaving after one swap matters: '[' becomes '{', which the third pair would
                    // turn back into '['.
                    c = x[1];
                    break;
                }
            EXPECT_EQ(t.code, c) << t.name;
        } else if (std::strcmp(t.name, "SPACE") == 0) {
            EXPECT_EQ(t.code, 32);
        } else {
            // The counter advances only for these names, so 72 of them take it from 128 to 200.
            EXPECT_EQ(t.code, next_code++) << t.name;
        }
    }
    EXPECT_EQ(next_code, 200);
}

TEST(KeyTable, RowsCoverEveryCellOnce) {
    std::vector<int> seen(KEY_MATRIX_SIZE, 0);
    for (const auto& row : keyboard_rows)
        for (int p : row) seen[p]++;
    for (int p = 0; p < 78; ++p) EXPECT_EQ(seen[p], p == 62 ? 3 : 1) << p;
    for (int p = 78; p < KEY_MATRIX_SIZE; ++p) EXPECT_EQ(seen[p], 0) << p;
}

TEST(KeyTable, NamedEntries) {
    const struct {
        int id;
        const char* name;
        int position, modifier, code;
    } cases[] = {
        {0, "A", 75, 5, 'A'},         {25, "Z", 14, 5, 'Z'},       {26, "a", 75, -1, 'a'},
        {51, "z", 14, -1, 'z'},       {52, "0", 72, -1, '0'},      {61, "9", 22, -1, '9'},
        {62, "(-)", 70, -1, 128},     {84, "[", 32, 7, 123},       {87, "}", 45, 7, 93},
        {110, "|", 59, 7, 124},       {111, "\"", 67, 7, 34},      {118, "\\", 61, 7, 92},
        {120, "HOME", 74, 6, 164},    {131, "ON", 78, -1, 175},    {133, "2ND", 7, -1, 177},
        {140, "ENTER1", 76, -1, 183}, {156, "HAND", 4, -1, 199},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_STREQ(ti_keys[c.id].name, c.name);
        EXPECT_EQ(ti_keys[c.id].position, c.position);
        EXPECT_EQ(ti_keys[c.id].modifier, c.modifier);
        EXPECT_EQ(ti_keys[c.id].code, c.code);
    }
}

TEST(KeyTable, KeyForCode) {
    // Codes 123 and '[' show the crossed brackets, giving keys 84 and 86. 127 and 200 lie just
    // outside the run 128 to 199 and give -1, as do 0 and -1.
    const int cases[][2] = {{'A', 0},  {'a', 26}, {'0', 52}, {123, 84}, {'[', 86}, {93, 87},
                            {32, 83},  {128, 62}, {199, 156}, {'=', 138}, {200, -1}, {0, -1},
                            {-1, -1}, {127, -1}};
    for (const auto& c : cases) EXPECT_EQ(key_for_code(c[0]), c[1]) << c[0];
}

struct SetKeyStep {
    int key;
    int pressed;
};
struct SetKeyCase {
    const char* name;
    std::vector<SetKeyStep> steps;
    std::vector<int> expect;
};
// GoogleTest finds this by its name and prints the case name instead of raw bytes.
void PrintTo(const SetKeyCase& c, std::ostream* os) { *os << c.name; }

class SetKey : public ::testing::TestWithParam<SetKeyCase> {};

TEST_P(SetKey, MatrixAfterSteps) {
    clear_keys();
    for (const SetKeyStep& s : GetParam().steps) set_key(s.key, s.pressed);
    EXPECT_EQ(pressed(), GetParam().expect);
}

// The matrix holds a flag per position, not a count of presses. Releasing key 0 therefore clears 5
// even though key 130 had pressed it too, and releasing key 68 clears the cell it shares with key
// 73 but leaves that key's modifier at 7.
const SetKeyCase set_key_cases[] = {
    {"LowerCaseAlone", {{26, 1}}, {75}},
    {"UpperCaseWithShift", {{0, 1}}, {5, 75}},
    {"UpperCaseReleaseClearsBoth", {{0, 1}, {0, 0}}, {}},
    {"ReleaseClearsShiftHeldElsewhere", {{130, 1}, {0, 1}, {0, 0}}, {}},
    {"SecondWithDiamond", {{120, 1}}, {6, 74}},
    {"AnyNonZeroPresses", {{133, 7}}, {7}},
    {"On", {{131, 1}}, {78}},
    {"SharedPositionReleasedByEither", {{73, 1}, {68, 0}}, {7}},  // EXP = 2ND+LN
    {"NegativeIgnored", {{-1, 1}, {-3, 1}}, {}},
    {"AboveLastIgnored", {{157, 1}, {100000, 1}}, {}},
};
// These names become part of the test names, so they must be unique and free of spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(Keys, SetKey, ::testing::ValuesIn(set_key_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KeyMatrix, ClearKeysClearsEverythingAndLayers) {
    for (int p = 0; p < KEY_MATRIX_SIZE; ++p) key_matrix[p] = 1;
    l_layer_active = 1;
    r_layer_active = 1;
    clear_keys();
    EXPECT_EQ(pressed(), std::vector<int>{});
    EXPECT_EQ(l_layer_active, 0);
    EXPECT_EQ(r_layer_active, 0);
}

TEST(KeyMatrix, KeyStateOutOfRangeReadsZero) {
    clear_keys();
    // set_key takes a key id while key_state takes a matrix position: id 131 is read back at 78.
    set_key(131, 1);
    EXPECT_EQ(key_state(78), 1);
    EXPECT_EQ(key_state(77), 0);
    EXPECT_EQ(key_state(-1), 0);
    EXPECT_EQ(key_state(KEY_MATRIX_SIZE), 0);
}

}  // namespace
