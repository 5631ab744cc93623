#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/paths.h"
#include "base/settings.h"
#include "hw/keyboard.h"
#include "hw/machine.h"
#include "hw/snapshot.h"
#include "hw/tick.h"
#include "hw_fixture.h"
#include "support/child_process.h"
#include "support/test_support.h"
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Everything a snapshot carries, as the rest of the program sees it.
struct MachineImage {
    std::vector<uint8_t> ram_copy;
    std::vector<uint8_t> regs;
    uint32_t d[8], a[8], other_sp, pc, vbr, sfc, dfc;
    uint16_t sr;
    uint8_t t, s, x, stopped;
    int32_t mask;
    uint32_t flags;
    uint8_t reload;
    uint32_t events;
    int32_t pending;
    const uint8_t* lcd;

    static MachineImage take() {
        MachineImage m;
        m.ram_copy.assign(ram, ram + ram_size);
        m.regs.assign(io_ports, io_ports + 32);
        std::memcpy(m.d, cpu.d, sizeof m.d);
        std::memcpy(m.a, cpu.a, sizeof m.a);
        m.other_sp = cpu.other_sp;
        m.pc = get_pc();
        m.vbr = cpu.vbr;
        m.sfc = cpu.sfc;
        m.dfc = cpu.dfc;
        make_sr();
        m.sr = cpu.sr;
        m.t = cpu.t;
        m.s = cpu.s;
        m.x = cpu.x;
        m.stopped = cpu.stopped;
        m.mask = cpu.mask;
        m.flags = read_cond_flags().all;
        m.reload = timer_reload;
        // apply_sr always asks for an interrupt check after a load.
        m.events = cpu_events & ~uint32_t(EV_IRQ_NEXT);
        m.pending = pending_irq_level;
        m.lcd = lcd_base();
        return m;
    }
};

void expect_same(const MachineImage& want, const MachineImage& got) {
    EXPECT_TRUE(want.ram_copy == got.ram_copy);
    EXPECT_TRUE(want.regs == got.regs);
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(want.d[i], got.d[i]) << "d" << i;
        EXPECT_EQ(want.a[i], got.a[i]) << "a" << i;
    }
    EXPECT_EQ(want.other_sp, got.other_sp);
    EXPECT_EQ(want.pc, got.pc);
    EXPECT_EQ(want.sr, got.sr);
    EXPECT_EQ(want.t, got.t);
    EXPECT_EQ(want.s, got.s);
    EXPECT_EQ(want.x, got.x);
    EXPECT_EQ(want.stopped, got.stopped);
    EXPECT_EQ(want.mask, got.mask);
    EXPECT_EQ(want.flags, got.flags);
    EXPECT_EQ(want.vbr, got.vbr);
    EXPECT_EQ(want.sfc, got.sfc);
    EXPECT_EQ(want.dfc, got.dfc);
    EXPECT_EQ(want.reload, got.reload);
    EXPECT_EQ(want.events, got.events);
    EXPECT_EQ(want.pending, got.pending);
    EXPECT_EQ(want.lcd, got.lcd);
}

// A machine in a state of its own: `variant` varies every part of it. The
// status register is supervisor mode, mask 3, X, N and C set: 0x2319. The
// pending level is none for multiples of 8, else one of 1-7.
void set_machine(uint32_t variant) {
    uint32_t x = variant * 2654435761u + 1;
    for (uint32_t i = 0; i < ram_size; i++) {
        x = x * 1103515245u + 12345u;
        ram[i] = static_cast<uint8_t>(x >> 16);
    }
    for (int i = 0; i < 32; i++) io_ports[i] = static_cast<uint8_t>(variant + i * 3);
    mem_write16(0x600010, static_cast<uint16_t>(0x0888 + variant * 0x100));
    for (int i = 0; i < 8; i++) {
        cpu.d[i] = variant * 0x01010101u + i;
        cpu.a[i] = variant * 0x00100000u + i * 4;
    }
    cpu.other_sp = 0x3F000 + variant;
    ConditionFlags f{};
    f.n = 1;
    f.c = 1;
    write_cond_flags(f);
    cpu.sr = 0x2319;
    cpu.t = 0;
    cpu.s = 1;
    cpu.x = 1;
    cpu.mask = 3;
    cpu.stopped = static_cast<uint8_t>(variant & 1);
    cpu.vbr = 0;
    cpu.sfc = variant;
    cpu.dfc = variant + 1;
    cpu.pc_base = 0;
    cpu.pc_ptr = cpu.pc_base_ptr = nullptr;
    set_pc(0x200100 + variant * 2);
    timer_reload = static_cast<uint8_t>(0xB2 + variant);
    cpu_events = (variant & 1) ? uint32_t(EV_STOPPED) : 0;
    pending_irq_level = variant % 8 == 0 ? -1 : static_cast<int32_t>(variant % 7) + 1;
}

void write_bytes(const std::string& path, const std::vector<uint8_t>& b) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

void gzip_to(const std::string& path, const std::vector<uint8_t>& content) {
    gzFile f = gzopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    gzwrite(f, content.data(), static_cast<unsigned>(content.size()));
    gzclose(f);
}

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}

class Snapshot : public HwTest {
protected:
    std::string dir;
    void SetUp() override {
        HwTest::SetUp();
        settings_reset();
        paths_reset();
        forget_save_failures();
        dir = make_temp_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::snprintf(settings.base_dir, sizeof settings.base_dir, "%s", dir.c_str());
    }
};

}  // namespace

TEST_F(Snapshot, RoundTripRestoresTheSavedMachine) {
    for (uint32_t variant : {1u, 2u}) {
        SCOPED_TRACE(variant);
        set_machine(variant);
        MachineImage saved = MachineImage::take();
        std::string path = dir + "/round.stz";
        ASSERT_EQ(state_save(path.c_str()), 0);
        EXPECT_EQ(get_pc(), saved.pc);  // saving leaves execution where it was

        set_machine(variant + 5);  // differs in every part, events included
        ASSERT_EQ(state_load(path.c_str()), 0);
        expect_same(saved, MachineImage::take());
        EXPECT_EQ(lcd_base(), ram + 8 * (0x0888 + variant * 0x100));
        EXPECT_TRUE(cpu_events & EV_IRQ_NEXT);
    }
}

