#include "link/adapter/serial_adapter_driver.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <atomic>
#include <functional>
#include <thread>
#include <iterator>
#include <fstream>

#include "link/adapter/change_watch.h"
#include "link/adapter/virtual_adapters.h"
#include "link/protocol.h"
#include "sim/virtual_port.h"
#include "support/capabilities.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

using namespace hb;
using namespace hb::adapter;
using hb::test::TempDir;
using hb::test::waitUntil;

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
        waitUntil([&] { return queued() >= before + v.size(); });
    }
    ssize_t boardReads(uint8_t* buffer, size_t size) {
        pollfd p{port.masterFd(), POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(std::chrono::milliseconds(hb::test::kPatience).count())) != 1) return -1;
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

// The adapter keeps receiving while nobody reads: far more than a tty's 4 KB
// buffer is queued, in order, and read back whole.
TEST_F(PublishedAdapter, ReceivingGoesOnWhileNobodyReads) {
    std::vector<uint8_t> sent(100000);
    for (size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<uint8_t>(i * 7);
    size_t done = 0;
    while (done < sent.size()) {  // the pty takes what its buffer holds; the adapter drains it
        const ssize_t n = ::write(port.masterFd(), sent.data() + done, sent.size() - done);
        if (n > 0) done += static_cast<size_t>(n);
        else usleep(1000);
    }
    waitUntil([&] { return queued() >= sent.size(); });
    ASSERT_EQ(queued(), sent.size());
    std::vector<uint8_t> back(sent.size());
    uint32_t got = 0;
    ASSERT_EQ(driver.read(h, back.data(), static_cast<uint32_t>(back.size()), &got), kOk);
    EXPECT_EQ(got, sent.size());
    EXPECT_EQ(back, sent);
}

// The queue is bounded: past 1 MiB the newest bytes are dropped, once reported.
TEST_F(PublishedAdapter, AFullQueueDropsTheNewestBytesAndSaysSoOnce) {
    const std::vector<uint8_t> block(64 * 1024, 0x5A);
    size_t done = 0;
    const size_t total = RxPump::kCapacity + 64 * 1024;
    while (done < total) {
        const ssize_t n = ::write(port.masterFd(), block.data(), std::min(block.size(), total - done));
        if (n > 0) done += static_cast<size_t>(n);
        else usleep(1000);
    }
    uint32_t rx = 0, tx = 0, ev = 0;
    bool overflow = false;
    waitUntil([&] {
        EXPECT_EQ(driver.getStatus(h, &rx, &tx, &ev), kOk);
        return overflow = (ev & kEventRxOverflow) != 0;
    });
    EXPECT_TRUE(overflow);
    EXPECT_EQ(rx, RxPump::kCapacity);
    ASSERT_EQ(driver.getStatus(h, &rx, &tx, &ev), kOk);
    EXPECT_EQ(ev & kEventRxOverflow, 0u);  // reported once
    EXPECT_EQ(driver.purge(h, kPurgeRx), kOk);
    EXPECT_EQ(queued(), 0u);
}

// The queue's two edges: a short rest moved to the front of the ring after a long
// read, and a write that overflows by a few bytes only, past the queue's last byte.
TEST_F(PublishedAdapter, TheQueueKeepsItsOrderWhenItMovesAndUpToItsLastByte) {
    auto flood = [&](const std::vector<uint8_t>& bytes) {
        for (size_t done = 0; done < bytes.size();) {
            const ssize_t n = ::write(port.masterFd(), bytes.data() + done, bytes.size() - done);
            if (n > 0) done += static_cast<size_t>(n);
            else usleep(1000);
        }
    };
    auto pattern = [](size_t size) {
        std::vector<uint8_t> v(size);
        for (size_t i = 0; i < size; ++i) v[i] = static_cast<uint8_t>(i * 7 % 251);
        return v;
    };
    auto take = [&](size_t n) {
        std::vector<uint8_t> out(n);
        uint32_t got = 0;
        EXPECT_EQ(driver.read(h, out.data(), static_cast<uint32_t>(n), &got), kOk);
        out.resize(got);
        return out;
    };
    // 66,000 read of 70,000 leaves 4,000 behind a head far into the ring.
    const std::vector<uint8_t> sent = pattern(70000);
    flood(sent);
    waitUntil([&] { return queued() >= sent.size(); });
    EXPECT_EQ(take(66000), std::vector<uint8_t>(sent.begin(), sent.begin() + 66000));
    EXPECT_EQ(take(4000), std::vector<uint8_t>(sent.begin() + 66000, sent.end()));

    const std::vector<uint8_t> fill = pattern(RxPump::kCapacity - 3);
    flood(fill);
    waitUntil([&] { return queued() >= fill.size(); });
    flood({0xA1, 0xA2, 0xA3, 0xA4, 0xA5});
    uint32_t rx = 0, tx = 0, ev = 0;
    waitUntil([&] {
        EXPECT_EQ(driver.getStatus(h, &rx, &tx, &ev), kOk);
        return (ev & kEventRxOverflow) != 0;
    });
    ASSERT_EQ(rx, RxPump::kCapacity);
    std::vector<uint8_t> expected = fill;
    expected.insert(expected.end(), {0xA1, 0xA2, 0xA3});
    EXPECT_EQ(take(RxPump::kCapacity), expected);
}

// The reading thread and the program's thread share the queue: a writer floods
// while the program reads, asks for the status and purges. Run under
// ThreadSanitizer (HBRIDGE_TSAN) this proves the sharing sound.
TEST_F(PublishedAdapter, ReadingStatusAndPurgeRaceSafelyWithTheReceivingThread) {
    std::atomic<bool> stop{false};
    std::thread board([&] {
        const uint8_t frame[5] = {1, 0x0C, 1, 0x6E, 0};
        while (!stop) {
            if (::write(port.masterFd(), frame, 5) < 0) usleep(100);
        }
    });
    uint8_t buffer[5];
    uint32_t got = 0, rx = 0, tx = 0, ev = 0;
    for (int i = 0; i < 2000; ++i) {
        EXPECT_EQ(driver.getStatus(h, &rx, &tx, &ev), kOk);
        EXPECT_EQ(driver.read(h, buffer, 5, &got), kOk);
        if (i % 100 == 0) {
            EXPECT_EQ(driver.purge(h, kPurgeRx), kOk);
        }
    }
    stop = true;
    board.join();
}

// An `eeprom` of the wrong kind is a failed call, never a hang, never a write
// into another file, never a size cut down to fit.
TEST_F(PublishedAdapter, AnEepromOfTheWrongKindFailsEveryCall) {
    const std::string eeprom = port.folder() + "/eeprom";
    // Beside the adapters, on their file system (a hard link cannot leave it).
    const std::string victim = virtualAdapterBase() + "/victim-" + std::to_string(getpid());
    struct Cleanup {
        std::string path;
        ~Cleanup() { unlink(path.c_str()); }
    } cleanup{victim};
    struct Case {
        const char* kind;
        std::function<void()> plant;
    };
    const Case cases[] = {
        {"fifo", [&] { ASSERT_EQ(mkfifo(eeprom.c_str(), 0600), 0); }},
        {"hard link", [&] {
             std::ofstream(victim) << std::string(16, 'v');
             ASSERT_EQ(link(victim.c_str(), eeprom.c_str()), 0);
         }},
        {"symbolic link", [&] {
             std::ofstream(victim) << std::string(16, 'v');
             ASSERT_EQ(symlink(victim.c_str(), eeprom.c_str()), 0);
         }},
        {"4 GiB + 64 bytes", [&] {
             std::ofstream(eeprom) << "x";
             ASSERT_EQ(truncate(eeprom.c_str(), (int64_t{1} << 32) + 64), 0);
         }},
        {"one byte over the largest user area", [&] { std::ofstream(eeprom) << std::string(kMaxEepromSize + 1, '\0'); }},
    };
    for (const Case& c : cases) {
        unlink(eeprom.c_str());
        unlink(victim.c_str());
        c.plant();
        uint32_t size = 0, got = 0;
        uint8_t buffer[64] = {};
        const std::vector<uint8_t> data(16, 0xEE);
        EXPECT_NE(driver.eeUserAreaSize(h, &size), kOk) << c.kind;
        EXPECT_NE(driver.eeUserAreaRead(h, buffer, sizeof buffer, &got), kOk) << c.kind;
        EXPECT_NE(driver.eeUserAreaWrite(h, data.data(), 16), kOk) << c.kind;
        std::ifstream in(victim);
        std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!kept.empty()) {
            EXPECT_EQ(kept, std::string(16, 'v')) << c.kind;
        }
    }
    unlink(eeprom.c_str());
}

