// Helpers shared by the tests of every subsystem.
#pragma once
#include <string>

// A fresh, empty directory under the build tree for one test.
std::string make_temp_dir(const std::string& name);
// A fresh directory named after the running test, made the working
// directory; its path.
std::string enter_test_dir();
// A whole file as bytes ("" when it cannot be read), and a file replaced by
// the given bytes.
std::string read_file_text(const std::string& path);
void write_file_text(const std::string& path, const std::string& text);
