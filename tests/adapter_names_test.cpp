// The simulator's adapter description and the folder it is published in: two
// descriptions never share a folder, and a description that cannot be one line
// of text or one folder name is refused.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "link/adapter/serial_adapter_driver.h"
#include "link/adapter/virtual_adapters.h"
#include "link/protocol.h"
#include "sim/virtual_port.h"
#include "support/sim_process.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

using namespace hb;
using hb::test::TempDir;

namespace {

// One row of the name table. An empty `refusal` means the description must be accepted.
struct NameCase {
    const char* label;
    std::string description;
    std::string folder;   // expected folder name when accepted
    std::string refusal;  // a part of the reason when refused
};

// Lets gtest print a failing parameter by its label.
std::ostream& operator<<(std::ostream& os, const NameCase& c) { return os << c.label; }

class AdapterNames : public ::testing::TestWithParam<NameCase> {};

// An accepted case must yield no problem and exactly the expected folder. A refused case need only
// contain `refusal` somewhere in the reason.
TEST_P(AdapterNames, FolderNameOrRefusal) {
    const NameCase& c = GetParam();
    const std::string problem = sim::descriptionProblem(c.description);
    if (c.refusal.empty()) {
        EXPECT_EQ(problem, "");
        EXPECT_EQ(sim::adapterFolderName(c.description), c.folder);
    } else {
        EXPECT_NE(problem.find(c.refusal), std::string::npos) << problem;
    }
}

// Shared by every row refused for a line break or a control character.
const std::string kBreak = "line break or a control character";

// The label-based name generator makes each label a test name, so labels must be unique
// identifiers.
INSTANTIATE_TEST_SUITE_P(
    Table, AdapterNames,
    ::testing::Values(
        NameCase{"Standard", "H-Bridge", "H-Bridge", ""},
        NameCase{"Slash", "a/b", "a%2Fb", ""},
        NameCase{"Underscore", "a_b", "a%5Fb", ""},
        NameCase{"PercentItself", "a%2Fb", "a%252Fb", ""},
        NameCase{"Space", "HB 2", "HB%202", ""},
        NameCase{"Unicode", "\xC3\x9Cn\xC3\xAF" "c\xC3\xB8" "d\xC3\xA9 \xE2\x98\x83",
                 "%C3%9Cn%C3%AFc%C3%B8d%C3%A9%20%E2%98%83", ""},
        NameCase{"InnerDotsStay", "v1.2..3", "v1.2..3", ""},
        NameCase{"Dot", ".", "%2E", ""},
        NameCase{"DotDot", "..", "%2E.", ""},
        NameCase{"LeadingDotIsNotHidden", ".hb", "%2Ehb", ""},
        NameCase{"LongestFolder", std::string(255, 'x'), std::string(255, 'x'), ""},
        NameCase{"LongestEncoded", std::string(85, '_'), [] {
                     // 85 escaped `'_'` take 85 × 3 = 255 bytes, exactly `kMaxFolderName`.
                     std::string f;
                     for (int i = 0; i < 85; ++i) f += "%5F";
                     return f;
                 }(), ""},
        NameCase{"Empty", "", "", "empty"},
        NameCase{"Newline", "a\nb", "", kBreak},
        NameCase{"TrailingNewline", "H-Bridge\n", "", kBreak},
        NameCase{"CarriageReturn", "a\rb", "", kBreak},
        NameCase{"Tab", "a\tb", "", kBreak},
        NameCase{"Nul", std::string("a\0b", 3), "", kBreak},
        NameCase{"Delete", "a\x7F", "", kBreak},
        NameCase{"NextLine", "a\xC2\x85" "b", "", kBreak},
        NameCase{"LineSeparator", "a\xE2\x80\xA8" "b", "", kBreak},
        NameCase{"ParagraphSeparator", "a\xE2\x80\xA9" "b", "", kBreak},
        NameCase{"NotUtf8", "a\xFF", "", "not UTF-8"},
        NameCase{"CutUtf8", "a\xE2\x98", "", "not UTF-8"},
        NameCase{"OverlongSlash", "a\xC0\xAF", "", "not UTF-8"},
        NameCase{"Surrogate", "\xED\xA0\x80", "", "not UTF-8"},
        NameCase{"FolderOneTooLong", std::string(256, 'x'), "", "at most 255"},
        NameCase{"EncodedOneTooLong", std::string(85, '_') + "x", "", "at most 255"},
        NameCase{"ThreeHundred", std::string(300, 'a'), "", "too long"}),
    [](const auto& info) { return std::string(info.param.label); });

// Every name of one or two bytes has a folder name of its own that the file
// system takes as one plain entry.
TEST(AdapterFolderName, ShortNamesNeverShareAFolder) {
    // Runs 256 one-byte and 65,536 two-byte names, 65,792 in all. Each name must get a fresh
    // folder with no `'/'`, no NUL and no leading `'.'`.
    std::set<std::string> folders;
    size_t names = 0;
    auto check = [&](const std::string& description) {
        const std::string folder = sim::adapterFolderName(description);
        ++names;
        EXPECT_TRUE(folders.insert(folder).second) << "shared folder " << folder;
        EXPECT_EQ(folder.find('/'), std::string::npos) << folder;
        EXPECT_EQ(folder.find('\0'), std::string::npos) << folder;
        EXPECT_NE(folder[0], '.') << folder;
    };
    for (int a = 0; a < 256; ++a) {
        check(std::string(1, static_cast<char>(a)));
        for (int b = 0; b < 256; ++b) check(std::string{static_cast<char>(a), static_cast<char>(b)});
    }
    // Equal only if every insert above added a new folder.
    EXPECT_EQ(folders.size(), names);
}

// Whoever publishes through the port, not only the simulator, is refused.
TEST(AdapterFolderName, ThePortRefusesWhatCannotBePublished) {
    // `open` refuses before it creates any folder, so even `adapters` must not exist afterwards.
    TempDir tmp{"hbridge-names"};
    const std::string adapters = tmp.path + "/adapters";
    sim::VirtualPort port;
    std::string error;
    EXPECT_FALSE(port.open("two\nlines", {}, 8, &error, adapters));
    EXPECT_NE(error.find("line break"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(adapters));
}

// ---- through the real simulator process ----

std::string g_simProgram = HBRIDGE_SIM_PROGRAM;

struct Outcome {
    int status = -1;
    std::string errors;
};

// Runs the simulator to its end with its standard input closed; its errors collected.
Outcome runSim(const std::vector<std::string>& args) {
    int err[2];
    if (pipe(err) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        const int none = open("/dev/null", O_RDONLY);
        dup2(none, 0);
        dup2(err[1], 2);
        close(err[0]);
        close(err[1]);
        std::vector<char*> argv{g_simProgram.data()};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(g_simProgram.c_str(), argv.data());
        _exit(127);
    }
    // The parent's copy of the write end is closed so the read loop below reaches end of file once
    // the child exits.
    close(err[1]);
    // A simulator that took the name runs on: it is stopped, and seen as not exited.
    int status = 0;
    // A simulator still running at the deadline is killed. `WIFEXITED` is then false, so `status`
    // becomes -1.
    if (!test::waitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; })) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    Outcome out;
    out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    char buf[4096];
    ssize_t n;
    while ((n = read(err[0], buf, sizeof buf)) > 0) out.errors.append(buf, static_cast<size_t>(n));
    close(err[0]);
    return out;
}