// An `info` that is junk, not a regular file or too large gives no values.
TEST_F(PublishedAdapter, AnInfoOfTheWrongKindHoldsNoValues) {
    const std::string info = port.folder() + "/info";
    for (int kind = 0; kind < 3; ++kind) {
        unlink(info.c_str());
        if (kind == 0) std::ofstream(info) << "type=abc\nid=1FFFFFFFF\nserial=S\n";
        if (kind == 1) {
            ASSERT_EQ(mkfifo(info.c_str(), 0600), 0);
        }
        if (kind == 2) std::ofstream(info) << "type=0\nid=1D5F4A21\n" << std::string(kMaxSmallFile, '#');
        driver.close(h);
        ASSERT_EQ(driver.openByDescription(description, &h), kOk);
        DeviceInfo got;
        ASSERT_EQ(driver.getDeviceInfo(h, &got), kOk);
        EXPECT_EQ(got.type, kTypeUnknown) << kind;
        EXPECT_FALSE(got.idKnown) << kind;
        EXPECT_EQ(got.description, description);
    }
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
    const int held = takePublisherLock(folder);  // another publisher, alive
    ASSERT_GE(held, 0);
    sim::VirtualPort port;
    std::string error;
    EXPECT_FALSE(port.open(description, {}, 8, &error));
    EXPECT_NE(error.find("already published"), std::string::npos);
    port.close();
    EXPECT_EQ(access((folder + "/" + kAliveFile).c_str(), F_OK), 0);  // not removed by the one that gave up
    ::close(held);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

// A simulator killed outright leaves its folder behind, and the terminal number
// its `tty` names goes to the next terminal opened. The program never opens that
// terminal, and the next simulator takes the folder over.
TEST(VirtualPortTest, AFolderLeftByAKilledSimulatorIsNeverOpenedAndIsTakenOver) {
    const std::string description = uniqueDescription() + "-killed";
    const std::string folder = virtualAdapterRoot() + "/" + sim::adapterFolderName(description);
    struct Cleanup {  // the killed simulator's folder goes, whatever the test finds
        std::string path;
        ~Cleanup() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } cleanup{folder};
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        sim::VirtualPort port;
        std::string error;
        const char ok = port.open(description, {}, 8, &error) ? 1 : 0;
        (void)!::write(ready[1], &ok, 1);
        pause();
        _exit(0);
    }
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 1);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    struct stat link {};
    ASSERT_EQ(lstat((folder + "/tty").c_str(), &link), 0) << "the killed simulator's folder stays";

    // A terminal the user opens now may well get the freed number.
    const int user = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(user, 0);
    ASSERT_EQ(grantpt(user), 0);
    ASSERT_EQ(unlockpt(user), 0);
    SerialAdapterDriver driver;
    Handle h = kInvalidHandle;
    EXPECT_EQ(driver.openByDescription(description, &h), kDeviceNotFound);

    sim::VirtualPort next;
    std::string error;
    ASSERT_TRUE(next.open(description, {}, 8, &error)) << error;
    EXPECT_EQ(driver.openByDescription(description, &h), kOk);
    driver.close(h);
    ::close(user);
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
    std::vector<int> locks;
    void TearDown() override {
        for (int fd : locks) ::close(fd);
    }
    // A folder whose publisher is alive (holds the lock and records the terminal).
    void adapter(const std::string& name, const std::string& ttyTarget, mode_t mode = 0700) {
        const std::string dir = root + "/" + name;
        mkdir(dir.c_str(), 0700);
        std::ofstream(dir + "/description") << "H-Bridge\n";
        symlink(ttyTarget.c_str(), (dir + "/tty").c_str());
        const int lock = takePublisherLock(dir);
        ASSERT_GE(lock, 0);
        ASSERT_TRUE(recordServedTerminal(lock, ttyTarget));
        locks.push_back(lock);
        chmod(dir.c_str(), mode);
    }
};

