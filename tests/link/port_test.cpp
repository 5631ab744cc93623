// The link port's device side: what lies at the link path, and the return
// from a transfer to the device.
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "hw/tick.h"

#include "link_fixture.h"

namespace {

class PortTest : public LinkTest {
protected:
    std::string old_cwd;
    void SetUp() override {
        LinkTest::SetUp();
        char buf[4096];
        ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
        old_cwd = buf;
        // The program opens base_dir + "/dev/ti" with base_dir ".".
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }
    void TearDown() override { ASSERT_EQ(chdir(old_cwd.c_str()), 0); }
};

TEST_F(PortTest, NoDeviceFolder) {
    link_open("./dev/ti");
    EXPECT_EQ(link_poll(), 0);
    EXPECT_EQ(io_read8(REG_LINK_STATUS), 0x40);
    EXPECT_EQ(io_read8(REG_LINK_DATA), 0);
    calc_writes({1, 2, 3});  // dropped
    EXPECT_FALSE(std::filesystem::exists("dev"));
}

TEST_F(PortTest, WrittenBytesComeBackAtTheNextStart) {
    ASSERT_EQ(mkdir("dev", 0755), 0);
    link_open("./dev/ti");
    // The reading side found no file; the writing side created it.
    EXPECT_TRUE(std::filesystem::exists("dev/ti"));
    EXPECT_EQ(link_poll(), 0);
    calc_writes({0x11, 0x22, 0x33});
    EXPECT_EQ(read_bytes("dev/ti"), (Bytes{0x11, 0x22, 0x33}));

    link_open("./dev/ti");  // the next program start
    // Status and data reads alone, with no tick between them, take the
    // bytes one by one: each status read finds the next.
    EXPECT_EQ(calc_reads(), (Bytes{0x11, 0x22, 0x33}));
    // At the end of the file: no byte, and register 0x0F repeats the last one.
    EXPECT_EQ(io_read8(REG_LINK_STATUS), 0x40);
    EXPECT_EQ(io_read8(REG_LINK_DATA), 0x33);
}

// The status register asks the device, but takes no more than the byte the
// calculator will read next: the rest stays with the device.
TEST_F(PortTest, StatusReadTakesOneByteFromTheDevice) {
    ASSERT_EQ(mkdir("dev", 0755), 0);
    ASSERT_EQ(mkfifo("dev/ti", 0600), 0);
    link_open("./dev/ti");
    int peer = open("dev/ti", O_WRONLY | O_NONBLOCK);
    ASSERT_GE(peer, 0);
    EXPECT_EQ(io_read8(REG_LINK_STATUS), 0x40);
    const uint8_t sent[] = {1, 2, 3, 4};
    ASSERT_EQ(write(peer, sent, sizeof sent), 4);
    EXPECT_EQ(io_read8(REG_LINK_STATUS), 0x60);
    EXPECT_EQ(io_read8(REG_LINK_STATUS), 0x60);
    int other = open("dev/ti", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(other, 0);
    uint8_t left[8];
    EXPECT_EQ(read(other, left, sizeof left), 3);
    EXPECT_EQ(left[0], 2);
    EXPECT_EQ(io_read8(REG_LINK_DATA), 1);
    EXPECT_EQ(io_read8(REG_LINK_STATUS), 0x40);
    close(other);
    close(peer);
}

TEST_F(PortTest, FifoWithoutPeerNeverBlocks) {
    ASSERT_EQ(mkdir("dev", 0755), 0);
    ASSERT_EQ(mkfifo("dev/ti", 0600), 0);
    alarm(10);  // a blocking open or read fails the test instead of hanging it
    link_open("./dev/ti");
    EXPECT_EQ(link_poll(), 0);
    // The calculator's own writes come back on a FIFO: the program is its
    // reader.
    calc_writes({0x42});
    EXPECT_EQ(link_poll(), 1);
    EXPECT_EQ(io_read8(REG_LINK_DATA), 0x42);
    // A write the FIFO has no room for is dropped instead of waiting.
    for (int i = 0; i < 70000; i++) io_write8(REG_LINK_DATA, 0x55);
    int drained = 0;
    while (link_poll()) {
        io_read8(REG_LINK_DATA);
        drained++;
    }
    EXPECT_GT(drained, 0);
    EXPECT_LT(drained, 70000);
    alarm(0);
}

TEST_F(PortTest, TransferTakesThePortAndGivesItBack) {
    ASSERT_EQ(mkdir("dev", 0755), 0);
    write_bytes("dev/ti", {0xA5});
    link_open("./dev/ti");
    ASSERT_EQ(link_poll(), 1);  // a device byte is pending when the transfer starts
    write_bytes("v.92p", calc_file("v", 0x0C, counting(3)));
    ASSERT_EQ(load_program("v.92p"), 0);
    EXPECT_EQ(io_read8(REG_LINK_STATUS), 0x60);
    EXPECT_EQ(calc_reads().size(), 13u);
    EXPECT_EQ(io_read8(REG_LINK_STATUS), 0x40);
    calc_writes(CALC_ACK);
    calc_writes(CALC_CTS);
    calc_reads();
    calc_writes(CALC_ACK);
    EXPECT_EQ(calc_reads(), END);
    EXPECT_EQ(transfer_active, 0);
    // Back on the device: the pending byte is still there, and writes go to
    // the file again.
    EXPECT_EQ(io_read8(REG_LINK_STATUS), 0x60);
    EXPECT_EQ(io_read8(REG_LINK_DATA), 0xA5);
    calc_writes({0x77});
    EXPECT_EQ(read_bytes("dev/ti"), (Bytes{0x77}));
}

int open_descriptors() {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) n++;
    return n;
}

// Each start opens the device again and a reset closes it: one process that
// starts the machine many times holds one device's descriptors at most, and
// after a reset the port reads as if nothing were connected.
TEST_F(PortTest, ReopenAndResetCloseTheEarlierDevice) {
    ASSERT_EQ(mkdir("dev", 0755), 0);
    write_bytes("dev/ti", {0xA5});
    const int before = open_descriptors();
    for (int i = 0; i < 20; i++) link_open("./dev/ti");
    EXPECT_EQ(open_descriptors(), before + 2);
    ASSERT_EQ(link_poll(), 1);

    link_enabled = 1;
    link_reset();
    EXPECT_EQ(open_descriptors(), before);
    EXPECT_EQ(link_enabled, 0);
    EXPECT_EQ(link_poll(), 0);
    EXPECT_EQ(io_read8(REG_LINK_STATUS), 0x40);
    calc_writes({0x77});  // nowhere to go
    EXPECT_EQ(read_bytes("dev/ti"), (Bytes{0xA5}));
}

TEST_F(PortTest, OverlongPathOpensNothing) {
    std::string deep = "./" + std::string(70, 'd');
    ASSERT_EQ(mkdir(deep.c_str(), 0755), 0);
    link_open((deep + "/ti").c_str());
    calc_writes({1});
    EXPECT_FALSE(std::filesystem::exists(deep + "/ti"));
}

}  // namespace

