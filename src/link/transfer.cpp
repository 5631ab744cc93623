#include "link/transfer.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "link/link.h"
#include "base/files.h"
#include "base/platform.h"

namespace {

// Kept for the whole run as static storage, so no allocation can fail.
uint8_t queue_storage[LINK_QUEUE_BYTES];
uint8_t packet_storage[LINK_QUEUE_BYTES];
uint8_t file_buffer[FILE_BUFFER_BYTES];

int header_bytes(int length, bool with_data) { return 4 + (with_data ? length + 2 : 0); }

int var_header_length(const char* name) {
    return name ? 6 + static_cast<int>(std::strlen(name)) : 5;
}

bool name_ok(const char* name) {
    if (!name) return true;
    size_t n = std::strlen(name);
    return n >= 1 && n <= MAX_NAME;
}

bool room_for(int bytes) { return transfer.queue_len + bytes <= LINK_QUEUE_BYTES; }

// The last packet's start goes too: a resend request right after the
// queue was emptied then re-reads nothing instead of pointing past its end.
void clear_queue() {
    transfer.queue_len = 0;
    transfer.read_pos = 0;
    transfer.last_start = 0;
}

// The next backup chunk: a full one while more than a chunk remains, else
// the remainder, which ends the loop.
void queue_backup_chunk() {
    if (transfer.backup_remaining > transfer.chunk) {
        transfer.state = STATE_HEADER_SENT;
    } else {
        transfer.chunk = transfer.backup_remaining;
        transfer.state = STATE_LAST_DATA_SENT;
    }
    queue_packet(CMD_DATA, static_cast<int>(transfer.chunk), transfer.backup_ptr);
    transfer.backup_ptr += transfer.chunk;
    transfer.backup_remaining -= transfer.chunk;
}

// The port goes back to the device once the calculator has read the end of
// transmission, which may fall between the bytes of its acknowledge: the
// first of them are then still in the packet being received. A new transfer
// starts on an empty one, or it would take them for the start of the
// calculator's reply to its header.
void forget_partial_packet() {
    transfer.in_count = 0;
    transfer.expected = 0;
}

}  // namespace

Transfer transfer;

void transfer_reset() {
    transfer = Transfer{};
    transfer.out_queue = queue_storage;
    transfer.in_packet = packet_storage;
}

int queue_packet(int command, int length, const uint8_t* data) {
    if (length < 0 || length > 0xFFFF || !room_for(header_bytes(length, data != nullptr))) return 1;
    uint8_t* q = transfer.out_queue;
    transfer.last_start = transfer.queue_len;
    int n = transfer.queue_len;
    q[n++] = MACHINE_COMPUTER;
    q[n++] = static_cast<uint8_t>(command);
    q[n++] = static_cast<uint8_t>(length & 0xFF);
    q[n++] = static_cast<uint8_t>(length >> 8);
    if (data) {
        uint16_t sum = 0;
        for (int i = 0; i < length; i++) {
            q[n++] = data[i];
            sum = static_cast<uint16_t>(sum + data[i]);
        }
        q[n++] = static_cast<uint8_t>(sum & 0xFF);
        q[n++] = static_cast<uint8_t>(sum >> 8);
    }
    transfer.queue_len = n;
    return 0;
}

int queue_var_header(int type, uint32_t size, const char* name) {
    if (!name_ok(name)) return 1;
    uint8_t h[6 + MAX_NAME];
    h[0] = static_cast<uint8_t>(size);
    h[1] = static_cast<uint8_t>(size >> 8);
    h[2] = static_cast<uint8_t>(size >> 16);
    h[3] = static_cast<uint8_t>(size >> 24);
    h[4] = static_cast<uint8_t>(type);
    int len = var_header_length(name);
    if (name) {
        h[5] = static_cast<uint8_t>(len - 6);
        std::memcpy(h + 6, name, static_cast<size_t>(len - 6));
    }
    return queue_packet(CMD_VAR_HEADER, len, h);
}

// Both starts check everything that could refuse them before changing any
// state, so a refused file leaves a transfer in progress as it was.
int transfer_send_var(const uint8_t* data, const char* name, int type, uint32_t size) {
    if (!name || size > MAX_VAR_DATA) return 1;
    if (queue_var_header(type, size, name) != 0) return 1;
    forget_partial_packet();
    transfer.var_data = data;
    transfer.var_size = size;
    transfer.mode = MODE_VARIABLE;
    transfer_active = 1;
    transfer.state = STATE_WAIT_CTS;
    return 0;
}

int transfer_send_backup(const uint8_t* data, uint32_t size) {
    if (queue_var_header(TYPE_BACKUP, size, nullptr) != 0) return 1;
    forget_partial_packet();
    transfer.backup_ptr = data;
    transfer.backup_remaining = size;
    transfer.chunk = BACKUP_CHUNK;
    transfer.mode = MODE_BACKUP;
    transfer_active = 1;
    transfer.state = STATE_HEADER_SENT;
    return 0;
}

