// The computer's side of the calculator link protocol: variable files and
// backups sent into the calculator as packets, answered from a small state
// machine as the calculator's packets arrive.
#pragma once
#include <cstdint>

// Packet: machine id, command, 16-bit length (little-endian), and for
// packets with data the data and their 16-bit sum (little-endian).
constexpr uint8_t MACHINE_COMPUTER = 0x09;  // computer to TI-92
constexpr uint8_t CMD_VAR_HEADER = 0x06;
constexpr uint8_t CMD_CLEAR_TO_SEND = 0x09;
constexpr uint8_t CMD_DATA = 0x15;
constexpr uint8_t CMD_ACK = 0x56;
constexpr uint8_t CMD_END = 0x92;
constexpr uint8_t TYPE_BACKUP = 0x1D;

constexpr int LINK_QUEUE_BYTES = 32768;     // out_queue and in_packet
constexpr int FILE_BUFFER_BYTES = 131072;   // most bytes read from a file
constexpr int FILE_DATA_OFFSET = 82;
constexpr int GROUP_COUNT_OFFSET = 58;      // 16-bit little-endian count of the variables a file holds
constexpr int BACKUP_CHUNK = 1024;
constexpr int MAX_NAME = 17;
// The whole variable goes in one data packet, queued after an acknowledge.
constexpr uint32_t MAX_VAR_DATA = LINK_QUEUE_BYTES - 4 - 6;

enum TransferMode { MODE_IDLE = 0, MODE_BACKUP = 1, MODE_VARIABLE = 2 };
enum TransferState {
    STATE_IDLE = 0,
    STATE_HEADER_SENT = 1,     // backup: waiting for the acknowledge of a header or chunk
    STATE_LAST_DATA_SENT = 2,
    STATE_WAIT_CTS = 3,
    STATE_FINISHED = 4,
};

struct Transfer {
    int mode;
    int state;
    const uint8_t* var_data;
    uint32_t var_size;
    const uint8_t* backup_ptr;   // advances chunk by chunk
    uint32_t backup_remaining;
    uint32_t chunk;
    uint8_t* out_queue;          // what the calculator reads
    int queue_len;
    int read_pos;
    int last_start;              // start of the most recently queued packet
    uint8_t* in_packet;          // what the calculator writes
    int in_count;
    int expected;                // data length of the packet being received
};
extern Transfer transfer;

// Idle, queue and packet emptied.
void transfer_reset();

// Reads the calculator file at `path` and starts sending it. 0 when the
// transfer started; 1 when the file does not exist, cannot be read, or is
// refused (no data, more data than the file buffer holds, a variable too
// large for one packet, a group file of several variables), in which case
// nothing is queued and an earlier transfer goes on untouched.
int load_program(const char* path);
// Start a transfer; 0 started, 1 refused with nothing changed.
int transfer_send_var(const uint8_t* data, const char* name, int type, uint32_t size);
int transfer_send_backup(const uint8_t* data, uint32_t size);
// Appends a packet (data may be null: header only). 0 queued; 1 refused
// with nothing queued, when it would not fit the queue or its length field.
int queue_packet(int command, int length, const uint8_t* data);
// Variable header; `name` null for none. 1 (nothing queued) for a name that
// is empty or over 17 characters, or a header that does not fit.
int queue_var_header(int type, uint32_t size, const char* name);
void collect_calc_byte(uint8_t byte);
void on_calc_packet(int command, int parameter, const uint8_t* data);