TEST_F(UntrustedFolders, OnlyFoldersALivePublisherServesAreListed) {
    adapter("a-alive", "/dev/null");
    adapter("b-dead", "/dev/null");
    adapter("c-other-terminal", "/dev/null");
    ::close(locks[1]);  // its publisher died
    locks.erase(locks.begin() + 1);
    ASSERT_TRUE(recordServedTerminal(locks[1], "/dev/zero"));  // serving a terminal the link does not lead to
    adapter("d-no-lock-file", "/dev/null");
    unlink((root + "/d-no-lock-file/" + kAliveFile).c_str());
    const auto found = listVirtualAdapters(root, getuid());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].folder, root + "/a-alive");
    for (const char* name : {"b-dead", "c-other-terminal"})  // nothing is removed
        EXPECT_EQ(access((root + "/" + name + "/tty").c_str(), F_OK), 0) << name;
}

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

// Links and files of another kind are never followed into: a link to a live
// adapter's folder, a description that is a link or a pipe, a folder above the
// adapters that others may write to, a lock file someone else owns.
TEST_F(UntrustedFolders, LinksAndFilesOfAnotherKindAreNeverTrusted) {
    adapter("a-good", "/dev/null");
    ASSERT_EQ(symlink((root + "/a-good").c_str(), (root + "/b-link-to-good").c_str()), 0);
    adapter("c-description-link", "/dev/null");
    const std::string elsewhere = base + "/description";
    std::ofstream(elsewhere) << "H-Bridge\n";
    unlink((root + "/c-description-link/description").c_str());
    ASSERT_EQ(symlink(elsewhere.c_str(), (root + "/c-description-link/description").c_str()), 0);
    adapter("d-description-pipe", "/dev/null");
    unlink((root + "/d-description-pipe/description").c_str());
    ASSERT_EQ(mkfifo((root + "/d-description-pipe/description").c_str(), 0600), 0);
    const auto found = listVirtualAdapters(root, getuid());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].folder, root + "/a-good");

    chmod(base.c_str(), 0777);
    EXPECT_TRUE(listVirtualAdapters(root, getuid()).empty());
    chmod(base.c_str(), 0700);

    if (getuid() == 0) {  // only the superuser can make a device or give a file away
        adapter("f-description-device", "/dev/null");
        unlink((root + "/f-description-device/description").c_str());
        ASSERT_EQ(mknod((root + "/f-description-device/description").c_str(), S_IFCHR | 0600, makedev(1, 3)), 0);
        EXPECT_EQ(listVirtualAdapters(root, getuid()).size(), 1u);  // an empty read is no description
        const std::string taken = root + "/e-taken";
        mkdir(taken.c_str(), 0700);
        const int fd = ::open((taken + "/" + kAliveFile).c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(fchown(fd, 12345, 12345), 0);
        ::close(fd);
        EXPECT_EQ(takePublisherLock(taken), -1);
        EXPECT_EQ(errno, EINVAL);
    }
}

