// Helpers shared by the tests of every subsystem.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>


// A fresh, empty directory under the build tree for one test.
std::string make_temp_dir(const std::string& name);

// Runs `body` in a forked child whose standard output is captured into
// `output`; the child ends with body's result, which is returned (-1 when it
// died). With `unprivileged`, a child of root first becomes the user nobody,
// so that file permissions apply to it as they do to a user.
int run_in_child(const std::function<int()>& body, std::string* output, bool unprivileged = false);

// Makes `folder` unwritable for the child run_in_child(..., true) starts:
// root's child runs as nobody and finds the root-owned folder closed to it;
// any other user's folder loses its write permission. Returns false when
// neither applies.
bool make_unwritable_for_child(const std::string& folder);

// A fresh folder for a test whose child gives up root's rights (the child
// run_in_child(..., true) starts, or a program started as nobody). The build
// tree may lie below a folder that only root may enter (a checkout inside a
// `mktemp -d` folder): such a child could not even reach a folder there, and
// would fail before any permission the test sets up is tried. So this one is
// made under /tmp, searchable by everyone and writable by its owner alone
// (mode 0755), and removed with all it holds when the record goes. Only
// `path` is kept in it: copying the record is not allowed.
struct ChildFolder {
    std::string path;
    explicit ChildFolder(const std::string& name);
    ~ChildFolder();
    ChildFolder(const ChildFolder&) = delete;
    ChildFolder& operator=(const ChildFolder&) = delete;
};

// Gives `path` to the user the unprivileged child runs as, so that it may
// write there; nothing when this process is not root (its child stays the
// same user).
void give_to_child(const std::string& path);

// A file's bytes (empty when it cannot be read), and a gzip file's content
// as zlib's gz reader gives it.
std::vector<uint8_t> read_bytes(const std::string& path);
std::vector<uint8_t> gunzip(const std::string& path);

// A fresh directory named after the running test, made the working
// directory; its path.
std::string enter_test_dir();
// A whole file as bytes ("" when it cannot be read), and a file replaced by
// the given bytes.
std::string read_file_text(const std::string& path);
void write_file_text(const std::string& path, const std::string& text);
