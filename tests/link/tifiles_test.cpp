// Files written by the desktop link software's own file library: what the
// transfer sends is exactly what that library put after the file header.
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "link_fixture.h"
#include "support/tifiles_maker.h"

namespace {

using TifilesTest = LinkTest;

bool make_file(const std::vector<std::string>& args) { return make_tifiles_file(args); }

std::string read_text(const std::string& path) {
    std::ifstream f(path);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Plays the calculator to the end of the transfer; returns the data of
// every data packet in order, and the first header's data.
Bytes receive_all(Bytes* first_header) {
    Bytes data;
    bool backup_first = true;
    for (int guard = 0; transfer_active && guard < 1000; guard++) {
        Bytes got = calc_reads();
        size_t at = 0;
        bool header = false;
        while (at + 4 <= got.size()) {
            size_t len = got[at + 2] | got[at + 3] << 8;
            uint8_t cmd = got[at + 1];
            bool with_data = cmd == CMD_VAR_HEADER || cmd == CMD_DATA;
            if (cmd == CMD_DATA) data.insert(data.end(), got.begin() + static_cast<long>(at + 4),
                                             got.begin() + static_cast<long>(at + 4 + len));
            if (cmd == CMD_VAR_HEADER) {
                if (first_header->empty())
                    first_header->assign(got.begin() + static_cast<long>(at + 4), got.begin() + static_cast<long>(at + 4 + len));
                header = true;
            }
            at += 4 + (with_data ? len + 2 : 0);
        }
        if (!transfer_active) break;
        calc_writes(CALC_ACK);
        // A backup's first header is only acknowledged.
        bool first_of_backup = header && transfer.mode == MODE_BACKUP && backup_first;
        if (header && transfer.mode == MODE_BACKUP) backup_first = false;
        if (header && !first_of_backup) calc_writes(CALC_CTS);
    }
    return data;
}

TEST_F(TifilesTest, SendsExactlyWhatTheLibraryWrote) {
#ifndef TIFILES_MAKER
    GTEST_SKIP() << "libtifiles (tifiles2) not found at configure time: no genuine calculator files to send";
#endif
    struct Case {
        std::vector<std::string> args;  // after the output path
        const char* file;
        const char* name;  // nullptr for a backup
        uint8_t type;
        bool readable;  // by the library
    } cases[] = {
        {{"abc", "0x12", "10"}, "abc.92p", "abc", 0x12, true},
        {{"longname", "0x0C", "3000"}, "longname.92s", "longname", 0x0C, true},
        {{"z", "0x0B", "0"}, "z.92t", "z", 0x0B, false},
        {{"2500"}, "all.92b", nullptr, TYPE_BACKUP, true},
        {{"70000"}, "big.92b", nullptr, TYPE_BACKUP, true},
    };
    for (const Case& c : cases) {
        link_reset();
        std::string path = dir + "/" + c.file;
        std::vector<std::string> args = {c.name ? "var" : "backup", path};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ASSERT_TRUE(make_file(args)) << c.file;
        // What the library itself reads from the file: name, type, size and
        // data, not the bytes at the places the transfer reads them from.
        // The library does not read back its own file of a variable without
        // data; that one is taken as it was asked for.
        const std::string info_path = path + ".info", data_path = path + ".data";
        std::string lib_name = c.name ? c.name : "-";
        unsigned lib_type = c.type, lib_size = 0;
        if (c.readable) {
            ASSERT_TRUE(make_file({"read", path, info_path, data_path})) << c.file;
            std::istringstream info(std::string(read_text(info_path)));
            ASSERT_TRUE(info >> lib_name >> lib_type >> lib_size) << c.file;
        }
        EXPECT_EQ(lib_name, c.name ? c.name : "-") << c.file;
        EXPECT_EQ(lib_type, c.type) << c.file;
        const Bytes lib_data = c.readable ? read_bytes(data_path) : Bytes{};
        ASSERT_EQ(lib_data.size(), lib_size) << c.file;
        // A variable's data travel behind four zero bytes, as its file holds
        // them (the library leaves those out); a backup's go as they are.
        Bytes expect(c.name ? 4 : 0, 0);
        expect.insert(expect.end(), lib_data.begin(), lib_data.end());

        ASSERT_EQ(load_program(path.c_str()), 0) << c.file;
        Bytes header;
        EXPECT_EQ(receive_all(&header), expect) << c.file;
        EXPECT_EQ(transfer_active, 0) << c.file;
        ASSERT_GE(header.size(), 5u) << c.file;
        uint32_t size = header[0] | header[1] << 8 | header[2] << 16 | static_cast<uint32_t>(header[3]) << 24;
        EXPECT_EQ(size, expect.size()) << c.file;
        EXPECT_EQ(header[4], lib_type) << c.file;
        if (c.name) {
            EXPECT_EQ(std::string(header.begin() + 6, header.end()), lib_name) << c.file;
        } else {
            EXPECT_EQ(header.size(), 5u) << c.file;
        }
    }
}

// The sample files the build puts in the run folder's 92/ are files the
// library reads as one variable each, of the name and type they are sent
// with, or as a backup, and the transfer sends the data it reads there (a
// variable's behind four zero bytes the library leaves out).
TEST_F(TifilesTest, TheRunFoldersSamplesAreVariablesTheLibraryReads) {
#ifndef TIFILES_MAKER
    GTEST_SKIP() << "libtifiles (tifiles2) not found at configure time: nothing to read the samples with";
#endif
    const struct Case {
        const char* file;
        const char* name;
        uint8_t type;
    } cases[] = {{"note.92t", "note", 0x0B}, {"hello.92p", "hello", 0x12}, {"backup.92b", "-", 0x1D}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        link_reset();
        const std::string path = std::string(GRAPHITE_RUN_DIR) + "/92/" + c.file;
        const std::string info_path = dir + "/" + c.file + ".info", data_path = dir + "/" + c.file + ".data";
        ASSERT_TRUE(make_file({"read", path, info_path, data_path}));
        std::istringstream info(read_text(info_path));
        std::string lib_name;
        unsigned lib_type = 0, lib_size = 0;
        ASSERT_TRUE(info >> lib_name >> lib_type >> lib_size);
        EXPECT_EQ(lib_name, c.name);
        EXPECT_EQ(lib_type, c.type);
        const Bytes lib_data = read_bytes(data_path);
        ASSERT_EQ(lib_data.size(), lib_size);
        ASSERT_GT(lib_size, 20u);
        const bool backup = c.type == TYPE_BACKUP;
        Bytes expect(backup ? 0 : 4, 0);
        expect.insert(expect.end(), lib_data.begin(), lib_data.end());
        ASSERT_EQ(load_program(path.c_str()), 0);
        Bytes header;
        EXPECT_EQ(receive_all(&header), expect);
        ASSERT_GE(header.size(), 5u);
        EXPECT_EQ(header[4], c.type);
        if (!backup) {
            EXPECT_EQ(std::string(header.begin() + 6, header.end()), c.name);
        }
    }
}

}  // namespace