TEST(VirtualAdapters, InfoFileRoundTripsAndJunkIsAbsent) {
    const DeviceInfo info{4, 0x1D5FA001, "S 1", "", true};
    const DeviceInfo back = parseInfo(formatInfo(info));
    EXPECT_EQ(back.type, 4u);
    EXPECT_EQ(back.id, 0x1D5FA001u);
    EXPECT_TRUE(back.idKnown);
    EXPECT_EQ(back.serial, "S 1");
    struct Row {
        const char* text;
        uint32_t type;
        bool idKnown;
        uint32_t id;
    };
    for (const Row& r : {Row{"type=abc\nid=zz\n", kTypeUnknown, false, 0}, Row{"type=4294967297\n", kTypeUnknown, false, 0},
                         Row{"type=4294967295\n", 4294967295u, false, 0}, Row{"type=-1\nid=123456789\n", kTypeUnknown, false, 0},
                         Row{"type=\nid=\n", kTypeUnknown, false, 0}, Row{"type= 4\nid=0x10\n", kTypeUnknown, false, 0},
                         Row{"type=2\r\nid=1d5f4a21\r\n", 2, true, 0x1D5F4A21}, Row{"", kTypeUnknown, false, 0}}) {
        const DeviceInfo i = parseInfo(r.text);
        EXPECT_EQ(i.type, r.type) << r.text;
        EXPECT_EQ(i.idKnown, r.idKnown) << r.text;
        EXPECT_EQ(i.id, r.id) << r.text;
    }
}

