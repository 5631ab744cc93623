// Helpers for the link tests: calculator files written byte by byte, and
// the calculator's side played from the test through the link registers.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "hw/io.h"
#include "hw/machine.h"
#include "hw/memory.h"
#include "link/link.h"
#include "link/transfer.h"
#include "support/test_support.h"

using Bytes = std::vector<uint8_t>;

// A calculator file: 82 header bytes (name at 64, type at 72), the data,
// and two trailing checksum bytes that are never sent.
inline Bytes calc_file(const std::string& name, uint8_t type, const Bytes& data) {
    Bytes f(82, 0);
    for (size_t i = 0; i < name.size() && i < 8; i++) f[64 + i] = static_cast<uint8_t>(name[i]);
    f[72] = type;
    f.insert(f.end(), data.begin(), data.end());
    f.push_back(0xEE);
    f.push_back(0xEE);
    return f;
}

inline Bytes counting(size_t n, uint8_t first = 0) {
    Bytes b(n);
    for (size_t i = 0; i < n; i++) b[i] = static_cast<uint8_t>(first + i * 7);
    return b;
}

inline void write_bytes(const std::string& path, const Bytes& b) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

constexpr uint32_t REG_LINK_STATUS = 0x0D;
constexpr uint32_t REG_LINK_DATA = 0x0F;

// Everything the calculator can read through register 0x0F right now.
inline Bytes calc_reads() {
    Bytes out;
    while (io_read8(REG_LINK_STATUS) == 0x60) out.push_back(io_read8(REG_LINK_DATA));
    return out;
}

inline void calc_writes(const Bytes& b) {
    for (uint8_t x : b) io_write8(REG_LINK_DATA, x);
}

// The 16-bit sum the packets carry, low byte first.
inline Bytes checksum(const Bytes& data) {
    uint16_t s = 0;
    for (uint8_t x : data) s = static_cast<uint16_t>(s + x);
    return {static_cast<uint8_t>(s), static_cast<uint8_t>(s >> 8)};
}

// A packet: machine id, command, the data's length, the data and its sum.
inline Bytes packet(uint8_t id, uint8_t cmd, const Bytes& data) {
    Bytes p = {id, cmd, static_cast<uint8_t>(data.size()), static_cast<uint8_t>(data.size() >> 8)};
    p.insert(p.end(), data.begin(), data.end());
    Bytes s = checksum(data);
    p.insert(p.end(), s.begin(), s.end());
    return p;
}

inline Bytes data_packet(const Bytes& data) { return packet(0x09, 0x15, data); }

// A variable header's data: size, type, name.
inline Bytes variable_header(const std::string& name, uint8_t type, size_t size) {
    Bytes d = {static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8), 0, 0, type, static_cast<uint8_t>(name.size())};
    d.insert(d.end(), name.begin(), name.end());
    return d;
}

inline Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

const Bytes ACK = {0x09, 0x56, 0x00, 0x00};
const Bytes END = {0x09, 0x92, 0x00, 0x00};
const Bytes CALC_ACK = {0x89, 0x56, 0x00, 0x00};
const Bytes CALC_CTS = {0x89, 0x09, 0x00, 0x00};
const Bytes CALC_RESEND = {0x89, 0x56, 0x00, 0x01};

class LinkTest : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override {
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        dir = make_temp_dir(std::string("link_") + info->test_suite_name() + "_" + info->name());
        ASSERT_EQ(mem_init(256, 1u << 20), 1);  // the register file
        machine_reset();
        link_open((dir + "/nodir/ti").c_str());
    }
    std::string file(const std::string& name, const Bytes& b) {
        std::string p = dir + "/" + name;
        write_bytes(p, b);
        return p;
    }
};
