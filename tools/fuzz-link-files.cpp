// libFuzzer target: calculator files given to the loader, then sent to a
// calculator that answers every packet as the protocol expects (and now
// and then asks for a resend), until the transfer ends or a bound is
// reached. Faults show up through the sanitizers; a transfer that has
// started must end within the bound, and only a file that can go whole
// starts one: no more data than the file buffer holds, and for a variable
// file no more than one entry.
//
// Input layout:
//   0       bit 0: the file is a backup (".92b"), else a variable (".92p");
//           bits 1-7: resend request every that many packets (0: never)
//   1..     the file
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "link/link.h"
#include "link/transfer.h"

namespace {

std::string var_path, backup_path;

void write_file(const std::string& path, const uint8_t* p, size_t n) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) __builtin_trap();
    if (n && std::fwrite(p, 1, n, f) != n) __builtin_trap();
    std::fclose(f);
}

void send(std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) link_write(b);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string base = "/tmp/fuzz-link-files-" + std::to_string(getpid());
    var_path = base + ".92p";
    backup_path = base + ".92b";
    link_open("");
    // The resend messages would drown libFuzzer's own report (on stderr).
    if (!std::freopen("/dev/null", "w", stdout)) __builtin_trap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* in, size_t n) {
    if (n < 1) return 0;
    link_reset();
    const std::string& path = (in[0] & 1) ? backup_path : var_path;
    const int resend_every = in[0] >> 1;
    write_file(path, in + 1, n - 1);
    if (load_program(path.c_str()) != 0) {
        if (transfer_active || transfer.queue_len) __builtin_trap();
        return 0;
    }
    const size_t file_size = n - 1;
    if (file_size < FILE_DATA_OFFSET + 2 || file_size - FILE_DATA_OFFSET > FILE_BUFFER_BYTES) __builtin_trap();
    if (!(in[0] & 1) && (in[1 + GROUP_COUNT_OFFSET] | in[2 + GROUP_COUNT_OFFSET] << 8) > 1) __builtin_trap();
    // Read each packet, then answer it: a variable header or a data packet
    // is acknowledged, a header followed by clear-to-send, and the end of
    // transmission closes the port.
    int packets = 0;
    bool resent = false;
    while (transfer_active) {
        if (++packets > 800) __builtin_trap();  // a 128 KB backup is 128 chunks
        uint8_t cmd = 0;
        int got = 0;
        while (link_poll()) {
            uint8_t b = link_read();
            if (got++ == 1) cmd = b;
        }
        if (!transfer_active) break;
        if (got == 0) __builtin_trap();  // a started transfer never stalls with this peer
        // Each packet is asked for again at most once.
        if (resend_every && packets % resend_every == 0 && !resent) {
            send({0x89, 0x56, 0x00, 0x01});
            resent = true;
            continue;
        }
        resent = false;
        if (cmd == CMD_VAR_HEADER) {
            // A backup's first header is acknowledged only.
            const bool cts = transfer.mode == MODE_VARIABLE || transfer.state == STATE_WAIT_CTS;
            send({0x89, 0x56, 0x00, 0x00});
            if (cts) send({0x89, 0x09, 0x00, 0x00});
        } else {
            send({0x89, 0x56, 0x00, 0x00});
        }
    }
    return 0;
}