TEST(RealPorts, EveryPortWithTheDescriptionMatchesInOrder) {
    const std::vector<PortCandidate> ports = {{"/dev/ttyUSB0", "USB Serial", {}}, {"/dev/ttyUSB1", "H-Bridge", {}},
                                              {"/dev/ttyUSB2", "H-Bridge", {}}, {"/dev/ttyACM0", "H-Bridge ", {}}};
    EXPECT_EQ(portsByDescription(ports, "H-Bridge"), (std::vector<size_t>{1, 2}));
    EXPECT_TRUE(portsByDescription(ports, "h-bridge").empty());
    EXPECT_TRUE(portsByDescription({}, "H-Bridge").empty());
}

// Two boards plugged in: when the first is held by another program or refused,
// the second is reached; the reason the last open failed is kept.
TEST(RealPorts, TheNextMatchingPortIsTriedWhenOneCannotBeOpened) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> refuse;  // path -> reason
        const char* opened;                         // "" when nothing opens
        const char* error;                          // part of lastOpenError
    };
    const Case cases[] = {
        {"first free", {}, "/dev/ttyUSB0", ""},
        {"first in use", {{"/dev/ttyUSB0", "in use by another program"}}, "/dev/ttyUSB2", ""},
        {"first refused", {{"/dev/ttyUSB0", "no permission"}}, "/dev/ttyUSB2", ""},
        {"both refused", {{"/dev/ttyUSB0", "in use by another program"}, {"/dev/ttyUSB2", "no permission"}}, "",
         "no permission"},
    };
    const std::string description = "HB-Real-" + std::to_string(getpid());  // no virtual adapter of that name
    for (const Case& c : cases) {
        std::vector<std::string> tried;
        PortAccess access;
        access.list = [&] {
            DeviceInfo first{5, 0x04036001, "A1", "", true}, second{0, 0x04036001, "B2", "", true};
            return std::vector<PortCandidate>{{"/dev/ttyUSB0", description, first},
                                              {"/dev/ttyUSB1", "USB Serial", {}},
                                              {"/dev/ttyUSB2", description, second}};
        };
        access.open = [&](const std::string& path, std::string* why) {
            tried.push_back(path);
            if (const auto r = c.refuse.find(path); r != c.refuse.end()) {
                *why = path + ": " + r->second;
                return -1;
            }
            return ::open("/dev/null", O_RDWR | O_CLOEXEC);
        };
        SerialAdapterDriver driver(virtualAdapterRoot(), access);
        Handle h = kInvalidHandle;
        const int status = driver.openByDescription(description, &h);
        if (std::string(c.opened).empty()) {
            EXPECT_EQ(status, kDeviceNotFound) << c.name;
            EXPECT_NE(driver.lastOpenError().find(c.error), std::string::npos) << c.name << ": " << driver.lastOpenError();
            continue;
        }
        ASSERT_EQ(status, kOk) << c.name;
        EXPECT_EQ(tried.back(), c.opened) << c.name;
        EXPECT_EQ(driver.lastOpenError(), "") << c.name;
        DeviceInfo info;
        ASSERT_EQ(driver.getDeviceInfo(h, &info), kOk);
        EXPECT_EQ(info.serial, std::string(c.opened) == "/dev/ttyUSB0" ? "A1" : "B2") << c.name;
        EXPECT_EQ(info.description, description);
        driver.close(h);
    }
    SerialAdapterDriver none(virtualAdapterRoot(), PortAccess{[] { return std::vector<PortCandidate>{}; }, nullptr, {}});
    Handle h = kInvalidHandle;
    EXPECT_EQ(none.openByDescription(description, &h), kDeviceNotFound);
    EXPECT_EQ(none.lastOpenError(), "no adapter \"" + description + "\" found") << none.lastOpenError();
}

