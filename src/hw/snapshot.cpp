#include "hw/snapshot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cpu/cpu.h"
#include "hw/io.h"
#include "hw/memory.h"
#include "base/files.h"
#include "base/paths.h"
#include "base/platform.h"
#include "base/settings.h"

// Uncompressed snapshot, all numbers little-endian:
//
//   0        4          4+R         36+R        140+R    144+R    148+R
//   +--------+----------+-----------+-----------+--------+--------+
//   |RAM size| RAM      | registers | CPU block | reload | events |
//   |  (4)   | (R)      |   (32)    |   (104)   |  (4)   |  (4)   |
//   +--------+----------+-----------+-----------+--------+--------+
//
// CPU block: d[8] a[8] other_sp (4 each), sr (2), t s x stopped (1 each),
// pending interrupt level (2), mask pc_base pc_ptr pc_base_ptr vbr sfc dfc
// (4 each). The two host-pointer slots are written as 0 and ignored when
// read.
//
// The pending level lies in what once were two reserved bytes, as level + 1
// with 0 for none: a frame can end with a level raised and not yet taken
// (the timer's, on the tick it wraps), and a machine continued from the
// snapshot must take it as the original does. Files written before it was
// kept there hold 0, and load with none pending.
static constexpr size_t HEADER_BYTES = 4;
static constexpr size_t REGISTER_BYTES = 32;
static constexpr size_t CPU_BLOCK_BYTES = 104;
static constexpr size_t TRAILER_BYTES = REGISTER_BYTES + CPU_BLOCK_BYTES + 4 + 4;
static_assert(snapshot_stream_size_for(0) == HEADER_BYTES + TRAILER_BYTES);

// A save state for a front end, all numbers little-endian:
//
//   0  8  "GRAPHITE"
//   8  4  format version, SAVE_STATE_VERSION
//  12  4  RAM size in bytes
//  16  4  CRC-32 of the stream that follows (zlib's crc32)
//  20     the snapshot stream
//
// States of earlier builds were the bare stream, with no header: they are
// refused, as is anything else that does not carry this one intact.
static constexpr uint8_t SAVE_STATE_MAGIC[8] = {'G', 'R', 'A', 'P', 'H', 'I', 'T', 'E'};
static constexpr uint32_t SAVE_STATE_VERSION = 1;
static_assert(SAVE_STATE_HEADER_BYTES == sizeof SAVE_STATE_MAGIC + 3 * 4);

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
    const bool pending = pending_irq_level >= 1 && pending_irq_level <= 7;
    w.u16(static_cast<uint16_t>(pending ? pending_irq_level + 1 : 0));
    w.u32(static_cast<uint32_t>(cpu.mask));
    w.u32(cpu.pc_base);
    w.u32(0);  // pc_ptr
    w.u32(0);  // pc_base_ptr
    w.u32(cpu.vbr);
    w.u32(cpu.sfc);
    w.u32(cpu.dfc);
}

// Returns the pending interrupt level the block holds, -1 for none.
int32_t read_cpu_block(Reader& r) {
    for (uint32_t& v : cpu.d) v = r.u32();
    for (uint32_t& v : cpu.a) v = r.u32();
    cpu.other_sp = r.u32();
    cpu.sr = r.u16();
    cpu.t = r.u8();
    cpu.s = r.u8();
    cpu.x = r.u8();
    cpu.stopped = r.u8();
    const uint16_t pending = r.u16();
    cpu.mask = static_cast<int32_t>(r.u32());
    cpu.pc_base = r.u32();
    r.u32();
    r.u32();
    cpu.vbr = r.u32();
    cpu.sfc = r.u32();
    cpu.dfc = r.u32();
    return pending >= 2 && pending <= 8 ? pending - 1 : -1;
}

// Beside each snapshot lies a record of the ROM it was made with, a small
// text file named after it with ".rom" added:
//
//   rom_crc32=<8 hex digits>   CRC-32 of the ROM image
//   rom_size=<bytes>
//   file_crc32=<8 hex digits>  CRC-32 of the snapshot file itself
//   file_size=<bytes>
//
// RAM contents only make sense to the ROM that wrote them: another ROM would
// run into the old system's data and freeze. The file fields tie the record
// to one snapshot, so a record that no longer describes the file beside it
// (the snapshot was replaced by hand, or by an older program) counts as no
// record, and such a snapshot loads as it always did.
struct RomRecord {
    uint32_t rom_crc = 0, rom_size = 0, file_crc = 0, file_size = 0;
};

uint32_t running_rom_crc() {
    return static_cast<uint32_t>(crc32(0L, rom, rom_size));
}

