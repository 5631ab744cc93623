// The system ROM's backup on the calculator's own clock: its variables
// filled with about BYTES bytes (text variables of 4,000 bytes, sent in as
// "Load Program" sends files), then a computer on a pseudo-terminal at the
// link device asks for the backup. Counted in hardware ticks, 1,024 to the
// emulated second: from the request to the first block's header (the
// backup made and checked), the whole sending with the computer answering
// at once, and from the end of the backup sent back (as "Load Program"
// sends a .92b) to the variables screen saying RESTORED (checked through
// and put in place).
//
//   backup-bench SYSTEM.ROM [BYTES]      (BYTES: 20000 by default)
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "layout.h"
#include "link/calc_file.h"
#include "link/link.h"
#include "link/transfer.h"
#include "sysrom_machine.h"
#include "ui/settings.h"

namespace {

using Bytes = std::vector<uint8_t>;
int master = -1;

Bytes packet(uint8_t cmd, const Bytes& data) {
    Bytes p = {0x09, cmd, static_cast<uint8_t>(data.size()), static_cast<uint8_t>(data.size() >> 8)};
    uint16_t sum = 0;
    for (uint8_t b : data) sum = static_cast<uint16_t>(sum + b);
    p.insert(p.end(), data.begin(), data.end());
    p.push_back(static_cast<uint8_t>(sum));
    p.push_back(static_cast<uint8_t>(sum >> 8));
    return p;
}

void put(const Bytes& b) {
    if (write(master, b.data(), b.size()) != static_cast<ssize_t>(b.size())) std::perror("backup-bench: write");
    usleep(2000);  // the terminal passes the bytes on a moment later
}

// The calculator's next n bytes, a tick at a time; the ticks it took.
uint64_t take(size_t n, Bytes* got) {
    uint64_t ticks = 0;
    got->clear();
    while (got->size() < n && ticks < 20 * 1024) {
        machine_run(1);
        ticks++;
        uint8_t b[2048];
        ssize_t r = read(master, b, std::min(sizeof b, n - got->size()));
        if (r <= 0 && ticks % 16 == 0) {
            pollfd p = {master, POLLIN, 0};
            poll(&p, 1, 2);
            r = read(master, b, std::min(sizeof b, n - got->size()));
        }
        if (r > 0) got->insert(got->end(), b, b + r);
    }
    return ticks;
}

std::string status_line() { return rom_screen().lines[STATUS_ROW]; }

void send_file(const std::string& path, const Bytes& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    load_program(path.c_str());
    for (int i = 0; i < 4096 && transfer_active; i++) machine_run(1);
}

void press(const char* name) {
    const int k = key_index(name);
    if (k < 0) return;
    set_key(k, 1);
    machine_run(32);
    set_key(k, 0);
    machine_run(32);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: backup-bench SYSTEM.ROM [BYTES]\n");
        return 2;
    }
    const long bytes = argc == 3 ? std::atol(argv[2]) : 20000;
    char dir[] = "/tmp/backup-bench-XXXXXX";
    if (!mkdtemp(dir)) return 1;
    settings_defaults();
    if (!boot_system_rom(argv[1])) return 1;
    press("VAR_LINK");

    const std::string d = dir;
    for (long i = 0; i * 4000 < bytes; i++) {
        Bytes text(std::min(4000L, bytes - i * 4000), static_cast<uint8_t>('a' + i));
        send_file(d + "/v.92t", calc_variable_file("v" + std::to_string(i), 0x0B, "", text));
        machine_run(256);
    }
    std::printf("variables: %s\n", status_line().c_str());

    master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master < 0 || grantpt(master) || unlockpt(master)) return 1;
    const std::string slave = ptsname(master);
    const int keep = open(slave.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    termios t{};
    tcgetattr(keep, &t);
    cfmakeraw(&t);
    tcsetattr(keep, TCSANOW, &t);
    link_open(slave.c_str());
    machine_run(64);

    const std::string name = "main\\backup";
    Bytes request = {0, 0, 0, 0, 0x1D, static_cast<uint8_t>(name.size())};
    request.insert(request.end(), name.begin(), name.end());
    put(packet(0xA2, request));
    Bytes got, head;
    const uint64_t made = take(4 + 18, &got);
    uint64_t sending = made;
    Bytes backup;
    if (got.size() == 22) head.assign(got.begin() + 4, got.end());
    // Each block: its header (18 bytes, the size at 4), answered with
    // acknowledge and clear-to-send; acknowledge and the data packet (four
    // zero bytes, the block); then the next header or the end.
    while (head.size() == 18) {
        const size_t size = head[4] | head[5] << 8;
        put({0x09, 0x56, 0, 0, 0x09, 0x09, 0, 0});
        sending += take(4 + 4 + 4 + size + 2, &got);
        if (got.size() < 12 + size) break;
        backup.insert(backup.end(), got.begin() + 12, got.begin() + 12 + static_cast<long>(size));
        put({0x09, 0x56, 0, 0});
        sending += take(4, &head);
        if (head == Bytes{0x89, 0x92, 0, 0}) {
            put({0x09, 0x56, 0, 0});
            break;
        }
        sending += take(14, &got);
        head.insert(head.end(), got.begin(), got.end());
    }
    std::printf("backup of %zu bytes: made in %llu ticks (%.3f emulated s), sent in %llu ticks\n", backup.size(),
                static_cast<unsigned long long>(made), made / 1024.0, static_cast<unsigned long long>(sending));

    machine_run(256);
    const std::string path = d + "/b.92b";
    FILE* f = std::fopen(path.c_str(), "wb");
    const Bytes file = calc_backup_file("backup", "", backup);
    if (f) {
        std::fwrite(file.data(), 1, file.size(), f);
        std::fclose(f);
    }
    load_program(path.c_str());
    while (transfer_active) machine_run(1);
    uint64_t restored = 0;
    while (status_line().find("RESTORED") == std::string::npos && restored < 20 * 1024) {
        machine_run(1);
        restored++;
    }
    machine_run(64);  // the rest of the screen drawn
    std::printf("restored in %llu ticks (%.3f emulated s): %s\n", static_cast<unsigned long long>(restored),
                restored / 1024.0, status_line().c_str());
    std::remove((d + "/v.92t").c_str());
    std::remove(path.c_str());
    rmdir(dir);
    return 0;
}