TEST_F(Snapshot, StreamLayout) {
    set_machine(3);
    std::string path = dir + "/layout.stz";
    ASSERT_EQ(state_save(path.c_str()), 0);
    std::vector<uint8_t> raw = read_bytes(path);
    ASSERT_GE(raw.size(), 2u);
    EXPECT_EQ(raw[0], 0x1F);  // a gzip stream
    EXPECT_EQ(raw[1], 0x8B);

    std::vector<uint8_t> b = gunzip(path);
    const size_t R = 262144;
    ASSERT_EQ(b.size(), 262292u);
    EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 4), (std::vector<uint8_t>{0x00, 0x00, 0x04, 0x00}));
    EXPECT_EQ(std::memcmp(b.data() + 4, ram, R), 0);
    EXPECT_EQ(std::memcmp(b.data() + 4 + R, io_ports, 32), 0);
    const size_t cpu_at = 36 + R;
    EXPECT_EQ(le32(b, cpu_at + 0), cpu.d[0]);
    EXPECT_EQ(le32(b, cpu_at + 28), cpu.d[7]);
    EXPECT_EQ(le32(b, cpu_at + 32), cpu.a[0]);
    EXPECT_EQ(le32(b, cpu_at + 60), cpu.a[7]);
    EXPECT_EQ(le32(b, cpu_at + 64), cpu.other_sp);
    EXPECT_EQ(b[cpu_at + 68] | b[cpu_at + 69] << 8, 0x2319);
    EXPECT_EQ(b[cpu_at + 70], 0);     // t
    EXPECT_EQ(b[cpu_at + 71], 1);     // s
    EXPECT_EQ(b[cpu_at + 72], 1);     // x
    EXPECT_EQ(b[cpu_at + 73], 1);     // stopped
    EXPECT_EQ(b[cpu_at + 74], 4 + 1); // the pending level, + 1
    EXPECT_EQ(b[cpu_at + 75], 0);
    EXPECT_EQ(le32(b, cpu_at + 76), 3u);  // mask
    EXPECT_EQ(le32(b, cpu_at + 80), 0x200106u);  // pc_base
    EXPECT_EQ(le32(b, cpu_at + 96), 3u);  // sfc
    EXPECT_EQ(le32(b, cpu_at + 100), 4u); // dfc
    EXPECT_EQ(le32(b, 140 + R), 0xB5u);   // timer_reload
    EXPECT_EQ(le32(b, 144 + R), uint32_t(EV_STOPPED));
}

// A load that fails changes nothing: the header is refused, or the record
// does not arrive whole and intact.
TEST_F(Snapshot, DamagedOrForeignStreamsAreRefusedAndChangeNothing) {
    set_machine(4);
    std::string good = dir + "/good.stz";
    ASSERT_EQ(state_save(good.c_str()), 0);
    const std::vector<uint8_t> gz = read_bytes(good);
    const std::vector<uint8_t> plain = gunzip(good);
    ASSERT_EQ(plain.size(), snapshot_stream_size_for(MACHINE_RAM_BYTES));

    struct Case {
        const char* what;
        std::vector<uint8_t> file;  // written as is
    };
    std::vector<uint8_t> small = plain;
    small[2] = 0x02;  // 131,072: a 128 KB machine's snapshot
    auto cut = [&](size_t n) { return std::vector<uint8_t>(gz.begin(), gz.end() - static_cast<long>(n)); };
    auto flipped = [&](std::vector<uint8_t> b, size_t at, int bit) {
        b[at] ^= static_cast<uint8_t>(1 << bit);
        return b;
    };
    std::vector<Case> cases = {
        {"compressed stream cut in half", {gz.begin(), gz.begin() + gz.size() / 2}},
        {"last compressed bytes cut off", cut(16)},
        {"checksum damaged", flipped(gz, gz.size() - 8, 7)},
        {"length in the trailer damaged", flipped(gz, gz.size() - 3, 0)},
        {"a bit flipped in the compressed data", flipped(gz, gz.size() / 2, 3)},
        {"a bit flipped near the start", flipped(gz, 12, 0)},
        {"trailer cut off and a bit flipped", flipped(cut(8), gz.size() / 3, 5)},
        {"bytes after the stream", [&] {
             std::vector<uint8_t> b = gz;
             b.push_back(0);
             return b;
         }()},
        {"not gzip: the record uncompressed", plain},
        {"not gzip: a zlib stream", [&] {
             uLongf n = compressBound(static_cast<uLong>(plain.size()));
             std::vector<uint8_t> z(n);
             compress(z.data(), &n, plain.data(), static_cast<uLong>(plain.size()));
             z.resize(n);
             return z;
         }()},
        {"empty file", {}},
        {"three bytes", {0x00, 0x00, 0x04}},
    };
    // Cut anywhere in the 8-byte trailer (CRC-32 and length) or just before it.
    for (size_t n = 1; n <= 10; n++) cases.push_back({"cut at the end", cut(n)});
    struct PlainCase {
        const char* what;
        std::vector<uint8_t> content;  // gzipped before writing
    };
    std::vector<PlainCase> plain_cases = {
        {"record one byte short", {plain.begin(), plain.end() - 1}},
        {"header only", {plain.begin(), plain.begin() + 4}},
        {"RAM cut short", {plain.begin(), plain.begin() + 100000}},
        {"RAM size of a 128 KB machine", small},
    };
    std::string path = dir + "/bad.stz";
    for (const PlainCase& p : plain_cases) {
        std::string name = dir + "/" + std::to_string(cases.size()) + ".stz";
        gzip_to(name, p.content);
        cases.push_back({p.what, read_bytes(name)});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(c.file.size()) + " bytes");
        write_bytes(path, c.file);
        set_machine(5);
        MachineImage before = MachineImage::take();
        EXPECT_EQ(state_load(path.c_str()), 1);
        expect_same(before, MachineImage::take());
    }
    EXPECT_EQ(state_load((dir + "/missing.stz").c_str()), 1);
    // The intact file still loads.
    EXPECT_EQ(state_load(good.c_str()), 0);
}