static bool is_backup_path(const char* path) {
    size_t n = std::strlen(path);
    return n > 0 && (path[n - 1] == 'b' || path[n - 1] == 'B');
}

// Reads up to `size` bytes at `offset`; the count read.
static size_t read_at(FILE* f, long offset, void* out, size_t size) {
    if (std::fseek(f, offset, SEEK_SET) != 0) return 0;
    return std::fread(out, 1, size, f);
}

// The file's own signature and checksum are not checked: what lies from
// offset 82 up to the last two bytes is sent as it is. Whether the file
// would be refused is known from its size and name before its data are
// read into the shared buffer, which an earlier transfer may still be
// sending from.
int load_program(const char* path) {
    struct stat st;
    if (stat(path, &st) != 0) return 1;
    FILE* f = fopen_regular(path);
    if (!f) return 1;
    const bool backup = is_backup_path(path);
    int refused = 1;
    char name[9] = {};
    uint8_t type = 0;
    long long after = 0;
    if (fstat(fileno(f), &st) == 0) after = static_cast<long long>(st.st_size) - FILE_DATA_OFFSET;
    // A file with more than the buffer holds would go cut short: it is
    // refused rather than sent as something it is not.
    size_t count = after <= 0 || after > FILE_BUFFER_BYTES ? 0 : static_cast<size_t>(after);
    // One byte after the header would be a data size of -1; zero, nothing.
    if (count >= 2) {
        if (backup) {
            refused = !room_for(header_bytes(var_header_length(nullptr), true));
        } else {
            // A group file holds several variables, each with its own entry;
            // only the first entry is read, so the data sent would run on
            // into the next variable.
            uint8_t entries[2] = {};
            refused = read_at(f, GROUP_COUNT_OFFSET, entries, 2) != 2 || (entries[0] | entries[1] << 8) > 1 ||
                      read_at(f, 64, name, 8) != 8 || read_at(f, 72, &type, 1) != 1 || !name_ok(name) ||
                      count - 2 > MAX_VAR_DATA || !room_for(header_bytes(var_header_length(name), true));
        }
    }
    if (!refused) {
        count = read_at(f, FILE_DATA_OFFSET, file_buffer, count);
        refused = count < 2;  // the file shrank while being read
    }
    std::fclose(f);
    if (refused) return 1;
    uint32_t size = static_cast<uint32_t>(count - 2);
    if (backup ? transfer_send_backup(file_buffer, size) : transfer_send_var(file_buffer, name, type, size))
        return 1;
    link_enabled = 1;
    return 0;
}

// A packet that declares more data than in_packet holds is counted to its
// end but not stored past the buffer, and dropped there.
void collect_calc_byte(uint8_t byte) {
    if (transfer.in_count < LINK_QUEUE_BYTES) transfer.in_packet[transfer.in_count] = byte;
    transfer.in_count++;
    const uint8_t* p = transfer.in_packet;
    if (transfer.in_count == 4) {
        if (p[1] == CMD_VAR_HEADER || p[1] == CMD_DATA) {
            transfer.expected = p[2] | p[3] << 8;
            return;
        }
        transfer.in_count = 0;
        on_calc_packet(p[1], p[3], nullptr);
        return;
    }
    if (transfer.in_count > 4 && transfer.in_count == transfer.expected + 6) {
        int length = transfer.expected;
        transfer.in_count = 0;
        transfer.expected = 0;
        if (length + 6 <= LINK_QUEUE_BYTES) on_calc_packet(p[1], length, p + 4);
    }
}

void on_calc_packet(int command, int parameter, const uint8_t*) {
    if (command == CMD_ACK && parameter != 0) {
        report(ReportKind::NOTE, "Resending packet!");
        transfer.read_pos = transfer.last_start;
        return;
    }
    // Whatever the calculator has not read of the previous answer is dropped.
    clear_queue();
    if (transfer.mode == MODE_VARIABLE) {
        if (transfer.state == STATE_WAIT_CTS && command == CMD_CLEAR_TO_SEND) {
            queue_packet(CMD_ACK, 0, nullptr);
            queue_packet(CMD_DATA, static_cast<int>(transfer.var_size), transfer.var_data);
            transfer.state = STATE_LAST_DATA_SENT;
        } else if (transfer.state == STATE_LAST_DATA_SENT) {
            queue_packet(CMD_END, 0, nullptr);
            transfer.state = STATE_FINISHED;
        }
    } else if (transfer.mode == MODE_BACKUP) {
        if (transfer.state == STATE_HEADER_SENT && command == CMD_ACK) {
            queue_var_header(TYPE_BACKUP, 0, nullptr);
            transfer.state = STATE_WAIT_CTS;
        } else if (transfer.state == STATE_WAIT_CTS && command == CMD_CLEAR_TO_SEND) {
            queue_packet(CMD_ACK, 0, nullptr);
            queue_backup_chunk();
        } else if (transfer.state == STATE_LAST_DATA_SENT) {
            queue_packet(CMD_END, 0, nullptr);
            transfer.state = STATE_FINISHED;
        }
    }
}
