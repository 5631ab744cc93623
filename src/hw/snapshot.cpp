#include "hw/snapshot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cpu/cpu.h"
#include "hw/io.h"
#include "hw/memory.h"
#include "shell/app.h"
#include "ui/settings.h"

// Uncompressed snapshot, all numbers little-endian:
//
//   0        4          4+R         36+R        140+R    144+R    148+R
//   +--------+----------+-----------+-----------+--------+--------+
//   |RAM size| RAM      | registers | CPU block | reload | events |
//   |  (4)   | (R)      |   (32)    |   (104)   |  (4)   |  (4)   |
//   +--------+----------+-----------+-----------+--------+--------+
//
// CPU block: d[8] a[8] other_sp (4 each), sr (2), t s x stopped (1 each),
// 2 reserved, mask pc_base pc_ptr pc_base_ptr vbr sfc dfc (4 each). The two
// host-pointer slots are written as 0 and ignored when read.
static constexpr size_t HEADER_BYTES = 4;
static constexpr size_t REGISTER_BYTES = 32;
static constexpr size_t CPU_BLOCK_BYTES = 104;
static constexpr size_t TRAILER_BYTES = REGISTER_BYTES + CPU_BLOCK_BYTES + 4 + 4;

namespace {

struct Writer {
    std::vector<uint8_t> out;
    void u8(uint8_t v) { out.push_back(v); }
    void u16(uint16_t v) {
        u8(static_cast<uint8_t>(v));
        u8(static_cast<uint8_t>(v >> 8));
    }
    void u32(uint32_t v) {
        u16(static_cast<uint16_t>(v));
        u16(static_cast<uint16_t>(v >> 16));
    }
    void bytes(const uint8_t* p, size_t n) { out.insert(out.end(), p, p + n); }
};

struct Reader {
    const uint8_t* p;
    uint8_t u8() { return *p++; }
    uint16_t u16() {
        uint16_t lo = u8();
        return static_cast<uint16_t>(lo | u8() << 8);
    }
    uint32_t u32() {
        uint32_t lo = u16();
        return lo | static_cast<uint32_t>(u16()) << 16;
    }
};

void write_cpu_block(Writer& w) {
    for (uint32_t r : cpu.d) w.u32(r);
    for (uint32_t r : cpu.a) w.u32(r);
    w.u32(cpu.other_sp);
    w.u16(cpu.sr);
    w.u8(cpu.t);
    w.u8(cpu.s);
    w.u8(cpu.x);
    w.u8(cpu.stopped);
    w.u16(0);
    w.u32(static_cast<uint32_t>(cpu.mask));
    w.u32(cpu.pc_base);
    w.u32(0);  // pc_ptr
    w.u32(0);  // pc_base_ptr
    w.u32(cpu.vbr);
    w.u32(cpu.sfc);
    w.u32(cpu.dfc);
}

void read_cpu_block(Reader& r) {
    for (uint32_t& v : cpu.d) v = r.u32();
    for (uint32_t& v : cpu.a) v = r.u32();
    cpu.other_sp = r.u32();
    cpu.sr = r.u16();
    cpu.t = r.u8();
    cpu.s = r.u8();
    cpu.x = r.u8();
    cpu.stopped = r.u8();
    r.u16();
    cpu.mask = static_cast<int32_t>(r.u32());
    cpu.pc_base = r.u32();
    r.u32();
    r.u32();
    cpu.vbr = r.u32();
    cpu.sfc = r.u32();
    cpu.dfc = r.u32();
}

// Reads exactly n bytes; false on a short stream or a damaged one.
bool read_fully(gzFile f, uint8_t* p, size_t n) {
    while (n > 0) {
        unsigned chunk = n > (1u << 30) ? (1u << 30) : static_cast<unsigned>(n);
        int got = gzread(f, p, chunk);
        if (got <= 0) return false;
        p += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

}  // namespace

int state_save(const char* path) {
    // Execution continues later at the same place: re-base the program
    // counter so pc_base alone names it, and pack the status register.
    set_pc(get_pc() & 0xFFFFFF);
    make_sr();

    Writer w;
    w.out.reserve(HEADER_BYTES + ram_size + TRAILER_BYTES);
    w.u32(ram_size);
    w.bytes(ram, ram_size);
    w.bytes(io_ports, REGISTER_BYTES);
    write_cpu_block(w);
    w.u32(timer_reload);
    w.u32(cpu_events);

    // The snapshot goes to a temporary file beside the target and replaces
    // it only once it is complete and on the disk, so neither a failed save
    // nor a power cut during one costs the previous snapshot.
    std::string tmp = std::string(path) + ".tmp";
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) return 1;
    int gz_fd = dup(fd);
    gzFile f = gz_fd < 0 ? nullptr : gzdopen(gz_fd, "wb");
    bool ok = f != nullptr;
    if (!f && gz_fd >= 0) close(gz_fd);
    if (f) {
        ok = gzwrite(f, w.out.data(), static_cast<unsigned>(w.out.size())) ==
             static_cast<int>(w.out.size());
        ok = (gzclose(f) == Z_OK) && ok;
    }
    ok = ok && fsync(fd) == 0;
    ok = (close(fd) == 0) && ok;
    ok = ok && std::rename(tmp.c_str(), path) == 0;
    if (!ok) {
        std::remove(tmp.c_str());
        return 1;
    }
    return 0;
}

int state_load(const char* path) {
    gzFile f = gzopen(path, "rb");
    if (!f) return 1;
    uint8_t header[HEADER_BYTES];
    if (!read_fully(f, header, sizeof header)) {
        gzclose(f);
        return 1;
    }
    Reader hr{header};
    if (hr.u32() != ram_size) {
        gzclose(f);
        return 1;
    }
    // The whole record is staged first: a stream that ends early, or whose
    // checksum fails, changes nothing.
    std::vector<uint8_t> staged(ram_size + TRAILER_BYTES);
    bool ok = read_fully(f, staged.data(), staged.size());
    if (ok) {
        // Reading on lets zlib check the stream's trailer where it has one:
        // a record whose checksum fails is refused as well.
        uint8_t extra;
        ok = gzread(f, &extra, 1) >= 0;
    }
    ok = (gzclose(f) == Z_OK) && ok;
    if (!ok) return 1;

    std::memcpy(ram, staged.data(), ram_size);
    std::memcpy(io_ports, staged.data() + ram_size, REGISTER_BYTES);
    Reader r{staged.data() + ram_size + REGISTER_BYTES};
    read_cpu_block(r);
    timer_reload = static_cast<uint8_t>(r.u32());
    cpu_events = r.u32();

    apply_sr();
    set_pc(cpu.pc_base & 0xFFFFFF);
    io_update_lcd_start();
    return 0;
}

// Slot n's file; false when n is no slot or the path would not fit its
// buffer (a cut-short name could be some other file).
static bool slot_path(int n, char (&out)[128]) {
    if (n < 0 || n > 4) return false;
    int len = std::snprintf(out, sizeof out, "%s/save/sav_%d.stz", settings.base_dir, n);
    return len > 0 && len < static_cast<int>(sizeof out);
}

static void slot_stat(int n, const char* path) {
    struct stat st;
    if (stat(path, &st) == 0) {
        settings.slots[n].exists = 1;
        settings.slots[n].time = static_cast<int32_t>(st.st_mtime);
    }
}

void slot_refresh() {
    for (int n = 0; n < 5; n++) {
        settings.slots[n] = {0, 0};
        char path[128];
        if (slot_path(n, path)) slot_stat(n, path);
    }
}

int slot_save(int n) {
    char path[128];
    if (!slot_path(n, path)) return 1;
    int result = state_save(path);
    if (result != 0) return result;
    slot_stat(n, path);
    return 0;
}

int slot_load(int n) {
    char path[128];
    if (!slot_path(n, path)) return 1;
    return state_load(path);
}

int slot_delete(int n) {
    char path[128];
    if (!slot_path(n, path)) return 1;
    int result = std::remove(path);
    if (result == 0) settings.slots[n] = {0, 0};
    return result;
}

int memory_file_save() {
    if (startup_pending || mem_path[0] == '\0') return 0;
    return state_save(mem_path);
}

// The reset vectors are read through bank 0, which for a hard reset shows
// the ROM instead of RAM for the duration of cpu_reset.
void hard_reset() {
    mem_map_bank0(rom, rom_size - 1);
    cpu_reset();
    mem_map_bank0(ram, ram_size - 1);
}