TEST(SnapshotSmallRam, A256KSnapshotIsRefusedBy128KMachine) {
    std::string dir = make_temp_dir("SnapshotSmallRam");
    init_machine(256);
    std::string path = dir + "/big.stz";
    ASSERT_EQ(state_save(path.c_str()), 0);
    init_machine(128);
    set_machine(6);
    MachineImage before = MachineImage::take();
    EXPECT_EQ(state_load(path.c_str()), 1);
    expect_same(before, MachineImage::take());
    ASSERT_EQ(state_save(path.c_str()), 0);
    EXPECT_EQ(gunzip(path).size(), snapshot_stream_size_for(128 * 1024));
    EXPECT_EQ(state_load(path.c_str()), 0);
}

// A save that fails reports it and leaves the previous file as it was, with
// no temporary file left behind.
TEST_F(Snapshot, FailedSaveKeepsThePreviousFile) {
    set_machine(7);
    std::string path = dir + "/keep.stz";
    ASSERT_EQ(state_save(path.c_str()), 0);
    const std::vector<uint8_t> before = read_bytes(path);
    set_machine(8);

    struct Case {
        const char* what;
        void (*arrange)(const std::string& path);
        void (*undo)(const std::string& path);
    } cases[] = {
        {"file size limit: writes fail",
         [](const std::string&) {
             signal(SIGXFSZ, SIG_IGN);
             rlimit lim{16384, RLIM_INFINITY};
             setrlimit(RLIMIT_FSIZE, &lim);
         },
         [](const std::string&) {
             rlimit lim{RLIM_INFINITY, RLIM_INFINITY};
             setrlimit(RLIMIT_FSIZE, &lim);
         }},
        {"temporary file cannot be created",
         [](const std::string& p) { fs::create_directories(p + ".tmp/x"); },
         [](const std::string& p) { fs::remove_all(p + ".tmp"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange(path);
        EXPECT_EQ(state_save(path.c_str()), 1);
        c.undo(path);
        EXPECT_TRUE(read_bytes(path) == before);
        EXPECT_FALSE(fs::exists(path + ".tmp"));
    }

    // The target itself not replaceable (a directory): failure, nothing left.
    std::string dir_target = dir + "/adir";
    fs::create_directories(dir_target + "/x");
    EXPECT_EQ(state_save(dir_target.c_str()), 1);
    EXPECT_FALSE(fs::exists(dir_target + ".tmp"));

    set_machine(9);
    ASSERT_EQ(state_load(path.c_str()), 0);
    EXPECT_EQ(cpu.sfc, 7u);  // the machine of the first save
}

TEST_F(Snapshot, MemoryFileIsWrittenOnlyAfterStartUp) {
    std::string path = dir + "/ti92.mem";
    std::snprintf(mem_path, sizeof mem_path, "%s", path.c_str());
    startup_pending = 1;
    EXPECT_EQ(memory_file_save(), 0);
    EXPECT_FALSE(fs::exists(path));
    startup_pending = 0;
    EXPECT_EQ(memory_file_save(), 0);
    EXPECT_EQ(gunzip(path).size(), snapshot_stream_size_for(MACHINE_RAM_BYTES));
    mem_path[0] = '\0';
    fs::remove(path);
    EXPECT_EQ(memory_file_save(), 0);
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(Snapshot, Slots) {
    // No "save" directory: the save fails and the slot stays absent.
    EXPECT_EQ(slot_save(2), 1);
    slot_refresh();
    EXPECT_EQ(settings.slots[2].exists, 0);

    fs::create_directories(dir + "/save");
    set_machine(11);
    MachineImage saved = MachineImage::take();
    ASSERT_EQ(slot_save(2), 0);
    EXPECT_EQ(settings.slots[2].exists, 1);
    struct stat st;
    ASSERT_EQ(stat((dir + "/save/sav_2.stz").c_str(), &st), 0);
    EXPECT_EQ(settings.slots[2].time, static_cast<int32_t>(st.st_mtime));

    set_machine(12);
    ASSERT_EQ(slot_load(2), 0);
    expect_same(saved, MachineImage::take());

    settings.slots[2] = {0, 0};
    slot_refresh();
    for (int n = 0; n < 5; n++) EXPECT_EQ(settings.slots[n].exists, n == 2 ? 1 : 0) << n;
    EXPECT_EQ(settings.slots[2].time, static_cast<int32_t>(st.st_mtime));

    EXPECT_EQ(slot_delete(2), 0);
    EXPECT_EQ(settings.slots[2].exists, 0);
    EXPECT_EQ(settings.slots[2].time, 0);
    EXPECT_FALSE(fs::exists(dir + "/save/sav_2.stz"));
    EXPECT_EQ(slot_delete(2), -1);
    EXPECT_EQ(slot_load(2), 1);

    // Numbers outside 0-4 touch no file.
    for (int n : {5, 6, 100, -1}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(slot_save(n), 1);
        EXPECT_EQ(slot_load(n), 1);
        EXPECT_EQ(slot_delete(n), 1);
    }
    EXPECT_FALSE(fs::exists(dir + "/save/sav_5.stz"));
}

// A slot file dated after January 2038 (a clock set late, a file copied from
// another machine) is still a slot: on a 32-bit system stat fails on it
// unless times are 64 bits wide.
TEST_F(Snapshot, SlotDatedAfter2038StillExists) {
    static_assert(sizeof(time_t) >= 8, "time_t must hold dates after 2038");
    fs::create_directories(dir + "/save");
    ASSERT_EQ(slot_save(1), 0);
    const timespec times[2] = {{2208988800, 0}, {2208988800, 0}};  // 2040-01-01
    ASSERT_EQ(utimensat(AT_FDCWD, (dir + "/save/sav_1.stz").c_str(), times, 0), 0);
    settings.slots[1] = {0, 0};
    slot_refresh();
    EXPECT_EQ(settings.slots[1].exists, 1);
}

TEST_F(Snapshot, SlotPathThatWouldNotFitIsRefused) {
    ASSERT_LT(dir.size(), 110u);
    std::string deep = dir + "/" + std::string(120 - dir.size(), 'd');
    ASSERT_LT(deep.size(), sizeof settings.base_dir);
    fs::create_directories(deep + "/save");
    std::snprintf(settings.base_dir, sizeof settings.base_dir, "%s", deep.c_str());
    EXPECT_EQ(slot_save(0), 1);
    slot_refresh();
    EXPECT_EQ(settings.slots[0].exists, 0);
    EXPECT_TRUE(fs::is_empty(deep + "/save"));
}

// Beside each snapshot lies the record of the ROM it was made with; a slot
// from another ROM is refused, one without a (matching) record loads as
// before, and deleting the slot deletes its record.
TEST_F(Snapshot, SlotFromAnotherRomIsRefused) {
    fs::create_directories(dir + "/save");
    const std::string slot = dir + "/save/sav_1.stz";
    set_machine(11);
    ASSERT_EQ(slot_save(1), 0);
    char expected[128];
    std::snprintf(expected, sizeof expected, "rom_crc32=%08lx\nrom_size=1048576\nfile_crc32=%08lx\nfile_size=%zu\n",
                  crc32(0L, rom, rom_size), [&] {
                      std::vector<uint8_t> b = read_bytes(slot);
                      return crc32(0L, b.data(), static_cast<uInt>(b.size()));
                  }(),
                  read_bytes(slot).size());
    const std::vector<uint8_t> rec = read_bytes(slot + ".rom");
    EXPECT_EQ(std::string(rec.begin(), rec.end()), expected);

    rom[100] ^= 1;  // another ROM
    set_machine(12);
    MachineImage before = MachineImage::take();
    EXPECT_EQ(slot_load(1), 1);
    expect_same(before, MachineImage::take());
    rom[100] ^= 1;
    EXPECT_EQ(slot_load(1), 0) << "the ROM it was made with";

    // A record that no longer describes the file beside it (the slot was
    // replaced by hand with another snapshot) counts as none.
    set_machine(13);
    const std::string other = dir + "/other.stz";
    ASSERT_EQ(state_save(other.c_str()), 0);
    write_bytes(slot, read_bytes(other));
    rom[100] ^= 1;
    set_machine(14);
    EXPECT_EQ(slot_load(1), 0);
    EXPECT_EQ(cpu.sfc, 13u);
    // No record at all (an older program's file): loads as before.
    fs::remove(slot + ".rom");
    set_machine(15);
    EXPECT_EQ(slot_load(1), 0);
    EXPECT_EQ(cpu.sfc, 13u);

    ASSERT_EQ(slot_save(1), 0);
    ASSERT_TRUE(fs::exists(slot + ".rom"));
    EXPECT_EQ(slot_delete(1), 0);
    EXPECT_FALSE(fs::exists(slot + ".rom"));
}

// Output of `body` on standard output.
template <class F>
std::string stdout_of(F body) {
    testing::internal::CaptureStdout();
    body();
    return testing::internal::GetCapturedStdout();
}

class MemoryFile : public Snapshot {
protected:
    std::string mem;
    void SetUp() override {
        Snapshot::SetUp();
        mem = dir + "/ti92.mem";
        std::snprintf(mem_path, sizeof mem_path, "%s", mem.c_str());
        startup_pending = 0;
    }
};

// A memory file saved with another ROM is moved aside under that ROM's
// CRC-32 (never over an earlier one), the calculator boots from the new
// ROM, and the file renamed back by hand loads under its own ROM again.
TEST_F(MemoryFile, FromAnotherRomIsMovedAsideAndLoadsAgainUnderItsRom) {
    set_machine(21);
    ASSERT_EQ(memory_file_save(), 0);
    const std::vector<uint8_t> saved = read_bytes(mem);
    char crc_a[9];
    std::snprintf(crc_a, sizeof crc_a, "%08lx", crc32(0L, rom, rom_size));
    const std::string aside = mem + "." + crc_a;
    write_bytes(aside, {'e', 'a', 'r', 'l', 'i', 'e', 'r'});  // the name is taken

    rom[0] ^= 0x80;
    std::string out = stdout_of([] { EXPECT_EQ(memory_file_load(), 1); });
    EXPECT_EQ(out, mem + " was saved with another ROM: kept as " + aside +
                       ".1, the calculator starts from this ROM.\n");
    EXPECT_FALSE(fs::exists(mem));
    EXPECT_TRUE(read_bytes(aside + ".1") == saved);
    EXPECT_TRUE(fs::exists(aside + ".1.rom")) << "the record moves with it";
    EXPECT_EQ(read_bytes(aside).size(), 7u) << "the earlier file is untouched";
    EXPECT_EQ(cpu.mask, 7) << "booted from the ROM (set_machine left mask 3)";
    set_machine(22);
    ASSERT_EQ(memory_file_save(), 0) << "the new ROM's memory";
    EXPECT_TRUE(fs::exists(mem));

    rom[0] ^= 0x80;  // back to the first ROM; its file renamed back by hand
    fs::rename(aside + ".1", mem);
    set_machine(23);
    out = stdout_of([] { EXPECT_EQ(memory_file_load(), 0); });
    EXPECT_EQ(out, "");
    EXPECT_EQ(cpu.sfc, 21u);
}

// The one memory file of an earlier layout becomes this ROM's own file
// (record and all) only where this ROM has none yet, and only when it was
// not saved with another ROM; it is then restored from its new name.
TEST_F(MemoryFile, TakeOverMovesTheEarlierFileOnlyToItsOwnRom) {
    const std::string earlier = dir + "/earlier.mem";
    struct Case {
        const char* what;
        bool earlier_exists, earlier_record, other_rom, own_exists, stale_own_record;
        bool moved;
    } cases[] = {
        {"saved with this ROM", true, true, false, false, false, true},
        {"saved with no record", true, false, false, false, false, true},
        {"saved with another ROM", true, true, true, false, false, false},
        {"this ROM has its own file", true, true, false, true, false, false},
        {"no earlier file", false, false, false, false, false, false},
        {"a stale record at the new name", true, true, false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& f : {mem, earlier}) {
            fs::remove(f);
            fs::remove(f + ".rom");
        }
        set_machine(31);
        if (c.earlier_exists) {
            ASSERT_EQ(state_save(earlier.c_str()), 0);
        }
        if (!c.earlier_record) fs::remove(earlier + ".rom");
        if (c.own_exists) {
            set_machine(32);
            ASSERT_EQ(state_save(mem.c_str()), 0);
        }
        if (c.stale_own_record) write_bytes(mem + ".rom", {'x'});
        const std::vector<uint8_t> earlier_bytes = c.earlier_exists ? read_bytes(earlier) : std::vector<uint8_t>{};
        const std::vector<uint8_t> earlier_record = c.earlier_record ? read_bytes(earlier + ".rom") : std::vector<uint8_t>{};
        if (c.other_rom) rom[0] ^= 0x80;

        const std::string out = stdout_of([&] { EXPECT_EQ(memory_file_take_over(earlier.c_str()), c.moved ? 0 : 1); });
        if (c.moved) {
            EXPECT_EQ(out, mem + " is this ROM's memory file now: moved from " + earlier + ".\n");
            EXPECT_FALSE(fs::exists(earlier));
            EXPECT_TRUE(read_bytes(mem) == earlier_bytes);
            EXPECT_EQ(fs::exists(mem + ".rom"), c.earlier_record);
            if (c.earlier_record) {
                EXPECT_TRUE(read_bytes(mem + ".rom") == earlier_record);
            }
            set_machine(33);
            EXPECT_EQ(stdout_of([] { EXPECT_EQ(memory_file_load(), 0); }), "");
            EXPECT_EQ(cpu.sfc, 31u) << "restored from the file taken over";
        } else {
            EXPECT_EQ(out, "");
            EXPECT_EQ(fs::exists(earlier), c.earlier_exists);
            if (c.earlier_exists) {
                EXPECT_TRUE(read_bytes(earlier) == earlier_bytes) << "left as it was";
            }
            EXPECT_EQ(fs::exists(mem), c.own_exists);
        }
        if (c.other_rom) rom[0] ^= 0x80;
    }
}

// Every kind of memory file that cannot be loaded: the machine is left as
// it was, start-up boots from ROM, and the first save of the run moves the
// user's file aside to ti92.mem.bad (said once) instead of replacing it.
struct Damage {
    const char* what;
    bool unprivileged;  // run as a user who cannot read the file
    void (*make)(const std::string& path, const std::vector<uint8_t>& good);
};

std::vector<uint8_t> cut_by(const std::vector<uint8_t>& b, size_t n) { return {b.begin(), b.end() - long(n)}; }

const Damage damages[] = {
    {"truncated inside the trailer", false, [](const std::string& p, const auto& g) { write_bytes(p, cut_by(g, 3)); }},
    {"truncated mid-stream", false, [](const std::string& p, const auto& g) { write_bytes(p, cut_by(g, g.size() / 2)); }},
    {"a flipped bit", false,
     [](const std::string& p, const auto& g) {
         std::vector<uint8_t> b = g;
         b[b.size() / 2] ^= 0x10;
         write_bytes(p, b);
     }},
    {"not gzip", false, [](const std::string& p, const auto&) { write_bytes(p, std::vector<uint8_t>(300000, 'x')); }},
    {"a 128 KB machine's snapshot", false,
     [](const std::string& p, const auto&) {
         std::vector<uint8_t> plain(snapshot_stream_size_for(128 * 1024), 0);
         plain[2] = 0x02;
         gzip_to(p, plain);
     }},
    {"a FIFO", false, [](const std::string& p, const auto&) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
    {"a directory", false, [](const std::string& p, const auto&) { fs::create_directories(p + "/inside"); }},
    {"unreadable", true,
     [](const std::string& p, const auto& g) {
         write_bytes(p, g);
         chmod(p.c_str(), 0);
     }},
};

TEST_F(MemoryFile, RefusedFileIsMovedAsideBeforeTheFirstSave) {
    GRAPHITE_SKIP_UNLESS_FORK();
    set_machine(31);
    ASSERT_EQ(state_save((dir + "/good").c_str()), 0);
    const std::vector<uint8_t> good = read_bytes(dir + "/good");
    signal(SIGALRM, SIG_DFL);
    alarm(30);  // a FIFO that blocks fails the test instead of hanging it
    int n = 0;
    const ChildFolder reachable("memory-file");  // for the case run as a user
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        const std::string folder = (d.unprivileged ? reachable.path : dir) + "/case" + std::to_string(n++);
        fs::create_directories(folder);
        const std::string path = folder + "/ti92.mem";
        std::snprintf(mem_path, sizeof mem_path, "%s", path.c_str());
        d.make(path, good);
        const auto type_before = fs::symlink_status(path).type();
        // Bytes are compared for files only: opening the FIFO would wait.
        auto bytes_of = [](const std::string& p) {
            return fs::is_regular_file(p) ? read_bytes(p) : std::vector<uint8_t>{};
        };
        const std::vector<uint8_t> bytes_before = bytes_of(path);

        // Each check is a bit of the result, so that the unreadable case
        // can run as a user for whom it is unreadable.
        auto flow = [&]() -> int {
            int failed = 0;
            set_machine(32);
            MachineImage before = MachineImage::take();
            if (state_load(path.c_str()) != 1) failed |= 1;
            MachineImage after = MachineImage::take();
            if (after.ram_copy != before.ram_copy || after.regs != before.regs || after.pc != before.pc) failed |= 2;
            if (memory_file_load() != 1) failed |= 4;
            std::fflush(stdout);
            set_machine(33);
            if (memory_file_save() != 0) failed |= 8;
            if (memory_file_save() != 0) failed |= 16;  // says nothing more
            if (state_load(path.c_str()) != 0 || cpu.sfc != 33) failed |= 32;
            return failed;
        };
        std::string out;
        int failed;
        if (d.unprivileged) {
            give_to_child(folder);
            failed = run_in_child(flow, &out, true);
        } else {
            out = stdout_of([&] { failed = flow(); });
        }
        EXPECT_EQ(failed, 0);
        EXPECT_EQ(out, path + " could not be loaded at start-up: kept as " + path + ".bad.\n");
        EXPECT_EQ(fs::symlink_status(path + ".bad").type(), type_before) << "the user's file, moved aside";
        if (d.unprivileged) chmod((path + ".bad").c_str(), 0600);
        EXPECT_TRUE(bytes_of(path + ".bad") == bytes_before);
        EXPECT_FALSE(fs::exists(path + ".bad.1"));
    }
    alarm(0);
}

// A memory file that is a symbolic link is the user's name for it: what is
// moved aside is the link, in the program's folder, never what it points
// to, and the new file is written at the link's name. The targets are made
// in the test's own folder: a folder with a file in it, a FIFO, a device
// node (only root can make one), and a snapshot saved under another ROM.
TEST_F(MemoryFile, LinkIsMovedAsideNeverItsTarget) {
    set_machine(41);
    const fs::path folder = dir;
    const std::string other_rom_snapshot = (folder / "stored.mem").string();
    ASSERT_EQ(memory_file_save(), 0);
    fs::rename(mem, other_rom_snapshot);  // its record stays ti92.mem's
    struct Case {
        const char* what;
        const char* target;
        bool (*make)(const std::string& target);  // false: cannot be made here
        const char* aside;  // the suffix the link is moved to
    } cases[] = {
        // First, while the record beside the link is still the snapshot's.
        {"a link to a snapshot of another ROM", "stored.mem", [](const std::string&) { return true; }, nullptr},
        {"a link to a folder", "docs",
         [](const std::string& t) {
             fs::create_directories(t);
             write_bytes(t + "/notes", {'k', 'e', 'e', 'p'});
             return true;
         },
         ".bad"},
        {"a link to a FIFO", "pipe", [](const std::string& t) { return mkfifo(t.c_str(), 0600) == 0; }, ".bad"},
        // The same device as /dev/full, which fails every write.
        {"a link to a device node", "full",
         [](const std::string& t) { return geteuid() == 0 && mknod(t.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0; },
         ".bad"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string target = (folder / c.target).string();
        if (!c.make(target)) {
            std::printf("SKIPPED: %s: cannot be made here (a device node needs root)\n", c.what);
            continue;
        }
        fs::remove(mem);
        fs::create_symlink(c.target, mem);
        const auto target_type = fs::symlink_status(target).type();
        set_machine(42);
        std::string aside = mem + (c.aside ? c.aside : "");
        if (!c.aside) {
            char crc[9];
            std::snprintf(crc, sizeof crc, "%08lx", crc32(0L, rom, rom_size));
            aside += std::string(".") + crc;
            rom[0] ^= 0x80;  // the snapshot's ROM is another one now
        }
        stdout_of([] { EXPECT_EQ(memory_file_load(), 1); });
        if (!c.aside) rom[0] ^= 0x80;
        set_machine(43);
        stdout_of([] { EXPECT_EQ(memory_file_save(), 0); });

        EXPECT_TRUE(fs::is_symlink(aside)) << "the link itself, moved aside";
        if (fs::is_symlink(aside)) {
            EXPECT_EQ(fs::read_symlink(aside), c.target);
        }
        EXPECT_EQ(fs::symlink_status(target).type(), target_type) << "the target, where it was";
        EXPECT_FALSE(fs::exists(target + ".bad"));
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(mem))) << "the new file at the link's name";
        EXPECT_EQ(state_load(mem.c_str()), 0);
        EXPECT_EQ(cpu.sfc, 43u);
        if (fs::is_directory(target)) {
            EXPECT_EQ(read_bytes(target + "/notes").size(), 4u);
        }
        fs::remove(aside);
        fs::remove(aside + ".rom");
    }
    EXPECT_EQ(read_bytes(other_rom_snapshot).empty(), false);
}

// A later refused file never replaces an earlier one: .bad, .bad.1, ...
TEST_F(MemoryFile, RefusedFilesAreNumberedNeverReplaced) {
    for (int run = 0; run < 3; run++) {
        write_bytes(mem, {'d', 'a', 'm', 'a', 'g', 'e', static_cast<uint8_t>('0' + run)});
        stdout_of([] { memory_file_load(); });
        stdout_of([] { ASSERT_EQ(memory_file_save(), 0); });
    }
    EXPECT_EQ(read_bytes(mem + ".bad").back(), '0');
    EXPECT_EQ(read_bytes(mem + ".bad.1").back(), '1');
    EXPECT_EQ(read_bytes(mem + ".bad.2").back(), '2');
    EXPECT_EQ(state_load(mem.c_str()), 0);
}

// The pending interrupt level goes through a snapshot file as level + 1 in
// the processor block's two spare bytes. Files of earlier builds hold 0
// there and load with none pending, as does any value no level gives.
TEST_F(Snapshot, PendingLevelGoesThroughTheFile) {
    const std::string path = dir + "/pending.stz";
    for (int32_t level : {-1, 1, 4, 7}) {
        SCOPED_TRACE(level);
        set_machine(51);
        pending_irq_level = level;
        ASSERT_EQ(state_save(path.c_str()), 0);
        pending_irq_level = 3;
        ASSERT_EQ(state_load(path.c_str()), 0);
        EXPECT_EQ(pending_irq_level, level);
    }

    set_machine(52);
    std::vector<uint8_t> stream = snapshot_stream();
    const size_t at = 4 + ram_size + 32 + 74;
    struct Case {
        const char* what;
        uint8_t lo, hi;
        int32_t level;
    } cases[] = {
        {"0: a file of an earlier build, none pending", 0, 0, -1},
        {"6: level 5", 6, 0, 5},
        {"1: level 0, which is no level", 1, 0, -1},
        {"9: level 8, beyond the seven", 9, 0, -1},
        {"a high byte: level 256 + 4", 5, 1, -1},
        {"0xFFFF", 0xFF, 0xFF, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stream[at] = c.lo;
        stream[at + 1] = c.hi;
        gzip_to(path, stream);
        pending_irq_level = 2;
        ASSERT_EQ(state_load(path.c_str()), 0);
        EXPECT_EQ(pending_irq_level, c.level);
    }
}

static uint32_t crc_of(const uint8_t* p, size_t n) { return static_cast<uint32_t>(crc32(0L, p, static_cast<uInt>(n))); }

// A save state is the snapshot stream behind a header: "GRAPHITE", format
// version 1, the RAM size and the stream's CRC-32, all little-endian.
TEST_F(Snapshot, SaveStateLayout) {
    set_machine(53);
    ASSERT_EQ(save_state_size(), save_state_size_for(MACHINE_RAM_BYTES));
    ASSERT_EQ(save_state_size(), SAVE_STATE_HEADER_BYTES + snapshot_stream_size());
    std::vector<uint8_t> state(save_state_size() + 8, 0xA5);
    ASSERT_EQ(save_state(state.data(), state.size()), 0);
    EXPECT_EQ(std::string(state.begin(), state.begin() + 8), "GRAPHITE");
    EXPECT_EQ(le32(state, 8), 1u);
    EXPECT_EQ(le32(state, 12), MACHINE_RAM_BYTES);
    const std::vector<uint8_t> stream = snapshot_stream();
    EXPECT_EQ(le32(state, 16), crc_of(stream.data(), stream.size()));
    EXPECT_TRUE(std::equal(stream.begin(), stream.end(), state.begin() + SAVE_STATE_HEADER_BYTES));
    EXPECT_EQ(state[save_state_size()], 0xA5) << "written past the state";

    std::vector<uint8_t> small(save_state_size() - 1, 0xA5);
    EXPECT_EQ(save_state(small.data(), small.size()), 1);
    EXPECT_TRUE(std::all_of(small.begin(), small.end(), [](uint8_t b) { return b == 0xA5; }));
}

// A save state is taken only whole, intact, of this format and of this
// machine; whatever is refused says why and leaves the machine exactly as
// it was.
TEST_F(Snapshot, SaveStatesRefusedLeaveTheMachineAsItWas) {
    set_machine(54);
    std::vector<uint8_t> good(save_state_size());
    ASSERT_EQ(save_state(good.data(), good.size()), 0);
    const MachineImage saved = MachineImage::take();
    const std::vector<uint8_t> stream = snapshot_stream();  // an earlier build's state

    auto with = [&](size_t at, uint32_t v) {
        std::vector<uint8_t> b = good;
        for (int i = 0; i < 4; i++) b[at + i] = static_cast<uint8_t>(v >> 8 * i);
        return b;
    };
    auto flipped = [&](size_t at) {
        std::vector<uint8_t> b = good;
        b[at] ^= 0x04;
        return b;
    };
    auto random_bytes = [](uint32_t state, size_t n) {
        std::vector<uint8_t> b(n);
        for (uint8_t& v : b) {
            state = state * 1103515245u + 12345u;
            v = static_cast<uint8_t>(state >> 16);
        }
        return b;
    };
    const size_t n = good.size();
    const size_t cpu_block = SAVE_STATE_HEADER_BYTES + 4 + MACHINE_RAM_BYTES + 32;
    struct Case {
        const char* what;
        std::vector<uint8_t> state;
        const char* reason;  // part of what `why` says
    };
    std::vector<Case> cases = {
        {"magic: first byte", flipped(0), "header"},
        {"magic: last byte", flipped(7), "header"},
        {"version 0", with(8, 0), "version 0"},
        {"version 2", with(8, 2), "version 2"},
        {"RAM size of a 128 KB machine", with(12, 128 * 1024), "131072 bytes of RAM"},
        {"RAM size 0", with(12, 0), "0 bytes of RAM"},
        {"CRC-32 in the header", flipped(16), "CRC-32"},
        {"a RAM byte", flipped(SAVE_STATE_HEADER_BYTES + 4 + 1000), "CRC-32"},
        {"the processor's program counter", flipped(cpu_block + 80), "CRC-32"},
        {"the last byte (events)", flipped(n - 1), "CRC-32"},
        {"the stream's own RAM size, CRC-32 made to match",
         [&] {
             std::vector<uint8_t> b = good;
             b[SAVE_STATE_HEADER_BYTES + 2] = 0x02;
             const uint32_t crc = crc_of(b.data() + SAVE_STATE_HEADER_BYTES, n - SAVE_STATE_HEADER_BYTES);
             for (int i = 0; i < 4; i++) b[16 + i] = static_cast<uint8_t>(crc >> 8 * i);
             return b;
         }(),
         "another RAM size"},
        {"one byte short", {good.begin(), good.end() - 1}, "bytes long"},
        {"the header alone", {good.begin(), good.begin() + SAVE_STATE_HEADER_BYTES}, "bytes long"},
        {"part of the header", {good.begin(), good.begin() + 12}, "too short"},
        {"empty", {}, "too short"},
        {"one byte long",
         [&] {
             std::vector<uint8_t> b = good;
             b.push_back(0);
             return b;
         }(),
         "bytes long"},
        {"twice over",
         [&] {
             std::vector<uint8_t> b = good;
             b.insert(b.end(), good.begin(), good.end());
             return b;
         }(),
         "bytes long"},
        {"all zeros", std::vector<uint8_t>(n, 0), "header"},
        {"random bytes from start 1", random_bytes(1, n), "header"},
        {"random bytes from start 2", random_bytes(2, n), "header"},
        {"random bytes from start 3", random_bytes(3, n), "header"},
        {"random bytes behind an intact header",
         [&] {
             std::vector<uint8_t> b = random_bytes(4, n);
             std::copy(good.begin(), good.begin() + SAVE_STATE_HEADER_BYTES, b.begin());
             return b;
         }(),
         "CRC-32"},
        {"an earlier build's state: the bare stream", stream, "header"},
        {"the bare stream, padded to a state's length",
         [&] {
             std::vector<uint8_t> b = stream;
             b.resize(n, 0);
             return b;
         }(),
         "header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(c.state.size()) + " bytes");
        set_machine(55);
        const MachineImage before = MachineImage::take();
        std::string why;
        EXPECT_EQ(load_save_state(c.state.data(), c.state.size(), &why), 1);
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        expect_same(before, MachineImage::take());
        EXPECT_EQ(check_save_state(c.state.data(), c.state.size(), MACHINE_RAM_BYTES, nullptr), 1);
    }
    // Checked for a machine of another RAM size, the intact state is refused too.
    std::string why;
    EXPECT_EQ(check_save_state(good.data(), good.size(), 128 * 1024, &why), 1);
    EXPECT_NE(why.find("262144 bytes of RAM"), std::string::npos) << why;

    EXPECT_EQ(check_save_state(good.data(), good.size(), MACHINE_RAM_BYTES, &why), 0);
    ASSERT_EQ(load_save_state(good.data(), good.size(), &why), 0) << why;
    expect_same(saved, MachineImage::take());
}

// A run continued from a save state goes on exactly as the run that was not
// interrupted, whether it was saved at the end of a display frame or where
// an interrupt level stood raised and not yet taken, which the state must
// carry. The tick phase is no part of a state; it is put back as it was at
// the save. The runs are counted in ticks: the display's sample phase,
// which display frames would count by, is no part of a state either.
class SaveStateRun : public ::testing::Test {
protected:
    // The demo ROM on the machine alone, from a hard reset, in a folder of
    // the test's own; no frame hooks, unpaced.
    void SetUp() override {
        const std::string rom = (fs::path(GRAPHITE_RUN_DIR) / "ti92.rom").string();
        if (!fs::exists(rom)) GTEST_SKIP() << "no demo ROM (m68k cross tools missing)";
        enter_test_dir();
        BootOptions boot;
        boot.rom = rom.c_str();
        boot.link_device = false;
        boot.memory = MemoryFileUse::FRESH;
        const BootResult booted = machine_boot(boot);
        ASSERT_TRUE(booted.ok()) << booted.message;
        hw_set_pacing(false);
    }
    void TearDown() override { cpu_wait_hook = nullptr; }
};

// Matrix positions of the two keys the runs press.
constexpr int KEY_A = 75;
constexpr int KEY_ESCAPE = 63;

uint64_t tick_target;
void run_ticks(uint64_t n) {
    tick_target = hw_tick_total + n;
    cpu_wait_hook = [] { return hw_tick_total >= tick_target; };
    cpu_run();
}

TEST_F(SaveStateRun, ContinuesExactlyAsTheUninterruptedRun) {
    run_ticks(64);
    int pending_at_save = 0;
    for (int k = 0; k < 6; k++) {
        const bool pending = k % 2 == 1;
        SCOPED_TRACE(std::to_string(k) + (pending ? ": with a level pending" : ": at a frame's end"));
        run_ticks(16);
        if (pending) {
            // Pass by pass to the next one that ends with a level raised.
            cpu_wait_hook = nullptr;
            for (int pass = 0; pass < 100000 && pending_irq_level == -1; pass++) cpu_step();
            ASSERT_NE(pending_irq_level, -1) << "no pass ended with a level pending";
        }
        pending_at_save += pending_irq_level != -1;
        std::vector<uint8_t> state(save_state_size());
        ASSERT_EQ(save_state(state.data(), state.size()), 0);
        const int phase_ticks = tick_count;
        const int32_t phase_counter = tick_counter;
        const uint64_t total_ticks = hw_tick_total;

        key_matrix[KEY_A] = 1;  // pressed and released in both runs alike
        run_ticks(100);
        key_matrix[KEY_A] = 0;
        run_ticks(100);
        const MachineImage straight = MachineImage::take();

        key_matrix[KEY_ESCAPE] = 1;  // in this run only
        run_ticks(150);
        key_matrix[KEY_ESCAPE] = 0;
        std::string why;
        ASSERT_EQ(load_save_state(state.data(), state.size(), &why), 0) << why;
        tick_count = phase_ticks;
        tick_counter = phase_counter;
        hw_tick_total = total_ticks;
        key_matrix[KEY_A] = 1;
        run_ticks(100);
        key_matrix[KEY_A] = 0;
        run_ticks(100);
        expect_same(straight, MachineImage::take());
    }
    EXPECT_EQ(pending_at_save, 3);
}

// Hard reset reads the vectors through a bank 0 that shows the ROM (a 2 MB
// image through its start marker), then maps RAM there again.
TEST(HardReset, BootsFromTheRomVectors) {
    struct Case {
        const char* what;
        uint32_t rom_bytes;
        long marker_at;  // -1: none
        uint32_t pc;
    } cases[] = {
        {"1 MB: the long at 4", 1u << 20, -1, 0x212344},
        {"2 MB: 8 bytes after the marker", 2u << 20, 0x1F0100, 0x3ABCDE},
        {"2 MB without marker: the long at 4", 2u << 20, -1, 0x212344},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        init_machine(256, c.rom_bytes);
        std::memset(rom, 0, rom_size);
        const uint8_t vectors[8] = {0x00, 0x00, 0x40, 0x00, 0x00, 0x21, 0x23, 0x44};
        std::memcpy(rom, vectors, 8);
        if (c.marker_at >= 0) {
            std::memset(rom + c.marker_at, 0xCC, 4);
            const uint8_t pc[4] = {0x00, 0x3A, 0xBC, 0xDE};
            std::memcpy(rom + c.marker_at + 8, pc, 4);
        }
        std::memset(ram, 0x11, ram_size);
        cpu.mask = 0;
        hard_reset();
        EXPECT_EQ(cpu.a[7], 0x4000u);
        EXPECT_EQ(get_pc(), c.pc);
        EXPECT_EQ(cpu.mask, 7);
        EXPECT_EQ(mem_banks[0].base, ram);
        EXPECT_EQ(mem_banks[0].mask, ram_size - 1);
        EXPECT_EQ(mem_read8(0x000000), 0x11);
    }
}