// A refused name must end the simulator with status 2 and a `"bad --name: "` message that contains
// the reason.
TEST(SimulatorNames, NamesThatCannotBePublishedAreRefusedWithAReason) {
    TempDir tmp{"hbridge-names"};
    const std::string adapters = tmp.path + "/adapters";
    for (const auto& [name, reason] : std::vector<std::pair<std::string, std::string>>{
             {"", "empty"}, {"two\nlines", "line break"}, {std::string(300, 'n'), "too long"}}) {
        SCOPED_TRACE(name);
        const Outcome o = runSim({"--adapters", adapters, "--name", name});
        EXPECT_EQ(o.status, 2);
        EXPECT_NE(o.errors.find("bad --name: "), std::string::npos) << o.errors;
        EXPECT_NE(o.errors.find(reason), std::string::npos) << o.errors;
    }
    // None of the refused names may have created the adapters folder.
    EXPECT_FALSE(std::filesystem::exists(adapters)) << "nothing is published for a refused name";
}

// Names that a lossy folder name would merge run side by side, and the program
// finds each by its own description.
TEST(SimulatorNames, NamesThatOnceSharedAFolderRunSideBySide) {
    TempDir tmp{"hbridge-names"};
    const std::string adapters = tmp.path + "/adapters";
    // `"a/b"`, `"a_b"` and `"a%2Fb"` get distinct folders only because `'%'` and `'_'` are escaped
    // too.
    const std::vector<std::string> names{"a/b", "a_b", "a%2Fb", "\xC3\x9Cn\xC3\xAF" "c\xC3\xB8" "d\xC3\xA9 \xE2\x98\x83"};
    // The destructor stops every started simulator even when an `ASSERT` returns early.
    struct Sims : std::vector<test::SimProcess> {  // stopped however the test ends
        ~Sims() {
            for (auto& s : *this) test::stopSim(s);
        }
    } sims;
    for (size_t i = 0; i < names.size(); ++i) {
        // Each simulator logs to its own file, so the frame checks below can tell them apart.
        sims.push_back(test::startSim(g_simProgram, tmp.path + "/sim" + std::to_string(i) + ".log", adapters, names[i]));
        ASSERT_GT(sims.back().pid, 0);
    }
    for (const auto& name : names) EXPECT_TRUE(test::published(adapters, name)) << name;

    // Each description leads to its own simulator: the board test frame sent to
    // one adapter lands in that simulator's log only.
    adapter::SerialAdapterDriver driver(adapters);
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        adapter::Handle h = adapter::kInvalidHandle;
        ASSERT_EQ(driver.openByDescription(names[i], &h), adapter::kOk);
        uint32_t written = 0;
        // Sends the first 5 bytes of `kBoardTestFrame`. Their hex text is what the logs are
        // searched for.
        ASSERT_EQ(driver.write(h, proto::kBoardTestFrame.data(), 5, &written), adapter::kOk);
        const std::string log = sims[i].log;
        // Polls the log every 10 ms for up to 30 s, because the simulator writes it
        // asynchronously.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        auto logged = [&] {
            std::ifstream f(log);
            return std::string(std::istreambuf_iterator<char>(f), {}).find("7F 5A 55 AA 01") != std::string::npos;
        };
        while (!logged() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(logged());
        driver.close(h);
    }
    for (size_t i = 0; i < names.size(); ++i) {
        std::ifstream f(sims[i].log);
        const std::string text(std::istreambuf_iterator<char>(f), {});
        size_t frames = 0;
        // Counts each occurrence. `++p` restarts the search one byte past the last match.
        for (size_t p = 0; (p = text.find("7F 5A 55 AA 01", p)) != std::string::npos; ++p) ++frames;
        // Exactly one hit per log shows that no frame reached the wrong simulator.
        EXPECT_EQ(frames, 1u) << names[i] << " received the board test " << frames << " times";
    }
    for (auto& s : sims) test::stopSim(s);
    // After the simulators are stopped, no description may still be found as published.
    for (const auto& name : names) EXPECT_FALSE(test::published(adapters, name)) << name;
}

}  // namespace