namespace {

int no_input() { return 0; }
void no_lcd() {}
bool not_fast() { return false; }

// The tick looks at the device's path once every 1,024 ticks.
class WatchTest : public PortTest {
protected:
    HwFrameHooks installed{};
    void SetUp() override {
        PortTest::SetUp();
        installed = hw_frame_hooks;
        hw_frame_hooks = {no_input, no_lcd, not_fast};
        hw_set_pacing(false);
    }
    void TearDown() override {
        hw_frame_hooks = installed;
        PortTest::TearDown();
    }
    // Runs n ticks and returns what they printed.
    static std::string ticks(int n) {
        testing::internal::CaptureStdout();
        for (int i = 0; i < n; i++) hw_tick();
        return testing::internal::GetCapturedStdout();
    }
};

const char* const REOPENED = "Link device ./dev/ti reopened\n";

}  // namespace

// What the path names changes after the start; a second later the device
// is opened again when it names another file, and kept otherwise.
TEST_F(WatchTest, DevicePathChangesAfterTheStart) {
    struct Case {
        const char* what;
        bool folder_at_start;  // else nothing at all is there
        void (*change)();
        bool reopened;
        Bytes arrive;  // what the calculator then reads
    };
    const Case cases[] = {
        {"the created file replaced by another", true,
         [] {
             std::filesystem::remove("dev/ti");
             write_bytes("dev/ti", {0x5A, 0x5B});
         },
         true, {0x5A, 0x5B}},
        {"folder and file appear", false,
         [] {
             std::filesystem::create_directory("dev");
             write_bytes("dev/ti", {0x11});
         },
         true, {0x11}},
        {"the created file written by another program", true,
         [] {
             std::ofstream f("dev/ti", std::ios::binary | std::ios::app);
             f.put(0x22);
         },
         false, {}},
        {"the created file removed", true, [] { std::filesystem::remove("dev/ti"); }, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all("dev");
        if (c.folder_at_start) {
            ASSERT_EQ(mkdir("dev", 0755), 0);
        }
        machine_reset();
        hw_set_pacing(false);
        link_open("./dev/ti");
        c.change();
        EXPECT_EQ(ticks(1023), "");
        EXPECT_EQ(calc_reads(), Bytes{});
        EXPECT_EQ(ticks(1), c.reopened ? REOPENED : "");
        EXPECT_EQ(calc_reads(), c.arrive);
        EXPECT_EQ(ticks(1024), "");  // once open, the same file stays open
    }
}

namespace {

// A peer's pseudo-terminal: the master end, its slave in raw mode.
struct Pty {
    int master = -1;
    std::string slave;
    Pty() {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
        slave = ptsname(master);
        int s = open(slave.c_str(), O_RDWR | O_NOCTTY);
        termios t{};
        if (s >= 0 && tcgetattr(s, &t) == 0) {
            cfmakeraw(&t);
            tcsetattr(s, TCSANOW, &t);
        }
        if (s >= 0) close(s);
    }
    ~Pty() { close_master(); }
    void close_master() {
        if (master >= 0) close(master);
        master = -1;
    }
    // The bytes the calculator wrote, waiting up to two seconds for n.
    Bytes take(size_t n) const {
        Bytes got;
        for (int i = 0; i < 2000 && got.size() < n; i++) {
            uint8_t b[64];
            ssize_t r = read(master, b, sizeof b);
            if (r > 0) {
                got.insert(got.end(), b, b + r);
            } else {
                usleep(1000);
            }
        }
        return got;
    }
};

// What the calculator reads from the device, waiting up to two seconds
// for n bytes (a pseudo-terminal passes them on a moment later).
Bytes calc_reads_waiting(size_t n) {
    Bytes got;
    for (int i = 0; i < 2000 && got.size() < n; i++) {
        Bytes b = calc_reads();
        got.insert(got.end(), b.begin(), b.end());
        if (b.empty()) usleep(1000);
    }
    return got;
}

}  // namespace

// A peer on a pseudo-terminal starts again: its new terminal usually gets
// the old one's name, so the path names the same file, but the descriptor
// open on the old one has hung up.
TEST_F(WatchTest, PeerOnAPseudoTerminalRestarts) {
    ASSERT_EQ(mkdir("dev", 0755), 0);
    auto first = std::make_unique<Pty>();
    ASSERT_FALSE(first->slave.empty());
    ASSERT_EQ(symlink(first->slave.c_str(), "dev/ti"), 0);
    link_open("./dev/ti");
    ASSERT_EQ(write(first->master, "\x31", 1), 1);
    EXPECT_EQ(calc_reads_waiting(1), Bytes{0x31});
    calc_writes({0x41});
    EXPECT_EQ(first->take(1), Bytes{0x41});

    first.reset();  // the peer goes away, and comes back
    Pty second;
    ASSERT_FALSE(second.slave.empty());
    std::filesystem::remove("dev/ti");
    ASSERT_EQ(symlink(second.slave.c_str(), "dev/ti"), 0);
    EXPECT_EQ(ticks(1024), REOPENED);
    ASSERT_EQ(write(second.master, "\x32", 1), 1);
    EXPECT_EQ(calc_reads_waiting(1), Bytes{0x32});
    calc_writes({0x42});
    EXPECT_EQ(second.take(1), Bytes{0x42});
    EXPECT_EQ(ticks(1024), "");
}