// What the USB descriptors say, read from a sysfs tree laid out like the kernel's.
TEST(RealPorts, DeviceInfoComesFromTheUsbDescriptors) {
    TempDir sys{"hbridge-sysfs"};
    const std::string device = sys.path + "/devices/usb1/1-2", port = device + "/1-2:1.0/ttyUSB0";
    std::filesystem::create_directories(port);
    std::filesystem::create_directories(sys.path + "/class/tty/ttyUSB0");
    ASSERT_EQ(symlink(port.c_str(), (sys.path + "/class/tty/ttyUSB0/device").c_str()), 0);
    EXPECT_EQ(usbDeviceFolderOfTty("ttyUSB0", sys.path), "");  // no descriptors yet
    struct Case {
        std::map<std::string, std::string> files;
        uint32_t type;
        bool idKnown;
        uint32_t id;
        const char* serial;
        const char* product;
    };
    const Case cases[] = {
        {{{"idVendor", "0403\n"}, {"idProduct", "6001\n"}, {"serial", "A1B2C3\n"}, {"product", "H-Bridge\n"},
          {"bcdDevice", "0600\n"}},
         5, true, 0x04036001, "A1B2C3", "H-Bridge"},
        {{{"idVendor", "0403\n"}, {"idProduct", "6001\n"}, {"bcdDevice", "0400\n"}}, 0, true, 0x04036001, "", ""},
        {{{"idVendor", "0403\n"}, {"idProduct", "6010\n"}, {"bcdDevice", "0500\n"}}, 4, true, 0x04036010, "", ""},
        {{{"idVendor", "0403\n"}, {"idProduct", "6001\n"}, {"serial", "AM1\n"}, {"bcdDevice", "0200\n"}},
         1, true, 0x04036001, "AM1", ""},
        {{{"idVendor", "0403\n"}, {"idProduct", "6001\n"}, {"bcdDevice", "0200\n"}}, 0, true, 0x04036001, "", ""},
        {{{"idVendor", "1d5f\n"}, {"idProduct", "4a21\n"}, {"bcdDevice", "0123\n"}}, 3, true, 0x1D5F4A21, "", ""},
        {{{"idVendor", "zz\n"}, {"idProduct", "6001\n"}}, 3, false, 0, "", ""},
        {{{"idVendor", "04030\n"}, {"idProduct", "6001\n"}}, 3, false, 0, "", ""},
    };
    for (const Case& c : cases) {
        for (const char* f : {"idVendor", "idProduct", "serial", "product", "bcdDevice"}) unlink((device + "/" + f).c_str());
        for (const auto& [name, text] : c.files) std::ofstream(device + "/" + name) << text;
        ASSERT_EQ(usbDeviceFolderOfTty("ttyUSB0", sys.path), std::filesystem::canonical(device).string());
        const DeviceInfo info = usbDescriptorInfo(device);
        EXPECT_EQ(info.type, c.type) << c.files.begin()->second;
        EXPECT_EQ(info.idKnown, c.idKnown);
        EXPECT_EQ(info.id, c.id);
        EXPECT_EQ(info.serial, c.serial);
        EXPECT_EQ(info.description, c.product);
    }
    for (const auto& [release, type] : std::vector<std::pair<uint16_t, uint32_t>>{
             {0x0200, 1}, {0x0400, 0}, {0x0500, 4}, {0x0600, 5}, {0x0700, 6}, {0x0800, 7}, {0x0900, 8}, {0x1000, 9},
             {0x0000, 3}, {0xFFFF, 3}})
        EXPECT_EQ(chipTypeFromRelease(release), type) << release;
}

