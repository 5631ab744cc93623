// Helpers shared by the tests of every subsystem.
#pragma once
#include <string>

// A fresh, empty directory under the build tree for one test.
std::string make_temp_dir(const std::string& name);
