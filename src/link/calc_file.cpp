/*
 * Builds calculator files in memory as byte vectors. Both public functions prepare the data part
 * and pass it to one shared builder, which writes the head, appends the data and closes with the
 * checksum. They differ in the folder, the type and where the sum starts.
 */
#include "link/calc_file.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t HEAD_BYTES = 82;
constexpr size_t FIELD = 8;        // the folder's and the entry's names
constexpr size_t COMMENT = 40;

void put_text(std::vector<uint8_t>& f, size_t at, const std::string& text, size_t room) {
    // Longer text is cut at the field's width, without a terminator; shorter text keeps the zeros
    // already there.
    std::memcpy(&f[at], text.data(), std::min(text.size(), room));
}

// The head and the data, then the sum of the data from `summed_from` on.
std::vector<uint8_t> calc_file(const std::string& folder, const std::string& entry, uint8_t type,
                               const std::string& comment, const std::vector<uint8_t>& data, size_t summed_from) {
    std::vector<uint8_t> f(HEAD_BYTES, 0);
    std::memcpy(&f[0], "**TI92**", 8);
    f[8] = 0x01;
    put_text(f, 10, folder, FIELD);
    put_text(f, 18, comment, COMMENT);
    f[58] = 1;           // one entry
    f[60] = HEAD_BYTES;  // where its data start
    put_text(f, 64, entry, FIELD);
    f[72] = type;
    const uint32_t size = static_cast<uint32_t>(HEAD_BYTES + data.size() + 2);
    // Low byte first: 10 data bytes give 82 + 10 + 2 = 94, stored as 5E 00 00 00.
    for (int i = 0; i < 4; i++) f[76 + i] = static_cast<uint8_t>(size >> (8 * i));
    f[80] = 0xA5;
    f[81] = 0x5A;
    f.insert(f.end(), data.begin(), data.end());
    uint16_t sum = 0;
    for (size_t i = summed_from; i < data.size(); i++) sum = static_cast<uint16_t>(sum + data[i]);
    f.push_back(static_cast<uint8_t>(sum));
    f.push_back(static_cast<uint8_t>(sum >> 8));
    return f;
}

}  // namespace

std::vector<uint8_t> calc_variable_file(const std::string& name, uint8_t type, const std::string& comment,
                                        const std::vector<uint8_t>& contents) {
    // The length word holds 16 bits, so contents must stay below 65,536 bytes; 300 is stored as 01
    // 2C.
    std::vector<uint8_t> data = {0, 0, 0, 0, static_cast<uint8_t>(contents.size() >> 8),
                                 static_cast<uint8_t>(contents.size())};
    data.insert(data.end(), contents.begin(), contents.end());
    // The sum includes the length word: contents 01 02 give 0 + 2 + 1 + 2 = 5.
    return calc_file("main", name, type, comment, data, 4);
}

std::vector<uint8_t> calc_backup_file(const std::string& version, const std::string& comment,
                                      const std::vector<uint8_t>& data) {
    return calc_file("", version, CALC_FILE_TYPE_BACKUP, comment, data, 0);
}