// Which real ports carry the board's adapter, read from sysfs trees laid out
// like the kernel's: the USB product string decides, exactly, and only on the
// adapter vendor's devices; udev's model name is used only where sysfs has none.
TEST(RealPorts, TheUsbProductStringInSysfsDecidesWhichPortsMatch) {
    struct Port {
        const char* tty;
        const char* vendor;   // "" : no USB device above the port
        const char* product;  // nullptr : the USB device has no product string
    };
    struct Case {
        const char* name;
        std::vector<Port> ports;
        std::map<std::string, std::string> toolkit;  // port name -> udev's model name
        std::vector<std::string> matched;            // under dev/
    };
    const Case cases[] = {
        {"one board", {{"ttyUSB0", "0403", "H-Bridge"}}, {}, {"ttyUSB0"}},
        {"two boards, in number order",
         {{"ttyUSB10", "0403", "H-Bridge"}, {"ttyUSB2", "0403", "H-Bridge"}, {"ttyUSB3", "0403", "FT232R USB UART"}},
         {},
         {"ttyUSB2", "ttyUSB10"}},
        {"another product string", {{"ttyUSB0", "0403", "FT232R USB UART"}}, {{"ttyUSB0", "H-Bridge"}}, {}},
        {"another vendor's adapter with the name", {{"ttyUSB0", "1a86", "H-Bridge"}}, {{"ttyUSB0", "H-Bridge"}}, {}},
        {"trailing blank", {{"ttyUSB0", "0403", "H-Bridge "}}, {}, {}},
        {"other case", {{"ttyUSB0", "0403", "h-bridge"}}, {}, {}},
        {"udev's name does not override sysfs", {{"ttyUSB0", "0403", "USB Serial"}}, {{"ttyUSB0", "H-Bridge"}}, {}},
        {"no product string: udev's name", {{"ttyUSB0", "0403", nullptr}}, {{"ttyUSB0", "H-Bridge"}}, {"ttyUSB0"}},
        {"no USB parent", {{"ttyS0", "", nullptr}}, {}, {}},
        {"no USB parent, even if udev names it", {{"ttyS0", "", nullptr}}, {{"ttyS0", "H-Bridge"}}, {}},
    };
    for (const Case& c : cases) {
        TempDir sys{"hbridge-sysfs"};
        std::filesystem::create_directories(sys.path + "/class/tty/tty0");  // a console: no device
        int bus = 1;
        for (const Port& p : c.ports) {
            std::string portFolder;
            if (std::string(p.vendor).empty()) {
                portFolder = sys.path + "/devices/platform/serial8250/tty/" + p.tty;
                std::filesystem::create_directories(portFolder);
            } else {
                const std::string usb = sys.path + "/devices/pci0000:00/usb" + std::to_string(bus) + "/" +
                                        std::to_string(bus) + "-1";
                ++bus;
                portFolder = usb + "/" + usb.substr(usb.find_last_of('/') + 1) + ":1.0/" + p.tty;
                std::filesystem::create_directories(portFolder);
                std::ofstream(usb + "/idVendor") << p.vendor << "\n";
                std::ofstream(usb + "/idProduct") << "6001\n";
                std::ofstream(usb + "/bcdDevice") << "0600\n";
                std::ofstream(usb + "/serial") << "S" << bus << "\n";
                if (p.product) std::ofstream(usb + "/product") << p.product << "\n";
            }
            const std::string cls = sys.path + "/class/tty/" + p.tty;
            std::filesystem::create_directories(cls);
            ASSERT_EQ(symlink(portFolder.c_str(), (cls + "/device").c_str()), 0);
        }
        const auto ports = serialPortsInSysfs(sys.path, "dev", [&](const std::string& name) {
            const auto it = c.toolkit.find(name);
            return it == c.toolkit.end() ? std::string() : it->second;
        });
        std::vector<std::string> matched;
        for (size_t i : portsByDescription(ports, "H-Bridge")) {
            matched.push_back(ports[i].location.substr(4));
            EXPECT_EQ(ports[i].info.description, "H-Bridge") << c.name;
        }
        EXPECT_EQ(matched, c.matched) << c.name;
    }
}

