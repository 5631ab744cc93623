// The calculator's key matrix: one pressed flag per matrix position, as the
// keyboard register (0x1B) and the ON key read it. It belongs to the
// machine; the input devices write it through the key table (input/keys.h).
#pragma once
#include <cstdint>

constexpr int KEY_MATRIX_SIZE = 120;
constexpr int ON_KEY_POSITION = 78;

extern uint8_t key_matrix[KEY_MATRIX_SIZE];
// The keyboard register's rows: matrix positions, first entry is bit 7.
extern const int keyboard_rows[10][8];

// 1 when the key at matrix position `position` is down; 0 outside the matrix.
int key_state(int position);
// Every key up.
void key_matrix_reset();
