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
    EXPECT_NE(r.error.find("File too large"), std::string::npos) << r.error;  // the system's own reason
    EXPECT_NE(r.error.find(path), std::string::npos) << r.error;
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
    const hb::WriteResult r = writeFileSafely(fifo, "x");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("not a regular file"), std::string::npos) << r.error;
    EXPECT_FALSE(writeFileSafely(dir, "x").ok);
}

}  // namespace
