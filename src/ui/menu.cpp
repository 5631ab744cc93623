#include "ui/menu.h"

// The main menu is built by a later part; until then it returns to the
// calculator at once.
int main_menu() { return 1; }
