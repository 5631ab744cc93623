// Calculator files made by the desktop link software's own library, through
// the tifiles-maker helper program (tests/link/helpers/tifiles_maker.c). A
// test program that is given the helper's path as TIFILES_MAKER can make
// them; elsewhere make_tifiles_file says it cannot.
#pragma once
#include <cstdlib>
#include <string>
#include <vector>

// Runs the helper with `args`; false when it failed or is not built.
inline bool make_tifiles_file(const std::vector<std::string>& args) {
#ifdef TIFILES_MAKER
    std::string cmd = TIFILES_MAKER;
    for (const std::string& a : args) cmd += " '" + a + "'";
    return std::system(cmd.c_str()) == 0;
#else
    (void)args;
    return false;
#endif
}
