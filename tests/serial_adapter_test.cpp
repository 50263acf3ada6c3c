#include "link/adapter/serial_adapter_driver.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "link/adapter/virtual_adapters.h"
#include "link/protocol.h"
#include "sim/virtual_port.h"
#include "support/temp_dir.h"

using namespace hb;
using namespace hb::adapter;
using hb::test::TempDir;

namespace {

std::string uniqueDescription() { return "HB-Test-" + std::to_string(getpid()); }

class PublishedAdapter : public ::testing::Test {
protected:
    std::string description = uniqueDescription();
    sim::VirtualPort port;
    SerialAdapterDriver driver;
    Handle h = kInvalidHandle;

    void SetUp() override {
        std::string error;
        ASSERT_TRUE(port.open(description, {4, 0x12345678, "SER42", description}, 16, &error)) << error;
        ASSERT_EQ(driver.openByDescription(description, &h), kOk);
    }
    // The pty hands bytes across in the kernel's own time: wait until they have
    // arrived (a loaded machine may take far longer than usual), never a fixed time.
    void boardSends(std::initializer_list<uint8_t> bytes) {
        const std::vector<uint8_t> v(bytes);
        const uint32_t before = queued();
        ASSERT_EQ(::write(port.masterFd(), v.data(), v.size()), static_cast<ssize_t>(v.size()));
        for (int i = 0; i < 200 && queued() < before + v.size(); ++i) usleep(10000);
    }
    ssize_t boardReads(uint8_t* buffer, size_t size) {
        pollfd p{port.masterFd(), POLLIN, 0};
        if (::poll(&p, 1, 2000) != 1) return -1;
        return ::read(port.masterFd(), buffer, size);
    }
    uint32_t queued() {
        uint32_t rx = 0, tx = 0, ev = 0;
        EXPECT_EQ(driver.getStatus(h, &rx, &tx, &ev), kOk);
        return rx;
    }
};

TEST_F(PublishedAdapter, WritesReachTheBoardAndRepliesAreQueuedAndRead) {
    uint32_t written = 0;
    ASSERT_EQ(driver.write(h, proto::kBoardTestFrame.data(), 5, &written), kOk);
    EXPECT_EQ(written, 5u);
    uint8_t got[8] = {};
    EXPECT_EQ(boardReads(got, sizeof got), 5);
    EXPECT_EQ(got[0], 0x7F);

    boardSends({1, 2, 3, 4, 5, 6, 7});
    EXPECT_EQ(queued(), 7u);
    uint8_t block[5];
    uint32_t n = 0;
    ASSERT_EQ(driver.read(h, block, 5, &n), kOk);
    EXPECT_EQ(n, 5u);
    EXPECT_EQ(block[4], 5);
    EXPECT_EQ(queued(), 2u);
    EXPECT_EQ(driver.purge(h, kPurgeRx | kPurgeTx), kOk);
    EXPECT_EQ(queued(), 0u);
    // A read of bytes that never come returns short after its time-out, without failing.
    ASSERT_EQ(driver.read(h, block, 5, &n), kOk);
    EXPECT_EQ(n, 0u);
}

TEST_F(PublishedAdapter, ASecondProgramFindsTheAdapterInUse) {
    SerialAdapterDriver other;
    Handle second = kInvalidHandle;
    EXPECT_EQ(other.openByDescription(description, &second), kDeviceNotFound);
    driver.close(h);
    EXPECT_EQ(other.openByDescription(description, &second), kOk);
}

TEST_F(PublishedAdapter, SettingsAreAppliedAndThePseudoTerminalRefusesWhatItCannotDo) {
    EXPECT_EQ(driver.setBaudRate(h, 115200), kOk);
    EXPECT_EQ(driver.setBaudRate(h, 14400), kOk);
    EXPECT_EQ(driver.setFlowControl(h, kFlowNone, 0, 0), kOk);
    EXPECT_EQ(driver.setDataCharacteristics(h, kBits8, kStopBits2, kParityNone), kOk);
    EXPECT_EQ(driver.setDataCharacteristics(h, 9, kStopBits1, kParityNone), kInvalidParameter);
    // The adapter stays usable whatever the terminal kept.
    driver.setDataCharacteristics(h, kBits7, kStopBits1, kParityEven);
    boardSends({0x7F, 0x34, 0x43, 0x54, 0x0C});
    EXPECT_EQ(queued(), 5u);
}

TEST_F(PublishedAdapter, DeviceInfoAndEepromComeFromThePublishedFiles) {
    DeviceInfo info;
    ASSERT_EQ(driver.getDeviceInfo(h, &info), kOk);
    EXPECT_EQ(info.type, 4u);
    EXPECT_EQ(info.id, 0x12345678u);
    EXPECT_EQ(info.serial, "SER42");
    EXPECT_EQ(info.description, description);

    uint32_t size = 0;
    ASSERT_EQ(driver.eeUserAreaSize(h, &size), kOk);
    EXPECT_EQ(size, 16u);
    std::vector<uint8_t> data(16);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(0xA0 + i);
    ASSERT_EQ(driver.eeUserAreaWrite(h, data.data(), 16), kOk);
    uint8_t back[64] = {};
    uint32_t got = 0;
    ASSERT_EQ(driver.eeUserAreaRead(h, back, 64, &got), kOk);
    EXPECT_EQ(got, 16u);
    EXPECT_EQ(std::vector<uint8_t>(back, back + 16), data);
    EXPECT_EQ(driver.eeUserAreaWrite(h, back, 17), kInvalidParameter);  // larger than the user area
}

TEST_F(PublishedAdapter, AVanishedAdapterFailsItsCallsAndComesBackWhenPublishedAgain) {
    port.close();
    uint32_t rx = 0, tx = 0, ev = 0, written = 0;
    EXPECT_NE(driver.getStatus(h, &rx, &tx, &ev), kOk);
    EXPECT_NE(driver.write(h, proto::kBoardTestFrame.data(), 5, &written), kOk);
    EXPECT_EQ(driver.close(h), kOk);
    EXPECT_NE(driver.close(h), kOk);  // the handle stays closed
    Handle again = kInvalidHandle;
    EXPECT_EQ(driver.openByDescription(description, &again), kDeviceNotFound);
    std::string error;
    sim::VirtualPort back;
    ASSERT_TRUE(back.open(description, {}, 8, &error)) << error;
    EXPECT_EQ(driver.openByDescription(description, &again), kOk);
    EXPECT_NE(again, h);
}

TEST(VirtualPortTest, AnAdapterServedByAnotherLiveProcessIsLeftAlone) {
    const std::string description = uniqueDescription() + "-taken";
    const std::string folder = virtualAdapterRoot() + "/" + sim::adapterFolderName(description);
    mkdir(virtualAdapterBase().c_str(), 0700);
    mkdir(virtualAdapterRoot().c_str(), 0700);
    mkdir(folder.c_str(), 0700);
    std::ofstream(folder + "/pid") << "1\n";  // process 1 is always alive
    sim::VirtualPort port;
    std::string error;
    EXPECT_FALSE(port.open(description, {}, 8, &error));
    EXPECT_NE(error.find("already published"), std::string::npos);
    port.close();
    EXPECT_EQ(access((folder + "/pid").c_str(), F_OK), 0);  // not removed by the one that gave up
    std::system(("rm -rf " + folder).c_str());
}

TEST(SerialAdapter, CallsOnAHandleNeverOpenedFail) {
    SerialAdapterDriver driver;
    uint32_t rx = 0, tx = 0, ev = 0;
    EXPECT_NE(driver.getStatus(kInvalidHandle, &rx, &tx, &ev), kOk);
    EXPECT_NE(driver.purge(kInvalidHandle, kPurgeRx), kOk);
    Handle h = kInvalidHandle;
    EXPECT_EQ(driver.openByDescription("No such adapter " + uniqueDescription(), &h), kDeviceNotFound);
}

// A scratch folder tree laid out like the published one.
class UntrustedFolders : public ::testing::Test {
protected:
    TempDir tmp{"hbridge-test"};
    const std::string base = tmp.path;
    std::string root;
    void SetUp() override {
        ASSERT_FALSE(base.empty());
        chmod(base.c_str(), 0700);
        root = base + "/adapters";
        mkdir(root.c_str(), 0700);
    }
    void adapter(const std::string& name, const std::string& ttyTarget, mode_t mode = 0700) {
        const std::string dir = root + "/" + name;
        mkdir(dir.c_str(), 0700);
        chmod(dir.c_str(), mode);
        std::ofstream(dir + "/description") << "H-Bridge\n";
        symlink(ttyTarget.c_str(), (dir + "/tty").c_str());
    }
};

TEST_F(UntrustedFolders, OnlyPrivateFoldersWithACharacterDeviceAreListed) {
    const std::string regular = base + "/plain-file";
    std::ofstream(regular) << "not a terminal";
    adapter("a-good", "/dev/null");
    adapter("b-world-writable", "/dev/null", 0777);
    adapter("c-regular-file", regular);
    adapter("d-dangling", base + "/missing");
    const auto found = listVirtualAdapters(root, getuid());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].folder, root + "/a-good");
    EXPECT_EQ(found[0].description, "H-Bridge");
    EXPECT_TRUE(listVirtualAdapters(root, getuid() + 1).empty());  // someone else's folders
    chmod(root.c_str(), 0777);
    EXPECT_TRUE(listVirtualAdapters(root, getuid()).empty());
}

TEST(VirtualAdapters, InfoFileRoundTripsAndToleratesJunk) {
    const DeviceInfo info{4, 0x1D5FA001, "S 1", ""};
    const DeviceInfo back = parseInfo(formatInfo(info));
    EXPECT_EQ(back.type, 4u);
    EXPECT_EQ(back.id, 0x1D5FA001u);
    EXPECT_EQ(back.serial, "S 1");
    const DeviceInfo junk = parseInfo("nonsense\r\nid=zz\ntype=\n");
    EXPECT_EQ(junk.id, 0u);
}

TEST(VirtualAdapters, RealPortsMatchByExactDescription) {
    const std::vector<PortCandidate> ports = {{"/dev/ttyUSB0", "USB Serial"}, {"/dev/ttyUSB1", "H-Bridge"},
                                              {"/dev/ttyUSB2", "H-Bridge"}, {"/dev/ttyACM0", "H-Bridge "}};
    EXPECT_EQ(findPortByDescription(ports, "H-Bridge"), 1u);
    EXPECT_FALSE(findPortByDescription(ports, "h-bridge").has_value());
    EXPECT_FALSE(findPortByDescription({}, "H-Bridge").has_value());
}

}  // namespace