// A program that takes no lock (a terminal program, `cat`) cannot open a port
// the program holds: a real pseudo-terminal in exclusive mode refuses it with
// EBUSY, and takes it again once the program lets go, even though another
// descriptor (the far side's) keeps the terminal alive meanwhile.
TEST(RealPorts, AHeldPortRefusesEveryOtherOpenUntilLetGo) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string slave = ptsname(master);
    const int keeper = ::open(slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);  // the far side keeps it open
    ASSERT_GE(keeper, 0);
    const std::string description = "HB-Excl-" + std::to_string(getpid());
    PortAccess access{[&] { return std::vector<PortCandidate>{{slave, description, {}}}; }, openSerialDevice, {}};
    SerialAdapterDriver driver(virtualAdapterRoot(), access);
    auto otherOpen = [&](int* error) {
        hb::test::WithoutCapabilities user({CAP_SYS_ADMIN});
        const int fd = ::open(slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        *error = fd < 0 ? errno : 0;
        if (fd >= 0) ::close(fd);
        return fd >= 0;
    };
    int error = 0;
    Handle h = kInvalidHandle;
    ASSERT_EQ(driver.openByDescription(description, &h), kOk);
    EXPECT_FALSE(otherOpen(&error));
    EXPECT_EQ(error, EBUSY);
    SerialAdapterDriver second(virtualAdapterRoot(), access);
    Handle h2 = kInvalidHandle;
    EXPECT_EQ(second.openByDescription(description, &h2), kDeviceNotFound);
    EXPECT_EQ(second.lastOpenError(), "in use by another program");
    driver.close(h);
    EXPECT_TRUE(otherOpen(&error)) << std::strerror(error);
    EXPECT_EQ(second.openByDescription(description, &h2), kOk);
    ::close(keeper);
    ::close(master);
}

// While no adapter is there, the driver looks again only when the device folder
// or the virtual-adapter folder changes (or its slow fallback look is due), and
// still finds an adapter as soon as one appears.
TEST(WaitingForAnAdapter, PortsAreListedAgainOnlyWhenSomethingChanged) {
    TempDir tmp{"hbridge-wait"};
    const std::string dev = tmp.path + "/dev", root = tmp.path + "/run/adapters";  // root not made yet
    std::filesystem::create_directories(dev);
    int lists = 0;
    std::vector<PortCandidate> ports;
    PortAccess access{[&] {
                          ++lists;
                          return ports;
                      },
                      [](const std::string&, std::string* why) {
                          *why = "in use by another program";
                          return -1;
                      },
                      {dev}};
    SerialAdapterDriver driver(root, access);
    driver.setLookTimes(3600 * 1000, 0);  // only changes make a look due
    Handle h = kInvalidHandle;
    for (int i = 0; i < 50; ++i) EXPECT_EQ(driver.openByDescription("H-Bridge", &h), kDeviceNotFound);
    EXPECT_EQ(driver.lastOpenError(), "no adapter \"H-Bridge\" found");
    EXPECT_EQ(lists, 1);

    // A port appears: the next call looks, finds it, and tries it on every call
    // while it stays held (its holder letting go makes no event).
    ports = {{dev + "/ttyUSB0", "H-Bridge", {}}};
    std::ofstream(dev + "/ttyUSB0") << "";
    const int before = lists;
    EXPECT_EQ(driver.openByDescription("H-Bridge", &h), kDeviceNotFound);
    EXPECT_EQ(lists, before + 1);
    EXPECT_EQ(driver.lastOpenError(), "in use by another program");
    EXPECT_EQ(driver.openByDescription("H-Bridge", &h), kDeviceNotFound);
    EXPECT_EQ(lists, before + 2);

    // The port goes; then a simulator publishes under a folder that did not exist:
    // it is opened on the first call after, with no waiting for a fallback look.
    ports.clear();
    unlink((dev + "/ttyUSB0").c_str());
    EXPECT_EQ(driver.openByDescription("H-Bridge", &h), kDeviceNotFound);
    sim::VirtualPort board;
    std::string error;
    std::thread publisher([&] {
        usleep(100 * 1000);
        EXPECT_TRUE(board.open("H-Bridge", {0, 0x04036001, "W1", "H-Bridge"}, 16, &error, root)) << error;
    });
    EXPECT_TRUE(driver.waitForAdapterChange(30 * 1000));  // woken by the publication, long before the time-out
    publisher.join();
    EXPECT_EQ(driver.openByDescription("H-Bridge", &h), kOk) << driver.lastOpenError();
    driver.close(h);
}

}  // namespace

