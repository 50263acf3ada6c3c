#include "util/safe_write.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "support/file_limit.h"
#include "support/small_fs.h"
#include "support/temp_dir.h"

using hb::writeFileSafely;
using hb::test::TempDir;

namespace {

std::string slurp(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Names in the folder: a failed save leaves no temporary file behind.
std::vector<std::string> names(const std::string& dir) {
    std::vector<std::string> out;
    DIR* d = opendir(dir.c_str());
    while (dirent* e = d ? readdir(d) : nullptr)
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") out.push_back(e->d_name);
    if (d) closedir(d);
    std::sort(out.begin(), out.end());
    return out;
}

// Runs f as an ordinary user (nobody) when this process is root, so folder
// permissions apply; returns f's verdict.
bool asOrdinaryUser(const std::function<bool()>& f) {
    if (geteuid() != 0) return f();
    const pid_t child = fork();
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        _exit(f() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class SafeWrite : public ::testing::Test {
protected:
    TempDir tmp{"hbridge-write"};
    const std::string dir = tmp.path;
    void SetUp() override { ASSERT_FALSE(dir.empty()); }
};

TEST_F(SafeWrite, AFailedWriteLeavesTheOldFileByteIdenticalAndSaysWhy) {
    const std::string path = dir + "/profile.txt";
    std::ofstream(path) << "old content\n";
    hb::WriteResult r;
    {
        hb::test::FileSizeLimit full(64);  // as a full disk: the write fails part way
        r = writeFileSafely(path, std::string(4096, 'x'));
    }
    EXPECT_FALSE(r.ok);
    // The system's own reason, once, in whole sentences.
    EXPECT_EQ(r.error, "Cannot write file \"" + path + "\". File too large. The file was left as it was.");
    EXPECT_EQ(slurp(path), "old content\n");
    EXPECT_EQ(names(dir), std::vector<std::string>{"profile.txt"});
}

TEST_F(SafeWrite, LinksAreFollowedAndKept) {
    const std::string target = dir + "/real.txt", link = dir + "/link.txt", dangling = dir + "/new-link.txt";
    std::ofstream(target) << "old";
    ASSERT_EQ(symlink("real.txt", link.c_str()), 0);  // relative, as users make them
    ASSERT_EQ(symlink((dir + "/made.txt").c_str(), dangling.c_str()), 0);
    ASSERT_TRUE(writeFileSafely(link, "new").ok);
    ASSERT_TRUE(writeFileSafely(dangling, "made").ok);
    struct stat st {};
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(slurp(target), "new");
    EXPECT_EQ(slurp(dir + "/made.txt"), "made");
}

TEST_F(SafeWrite, PermissionsAreKeptAndNewFilesFollowTheUmask) {
    const std::string kept = dir + "/kept.txt", fresh = dir + "/fresh.txt";
    std::ofstream(kept) << "x";
    chmod(kept.c_str(), 0640);
    const mode_t old = umask(077);
    const bool ok = writeFileSafely(kept, "y").ok && writeFileSafely(fresh, "z").ok;
    umask(old);
    ASSERT_TRUE(ok);
    struct stat st {};
    stat(kept.c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    stat(fresh.c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(SafeWrite, AWritableFileInAFolderThatIsNotIsSavedInPlace) {
    const std::string folder = dir + "/locked", path = folder + "/p.txt", other = folder + "/q.txt";
    chmod(dir.c_str(), 0755);  // the ordinary user may pass through
    mkdir(folder.c_str(), 0755);
    std::ofstream(path) << "old";
    std::ofstream(other) << "old";
    chmod(other.c_str(), 0444);
    if (geteuid() == 0) {
        for (const std::string& p : {folder, path, other}) ASSERT_EQ(chown(p.c_str(), 65534, 65534), 0);
    }
    chmod(folder.c_str(), 0555);
    EXPECT_TRUE(asOrdinaryUser([&] { return writeFileSafely(path, "new").ok; }));
    EXPECT_EQ(slurp(path), "new");
    EXPECT_TRUE(asOrdinaryUser([&] { return !writeFileSafely(other, "new").ok; }));  // neither folder nor file
    EXPECT_EQ(slurp(other), "old");
    EXPECT_TRUE(asOrdinaryUser([&] { return !writeFileSafely(folder + "/absent.txt", "new").ok; }));
    chmod(folder.c_str(), 0755);
}

TEST_F(SafeWrite, OnlyRegularFilesAreReplaced) {
    const std::string fifo = dir + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(writeFileSafely(fifo, "x").error, "Cannot write file \"" + fifo + "\". It is not a regular file.");
    EXPECT_EQ(writeFileSafely(dir, "x").error, "Cannot write file \"" + dir + "\". It is a folder, not a file.");
    const std::string loop = dir + "/loop1";
    ASSERT_EQ(symlink("loop2", loop.c_str()), 0);
    ASSERT_EQ(symlink("loop1", (dir + "/loop2").c_str()), 0);
    EXPECT_EQ(writeFileSafely(loop, "x").error,
              "Cannot write file \"" + loop + "\". Its symbolic links lead round in a circle.");
    EXPECT_EQ(writeFileSafely(loop + "/inside.txt", "x").error,  // a folder on the way that is such a circle
              "Cannot write file \"" + loop + "/inside.txt\". Its symbolic links lead round in a circle.");
    struct stat st {};
    EXPECT_TRUE(lstat(loop.c_str(), &st) == 0 && S_ISLNK(st.st_mode));  // the links are left as they are
}

// The folder takes no new file and the disk (a real, small one) has less room
// than the new content needs: the in-place save fails and the old bytes stay.
TEST(SafeWriteInPlace, AFullDiskLeavesTheOldContentWhole) {
    hb::test::SmallFs fs(64);
    if (fs.path.empty()) GTEST_SKIP() << "needs root to mount a small file system";
    const std::string folder = fs.path + "/locked", path = folder + "/p.txt";
    mkdir(folder.c_str(), 0755);
    const std::string old(20000, 'o');
    std::ofstream(path) << old;
    std::ofstream(fs.path + "/filler") << std::string(30000, 'f');  // leaves about 12 KB free
    for (const std::string& p : {folder, path}) ASSERT_EQ(chown(p.c_str(), 65534, 65534), 0);
    chmod(folder.c_str(), 0555);
    struct stat before {}, after {};
    stat(path.c_str(), &before);
    EXPECT_TRUE(asOrdinaryUser([&] {
        const hb::WriteResult r = writeFileSafely(path, std::string(40000, 'n'));
        return !r.ok && r.error == "Cannot write file \"" + path + "\". No space left on device. The file was left as it was.";
    }));
    EXPECT_EQ(slurp(path), old);
    stat(path.c_str(), &after);  // the lack of room was found before a byte was touched
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_TRUE(asOrdinaryUser([&] { return writeFileSafely(path, "short").ok; }));  // what fits is saved in place
    EXPECT_EQ(slurp(path), "short");
    chmod(folder.c_str(), 0755);
}

// A recording: rows reach a new file beside the target as they come, and the
// target is replaced only when the recording is committed.
TEST_F(SafeWrite, AStreamReplacesItsTargetOnlyAtCommitAndFollowsLinks) {
    const std::string target = dir + "/run.csv", link = dir + "/link.csv";
    std::ofstream(target) << "old";
    ASSERT_EQ(symlink("run.csv", link.c_str()), 0);
    hb::SafeStream s;
    ASSERT_TRUE(s.open(link, {true, 0, 0, ""})) << s.error();
    ASSERT_TRUE(s.write("a\n") && s.write("b\n"));
    EXPECT_EQ(slurp(target), "old");
    EXPECT_EQ(slurp(s.newFilePath()), "a\nb\n");  // another program can follow it
    ASSERT_TRUE(s.commit()) << s.error();
    EXPECT_EQ(slurp(target), "a\nb\n");
    struct stat st {};
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(names(dir), (std::vector<std::string>{"link.csv", "run.csv"}));
    hb::SafeStream dropped;  // one never committed leaves nothing behind
    ASSERT_TRUE(dropped.open(dir + "/new.csv", {}));
    dropped.write("x");
}

TEST_F(SafeWrite, AStreamThatCannotBeWrittenKeepsTheOldFileWhole) {
    const std::string path = dir + "/run.csv";
    std::ofstream(path) << "old rows\n";
    hb::SafeStream s;
    ASSERT_TRUE(s.open(path, {}));
    {
        hb::test::FileSizeLimit full(64);
        EXPECT_FALSE(s.write(std::string(4096, 'x')));
    }
    EXPECT_FALSE(s.write("more"));
    EXPECT_FALSE(s.commit());
    EXPECT_EQ(s.error(), "Cannot write file \"" + path + "\". File too large. The file was left as it was.");
    EXPECT_EQ(slurp(path), "old rows\n");
    EXPECT_EQ(names(dir), std::vector<std::string>{"run.csv"});
}

// Something else took the target's name while the rows were written: the
// commit fails, says why, and leaves no new file behind.
TEST_F(SafeWrite, AStreamWhoseTargetBecameAFolderFailsAtCommit) {
    const std::string path = dir + "/run.csv";
    hb::SafeStream s;
    ASSERT_TRUE(s.open(path, {}));
    ASSERT_TRUE(s.write("rows\n"));
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    EXPECT_FALSE(s.commit());
    EXPECT_EQ(s.error(), "Cannot write file \"" + path + "\". Is a directory.");
    EXPECT_EQ(names(dir), std::vector<std::string>{"run.csv"});
}

TEST_F(SafeWrite, AStreamRefusesTargetsThatAreNotPlainFiles) {
    const std::string plain = dir + "/plain", linked = dir + "/linked", other = dir + "/other-name", fifo = dir + "/fifo",
                      device = dir + "/device";
    std::ofstream(plain) << "p";
    std::ofstream(linked) << "l";
    ASSERT_EQ(link(linked.c_str(), other.c_str()), 0);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(symlink("/dev/null", device.c_str()), 0);
    struct stat played {};
    ASSERT_EQ(stat(plain.c_str(), &played), 0);
    const hb::SafeStream::Refuse refuse{true, played.st_dev, played.st_ino, "It is the profile being played."};
    const std::vector<std::pair<std::string, std::string>> cases = {
        {linked, "It has more than one name (hard links), and the other names would keep the old content."},
        {fifo, "It is not a regular file."},
        {device, "It is not a regular file."},
        {dir, "It is a folder, not a file."},
        {plain, "It is the profile being played."},
    };
    for (const auto& [path, why] : cases) {
        hb::SafeStream s;
        EXPECT_FALSE(s.open(path, refuse)) << path;
        EXPECT_EQ(s.error(), "Cannot write file \"" + path + "\". " + why);
    }
    EXPECT_EQ(slurp(linked), "l");
    EXPECT_EQ(names(dir), (std::vector<std::string>{"device", "fifo", "linked", "other-name", "plain"}));
}

}  // namespace
