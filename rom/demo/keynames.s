| Names of the calculator's keys by keyboard row and column: entry
| row * 8 + column, ten bytes each, NUL-padded. Column c of a row is the
| key reported in bit 7 - c of the keyboard register when that row is
| selected. Letters are shown as capitals, the font having no others.

        .section .rodata
        .globl  key_names
        .equ    NAME_BYTES, 10

        .macro  key text
.Lkey\@:
        .ascii  "\text"
        .fill   NAME_BYTES - (. - .Lkey\@), 1, 0
        .endm

key_names:
| row 0
        key "DOWN"
        key "RIGHT"
        key "UP"
        key "LEFT"
        key "HAND"
        key "SHIFT"
        key "DIAMOND"
        key "2ND"
| row 1
        key "3"
        key "2"
        key "1"
        key "F8"
        key "W"
        key "S"
        key "Z"
        key ""
| row 2
        key "6"
        key "5"
        key "4"
        key "F3"
        key "E"
        key "D"
        key "X"
        key ""
| row 3
        key "9"
        key "8"
        key "7"
        key "F7"
        key "R"
        key "F"
        key "C"
        key "STORE"
| row 4
        key ","
        key ")"
        key "("
        key "F2"
        key "T"
        key "G"
        key "V"
        key "SPACE"
| row 5
        key "TAN"
        key "COS"
        key "SIN"
        key "F6"
        key "Y"
        key "H"
        key "B"
        key "/"
| row 6
        key "P"
        key "ENTER2"
        key "LN"
        key "F1"
        key "U"
        key "J"
        key "N"
        key "POWER"
| row 7
        key "*"
        key "APPS"
        key "CLEAR"
        key "F5"
        key "I"
        key "K"
        key "M"
        key "="
| row 8
        key ""
        key "ESCAPE"
        key "MODE"
        key "+"
        key "O"
        key "L"
        key "THETA"
        key "BACKSPACE"
| row 9
        key "(-)"
        key "."
        key "0"
        key "F4"
        key "Q"
        key "A"
        key "ENTER1"
        key "-"
