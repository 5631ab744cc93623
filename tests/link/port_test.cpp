// The link port's device side: what lies at the link path, and the return
// from a transfer to the device.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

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
    // The reading side found no file; the writing side created it, for its
    // owner only (the mask of the process taken off 0700).
    EXPECT_TRUE(std::filesystem::exists("dev/ti"));
    struct stat st{};
    ASSERT_EQ(stat("dev/ti", &st), 0);
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0700 & ~mask);
    EXPECT_EQ(link_poll(), 0);
    calc_writes({0x11, 0x22, 0x33});
    EXPECT_EQ(read_bytes("dev/ti"), (Bytes{0x11, 0x22, 0x33}));

    link_open("./dev/ti");  // the next program start
    Bytes got;
    while (link_poll()) {
        EXPECT_EQ(io_read8(REG_LINK_STATUS), 0x60);
        got.push_back(io_read8(REG_LINK_DATA));
        EXPECT_EQ(link_status(), 0);
    }
    EXPECT_EQ(got, (Bytes{0x11, 0x22, 0x33}));
    // At the end of the file: no byte, and register 0x0F repeats the last one.
    EXPECT_EQ(io_read8(REG_LINK_STATUS), 0x40);
    EXPECT_EQ(io_read8(REG_LINK_DATA), 0x33);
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
