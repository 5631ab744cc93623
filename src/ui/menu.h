// The main menu.
#pragma once

int main_menu();