uint32_t crc_of(const std::string& bytes) {
    return static_cast<uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

std::string record_path(const char* snapshot) { return std::string(snapshot) + ".rom"; }

bool parse_record(const std::string& text, RomRecord& r) {
    unsigned rc, rs, fc, fsz;
    if (std::sscanf(text.c_str(), "rom_crc32=%8x rom_size=%u file_crc32=%8x file_size=%u", &rc, &rs, &fc,
                    &fsz) != 4)
        return false;
    r = {rc, rs, fc, fsz};
    return true;
}

void write_record(const char* snapshot, const std::string& file) {
    char text[128];
    int n = std::snprintf(text, sizeof text, "rom_crc32=%08x\nrom_size=%u\nfile_crc32=%08x\nfile_size=%u\n",
                          running_rom_crc(), rom_size, crc_of(file), static_cast<unsigned>(file.size()));
    // The snapshot itself is saved; a record that cannot be written leaves
    // a stale one, which no longer matches the file and so is ignored.
    write_file_replacing(record_path(snapshot).c_str(), text, static_cast<size_t>(n));
}

// gzip framing (window bits 15 + 16) for deflate and inflate.
constexpr int GZIP_WINDOW = 15 + 16;
// Far above any compressed snapshot (incompressible RAM grows by well under
// 1 %), so a huge file is refused without being read whole.
constexpr size_t MAX_SNAPSHOT_FILE = 4u << 20;

bool gzip_compress(const std::vector<uint8_t>& in, std::string& out) {
    z_stream zs{};
    if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, GZIP_WINDOW, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    out.resize(deflateBound(&zs, static_cast<uLong>(in.size())) + 32);
    zs.next_in = const_cast<Bytef*>(in.data());
    zs.avail_in = static_cast<uInt>(in.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    int ret = deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return ret == Z_STREAM_END;
}

// The whole stream must arrive: it inflates to exactly `want` bytes, ends
// with the gzip trailer whose CRC-32 and length zlib checks, and nothing
// follows it. Anything short, damaged, longer or not gzip at all is refused.
bool gzip_expand(const std::string& in, std::vector<uint8_t>& out, size_t want) {
    z_stream zs{};
    if (inflateInit2(&zs, GZIP_WINDOW) != Z_OK) return false;
    out.assign(want + 1, 0);  // one spare byte shows a stream that is too long
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    zs.avail_in = static_cast<uInt>(in.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    int ret;
    do {
        ret = inflate(&zs, Z_NO_FLUSH);
    } while (ret == Z_OK && zs.avail_out > 0);
    bool ok = ret == Z_STREAM_END && zs.total_out == want && zs.avail_in == 0;
    inflateEnd(&zs);
    out.resize(want);
    return ok;
}

enum class Loaded { OK, MISSING, REFUSED, OTHER_ROM };

Loaded load_snapshot(const char* path, uint32_t* other_rom_crc) {
    std::string file;
    if (!read_regular_file(path, MAX_SNAPSHOT_FILE, file)) {
        struct stat st;
        return stat(path, &st) != 0 && errno == ENOENT ? Loaded::MISSING : Loaded::REFUSED;
    }
    std::string text;
    RomRecord rec;
    if (read_regular_file(record_path(path).c_str(), 256, text) && parse_record(text, rec) &&
        rec.file_size == file.size() && rec.file_crc == crc_of(file) &&
        (rec.rom_crc != running_rom_crc() || rec.rom_size != rom_size)) {
        if (other_rom_crc) *other_rom_crc = rec.rom_crc;
        return Loaded::OTHER_ROM;
    }

    // The whole record is staged first: anything wrong with the file changes
    // nothing in the machine.
    std::vector<uint8_t> staged;
    if (!gzip_expand(file, staged, snapshot_stream_size())) return Loaded::REFUSED;
    return snapshot_stream_load(staged.data(), staged.size()) == 0 ? Loaded::OK : Loaded::REFUSED;
}

// Moves a snapshot the program will not load out of the way, its record
// with it, so that no later save replaces it. A snapshot reached through a
// symbolic link is moved within its own folder; the link stays.
// A symbolic link at `path` is the name the user gave the file, in the
// program's folder: the link itself is renamed, never what it points to
// (a folder, a device, anything of the user's anywhere), and the new file
// is then written at the name the link had.
int move_snapshot_aside(const char* path, const char* suffix, std::string& moved_to) {
    if (move_aside(path, suffix, moved_to) != 0) return 1;
    std::string rec = record_path(path);
    std::string rec_to = moved_to + ".rom";
    renameat2(AT_FDCWD, rec.c_str(), AT_FDCWD, rec_to.c_str(), RENAME_NOREPLACE);
    return 0;
}

// Set when start-up found a memory file it could not load: the first save
// of the run moves that file aside before writing a new one.
bool memory_file_refused;

}  // namespace

size_t snapshot_stream_size() { return snapshot_stream_size_for(ram_size); }

bool snapshot_fits(const uint8_t* data, size_t size, uint32_t ram_bytes) {
    return size == snapshot_stream_size_for(ram_bytes) && Reader{data}.u32() == ram_bytes;
}

std::vector<uint8_t> snapshot_stream() {
    // Execution continues later at the same place: re-base the program
    // counter so pc_base alone names it, and pack the status register.
    set_pc(get_pc() & 0xFFFFFF);
    make_sr();

    Writer w;
    w.out.reserve(snapshot_stream_size());
    w.u32(ram_size);
    w.bytes(ram, ram_size);
    w.bytes(io_ports, REGISTER_BYTES);
    write_cpu_block(w);
    w.u32(timer_reload);
    w.u32(cpu_events & ~EV_RUN_END);
    return std::move(w.out);
}

int snapshot_stream_load(const uint8_t* data, size_t size) {
    if (!snapshot_fits(data, size, ram_size)) return 1;
    Reader r{data + HEADER_BYTES};

    std::memcpy(ram, r.p, ram_size);
    r.p += ram_size;
    std::memcpy(io_ports, r.p, REGISTER_BYTES);
    r.p += REGISTER_BYTES;
    const int32_t pending = read_cpu_block(r);
    timer_reload = static_cast<uint8_t>(r.u32());
    cpu_events = (r.u32() & ~EV_RUN_END) | (cpu_events & EV_RUN_END);

    apply_sr();
    set_pc(cpu.pc_base & 0xFFFFFF);
    io_update_lcd_start();
    // After apply_sr, whose link re-check may raise a level of the running
    // machine's: the snapshot's own pending level is the one it continues
    // with (the link raises its level again on a later tick).
    pending_irq_level = pending;
    return 0;
}

size_t save_state_size() { return save_state_size_for(ram_size); }

int save_state(uint8_t* out, size_t size) {
    if (size < save_state_size()) return 1;
    const std::vector<uint8_t> stream = snapshot_stream();
    Writer w;
    w.bytes(SAVE_STATE_MAGIC, sizeof SAVE_STATE_MAGIC);
    w.u32(SAVE_STATE_VERSION);
    w.u32(ram_size);
    w.u32(static_cast<uint32_t>(crc32(0L, stream.data(), static_cast<uInt>(stream.size()))));
    std::memcpy(out, w.out.data(), SAVE_STATE_HEADER_BYTES);
    std::memcpy(out + SAVE_STATE_HEADER_BYTES, stream.data(), stream.size());
    return 0;
}

namespace {

[[gnu::format(printf, 2, 3)]] int refuse(std::string* why, const char* format, ...) {
    if (why) {
        char text[160];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        *why = text;
    }
    return 1;
}

}  // namespace

int check_save_state(const uint8_t* data, size_t size, uint32_t ram_bytes, std::string* why) {
    if (size < SAVE_STATE_HEADER_BYTES)
        return refuse(why, "it is %zu bytes long, too short for a save state", size);
    if (std::memcmp(data, SAVE_STATE_MAGIC, sizeof SAVE_STATE_MAGIC) != 0)
        return refuse(why, "it does not begin with the save-state header (states of earlier builds have none)");
    Reader r{data + sizeof SAVE_STATE_MAGIC};
    const uint32_t version = r.u32();
    const uint32_t held_ram = r.u32();
    const uint32_t held_crc = r.u32();
    if (version != SAVE_STATE_VERSION)
        return refuse(why, "it is of save-state format version %u, this build reads version %u", version,
                      SAVE_STATE_VERSION);
    if (held_ram != ram_bytes)
        return refuse(why, "it is of a machine with %u bytes of RAM, this one has %u", held_ram, ram_bytes);
    if (size != save_state_size_for(ram_bytes))
        return refuse(why, "it is %zu bytes long, a save state of this machine is %zu", size,
                      save_state_size_for(ram_bytes));
    const uint8_t* stream = data + SAVE_STATE_HEADER_BYTES;
    const size_t stream_size = size - SAVE_STATE_HEADER_BYTES;
    const auto crc = static_cast<uint32_t>(crc32(0L, stream, static_cast<uInt>(stream_size)));
    if (crc != held_crc)
        return refuse(why, "it is damaged: the CRC-32 of its content is %08x, its header says %08x", crc, held_crc);
    if (!snapshot_fits(stream, stream_size, ram_bytes))
        return refuse(why, "its content is of another RAM size than its header says");
    return 0;
}

int load_save_state(const uint8_t* data, size_t size, std::string* why) {
    // Everything is checked before anything is taken: a refused state
    // leaves the machine as it was.
    if (check_save_state(data, size, ram_size, why) != 0) return 1;
    return snapshot_stream_load(data + SAVE_STATE_HEADER_BYTES, size - SAVE_STATE_HEADER_BYTES);
}

int state_save(const char* path) {
    const std::vector<uint8_t> stream = snapshot_stream();

    // Compressed in memory, then written through the one replacing writer:
    // neither a failed save nor a power cut during one costs the previous
    // snapshot.
    std::string gz;
    if (!gzip_compress(stream, gz)) return 1;
    if (write_file_replacing(path, gz.data(), gz.size()) != 0) return 1;
    write_record(path, gz);
    return 0;
}

void memory_file_reset() { memory_file_refused = false; }

int memory_file_take_over(const char* earlier) {
    struct stat st;
    if (mem_path[0] == '\0' || lstat(mem_path, &st) == 0 || errno != ENOENT) return 1;
    std::string file;
    if (!read_regular_file(earlier, MAX_SNAPSHOT_FILE, file)) return 1;
    std::string text;
    RomRecord rec;
    const bool described = read_regular_file(record_path(earlier).c_str(), 256, text) && parse_record(text, rec) &&
                           rec.file_size == file.size() && rec.file_crc == crc_of(file);
    if (described && (rec.rom_crc != running_rom_crc() || rec.rom_size != rom_size)) return 1;
    if (renameat2(AT_FDCWD, earlier, AT_FDCWD, mem_path, RENAME_NOREPLACE) != 0) {
        // A file system without no-replace renames: the name was free a
        // moment ago.
        if ((errno != EINVAL && errno != ENOSYS) || std::rename(earlier, mem_path) != 0) return 1;
    }
    // The record goes with it, over any stale one at the new name (which
    // had no memory file beside it). One that does not describe the file
    // goes too: left behind, it would lie beside whatever is saved under
    // the old name next.
    std::rename(record_path(earlier).c_str(), record_path(mem_path).c_str());
    report(ReportKind::NOTE, "%s is this ROM's memory file now: moved from %s.", mem_path, earlier);
    return 0;
}

int state_load(const char* path) { return load_snapshot(path, nullptr) == Loaded::OK ? 0 : 1; }

int memory_file_load() {
    memory_file_refused = false;
    uint32_t other_crc = 0;
    switch (mem_path[0] ? load_snapshot(mem_path, &other_crc) : Loaded::MISSING) {
        case Loaded::OK:
            return 0;
        case Loaded::MISSING:
            break;
        case Loaded::REFUSED:
            memory_file_refused = true;
            break;
        case Loaded::OTHER_ROM: {
            char suffix[16];
            std::snprintf(suffix, sizeof suffix, ".%08x", other_crc);
            std::string moved;
            if (move_snapshot_aside(mem_path, suffix, moved) == 0) {
                report(ReportKind::NOTE, "%s was saved with another ROM: kept as %s, the calculator starts from this ROM.",
                       mem_path, moved.c_str());
            } else {
                // It stays where it is, and the first save must not replace it.
                memory_file_refused = true;
            }
            break;
        }
    }
    hard_reset();
    return 1;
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
    if (result == 0) {
        settings.slots[n] = {0, 0};
        std::remove(record_path(path).c_str());
    }
    return result;
}

int memory_file_save() {
    if (startup_pending || mem_path[0] == '\0') return 0;
    if (memory_file_refused) {
        struct stat st;
        std::string moved;
        if (lstat(mem_path, &st) == 0) {
            if (move_snapshot_aside(mem_path, ".bad", moved) != 0) {
                note_save_failure(mem_path, errno);
                return 1;
            }
            report(ReportKind::NOTE, "%s could not be loaded at start-up: kept as %s.", mem_path, moved.c_str());
        }
        memory_file_refused = false;
    }
    return state_save(mem_path);
}

// The reset vectors are read through bank 0, which for a hard reset shows
// the ROM instead of RAM for the duration of cpu_reset.
void hard_reset() {
    mem_map_bank0(rom, rom_size - 1);
    cpu_reset();
    mem_map_bank0(ram, ram_size - 1);
}

int memory_file_load_read_only() {
    switch (mem_path[0] ? load_snapshot(mem_path, nullptr) : Loaded::MISSING) {
        case Loaded::OK:
            return 0;
        case Loaded::MISSING:
            break;
        case Loaded::REFUSED:
        case Loaded::OTHER_ROM:
            report(ReportKind::NOTE, "%s was not used (saved with another ROM, or damaged): the calculator starts from the ROM.",
                   mem_path);
            break;
    }
    hard_reset();
    return 1;
}

bool memory_file_save_reporting() {
    const bool memory_failed = memory_file_save() != 0;
    const int failures = report_save_failures();
    if (memory_failed && failures == 0) report(ReportKind::ERROR, "**Error: Could not save \"%s\"", mem_path);
    return !memory_failed && failures == 0;
}
