// libFuzzer target: calculator-side byte sequences on the link while a
// transfer runs. The input picks the transfer (a variable or a backup of
// a size from the input) and then, byte by byte, either what the
// calculator writes or how many queued bytes it reads first. Faults show
// up through the sanitizers; the queue and packet bookkeeping are checked
// after every byte.
//
// Input layout:
//   0       bit 0: backup; bits 1-7: number of 256-byte units of data
//   1       low byte of the data size
//   2..     pairs: (read count, byte the calculator writes)
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "hw/memory.h"
#include "link/link.h"
#include "link/transfer.h"

namespace {

uint8_t data[FILE_BUFFER_BYTES];

void check() {
    if (transfer.queue_len < 0 || transfer.queue_len > LINK_QUEUE_BYTES) __builtin_trap();
    if (transfer.read_pos < 0 || transfer.read_pos > transfer.queue_len) __builtin_trap();
    if (transfer.last_start < 0 || transfer.last_start > transfer.queue_len) __builtin_trap();
    if (transfer.in_count < 0 || transfer.in_count > 0xFFFF + 6) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    for (size_t i = 0; i < sizeof data; i++) data[i] = static_cast<uint8_t>(i * 31 + 7);
    link_open("");
    // The resend messages would drown libFuzzer's own report (on stderr).
    if (!std::freopen("/dev/null", "w", stdout)) __builtin_trap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* in, size_t n) {
    link_reset();
    if (n < 2) return 0;
    uint32_t size = static_cast<uint32_t>(in[0] >> 1) * 256 + in[1];
    int started = (in[0] & 1) ? transfer_send_backup(data, size) : transfer_send_var(data, "fuzz", 0x0C, size);
    if (started != 0 && size <= MAX_VAR_DATA) __builtin_trap();
    check();
    for (size_t i = 2; i + 1 < n; i += 2) {
        for (int r = 0; r < in[i] && link_poll(); r++) link_read();
        link_status();
        link_write(in[i + 1]);
        check();
    }
    return 0;
}
