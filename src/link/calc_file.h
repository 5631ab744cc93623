// TI-92 calculator files as the link code reads them and a computer's link
// software writes them: an 82-byte head (the signature, a folder or a ROM
// version, a comment, one entry naming what the file holds, its type and
// the file's size), the data, and the 16-bit sum of the data, low byte
// first.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr uint8_t CALC_FILE_TYPE_BACKUP = 0x1D;

// A single variable of the folder "main": its data are four zero bytes,
// the contents' length as a big-endian word and the contents; the sum
// leaves the four zero bytes out.
std::vector<uint8_t> calc_variable_file(const std::string& name, uint8_t type, const std::string& comment,
                                        const std::vector<uint8_t>& contents);

// A backup: the entry names the version of the system that made it (at
// most 8 characters), the data are the backup's bytes as they are, all in
// the sum.
std::vector<uint8_t> calc_backup_file(const std::string& version, const std::string& comment,
                                      const std::vector<uint8_t>& data);
