#include "hw/keyboard.h"

#include <cstring>

uint8_t key_matrix[KEY_MATRIX_SIZE];

// The keyboard register's view: ten rows of eight matrix positions, first
// entry of a row is bit 7. Position 62 belongs to no key and always reads 0;
// it fills the three cells the keyboard leaves empty.
const int keyboard_rows[10][8] = {
    {0, 1, 2, 3, 4, 5, 6, 7},         {8, 9, 10, 11, 12, 13, 14, 62},
    {15, 16, 17, 18, 19, 20, 21, 62}, {22, 23, 24, 25, 26, 27, 28, 29},
    {30, 31, 32, 33, 34, 35, 36, 37}, {38, 39, 40, 41, 42, 43, 44, 45},
    {46, 47, 48, 49, 50, 51, 52, 53}, {54, 55, 56, 57, 58, 59, 60, 61},
    {62, 63, 64, 65, 66, 67, 68, 69}, {70, 71, 72, 73, 74, 75, 76, 77},
};

int key_state(int position) {
    if (position < 0 || position >= KEY_MATRIX_SIZE) return 0;
    return key_matrix[position];
}

void key_matrix_reset() { std::memset(key_matrix, 0, sizeof key_matrix); }
