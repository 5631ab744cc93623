// The editor's document for one test: built from lines or loaded from a
// file in the test's own folder, and read back as strings.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "editor/commands.h"
#include "editor/document.h"
#include "support/test_support.h"

// Stands for an absent line in what lines() returns.
inline const std::string ABSENT = "<absent>";

inline void write_file(const std::string& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }
inline std::string read_file(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class DocumentTest : public ::testing::Test {
protected:
    std::string dir;
    std::string path;

    void SetUp() override {
        editor_init();
        dir = make_temp_dir(std::string("editor_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        path = dir + "/comment.txt";
    }

    void load(const std::string& bytes) {
        write_file(path, bytes);
        ASSERT_EQ(document_load(path.c_str()), 0);
    }
    // A document of single-line paragraphs.
    static void set_lines(const std::vector<std::string>& text) {
        document_new("");
        for (size_t i = 0; i < text.size(); i++) set_line(static_cast<int>(i), text[i].data(), static_cast<int>(text[i].size()));
        editor_config.modified = 0;
    }
    static std::vector<std::string> lines() {
        std::vector<std::string> out;
        for (int i = 0; i < document.count; i++) {
            TextLine* t = line_at(i);
            out.push_back(t ? std::string(t->text ? t->text : "", t->len) : ABSENT);
        }
        return out;
    }
    // lines(), each line that goes on in the next one marked with a final '~'.
    static std::vector<std::string> wrapped() {
        std::vector<std::string> out = lines();
        for (size_t i = 0; i < out.size(); i++)
            if (continued(static_cast<int>(i))) out[i] += '~';
        return out;
    }
    static std::string line(int i) {
        TextLine* t = line_at(i);
        return t && t->text ? std::string(t->text, t->len) : std::string();
    }
    static bool continued(int i) {
        TextLine* t = line_at(i);
        return t && (t->flags & LINE_CONTINUED);
    }
    static void put_cursor(int l, int c) {
        document.cursor_line = l;
        document.cursor_column = c;
    }
    static std::vector<std::string> clip() {
        std::vector<std::string> out;
        for (ClipNode* n = clipboard.first; n; n = n->next) out.emplace_back(n->line->text, n->line->len);
        return out;
    }
};
