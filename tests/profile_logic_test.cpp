#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "profiles/comma_text.h"
#include "profiles/playback.h"
#include "profiles/profile_file.h"
#include "profiles/profile_table.h"
#include "profiles/snapping.h"
#include "support/file_limit.h"
#include "support/temp_dir.h"

using namespace hb;
using namespace hb::profiles;
using hb::test::TempDir;
using Strings = std::vector<std::string>;

namespace {

TEST(ByteCells, NormalizeAndPlaybackReadingDiffer) {
    struct Row {
        const char* text;
        const char* normalized;
        int playback;  // -1: unreadable
    };
    for (const Row& r : {Row{"", "", -1}, Row{"5", "0x05", -1}, Row{"ab", "0xAB", -1}, Row{"0x7f", "0x7F", 0x7F},
                         Row{"0X7F", "0x7F", 0x7F}, Row{"0x5", "0x00", -1}, Row{"zz", "0x00", -1},
                         Row{"1F3", "0x1F", -1}, Row{"1F", "0x1F", -1}, Row{"d_1F", "0x00", 0x1F},
                         Row{"0x1F3", "0x1F", 0x1F}, Row{"xx0a", "0x00", 0x0A}}) {
        EXPECT_EQ(NormalizeByteText(r.text), r.normalized) << r.text;
        EXPECT_EQ(readByteCell(r.text), r.playback) << r.text;
    }
}

TEST(ProfileTableRows, AddCommandWritesCellsAndTheLog) {
    ProfileTable t;
    t.reset();
    EXPECT_EQ(t.cell(0, 1), "D_ID");
    EXPECT_EQ(t.cell(0, 0), "");
    EXPECT_EQ(t.cell(0, 6), "Description");
    EXPECT_EQ(t.cell(1, 0), "0");
    t.AddCommand(proto::motorStart().frame, "Motor Start");
    t.AddCommand({1, 0x10, 4, 0, 0xFA}, "Delay 250 ms");
    EXPECT_EQ(t.CommandCount, 2);
    EXPECT_EQ(t.row(1), (ProfileTable::Row{"0", "0x01", "0x01", "0x03", "0x00", "0x01", "  ->  Motor Start"}));
    EXPECT_EQ(t.log[1], "01 10 04 00 FA  ->  Delay 250 ms");
}

TEST(ProfileTableRows, RecordingPastTheLastRowGrowsTheTable) {
    ProfileTable t;
    t.reset();
    for (int i = 0; i < 1200; ++i) t.AddCommand(proto::readVbat().frame, "x");
    EXPECT_EQ(t.CommandCount, 1200);
    EXPECT_GE(t.rowCount(), 1201);
    EXPECT_EQ(t.cell(1200, 1), "0x01");
    EXPECT_EQ(t.cell(1200, 0), "1199");
}

TEST(ProfileTableRows, InsertAndDeleteMoveWholeRowsWithTheirLabels) {
    ProfileTable t;
    t.initClear();
    for (int i = 0; i < 4; ++i) t.AddCommand({1, 1, 2, 0, static_cast<uint8_t>(i)}, "r");
    t.SelectedRow = 2;
    t.insertRow();
    EXPECT_EQ(t.SelectedRow, 3);
    EXPECT_EQ(t.row(3), ProfileTable::Row{});
    EXPECT_EQ(t.cell(4, 0), "2");
    EXPECT_EQ(t.rowCount(), 1001);
    EXPECT_EQ(t.CommandCount, 4);

    ProfileTable small;
    small.initClear();
    while (small.rowCount() > 5) {
        small.SelectedRow = small.rowCount() - 1;  // the last row goes alone
        small.deleteRow();
    }
    small.SelectedRow = 2;
    small.deleteRow();
    EXPECT_EQ(small.rowCount(), 4);
    EXPECT_EQ(small.cell(1, 0), "0");
    EXPECT_EQ(small.cell(2, 0), "2");
    EXPECT_EQ(small.cell(3, 0), "3");
    small.SelectedRow = 0;
    small.deleteRow();
    EXPECT_EQ(small.rowCount(), 4);
}

// The rows a save leaves out, named as the user finds them: by the number beside
// the row, or by the row's place when it has none (an inserted row).
TEST(ProfileTableRows, NotSavedNoticeNamesEveryRowReadably) {
    struct Case {
        std::vector<int> unnumbered;  // rows whose number is taken away
        std::vector<int> notSaved;    // the first one is where the save stopped
        std::string names, stop;
    };
    const std::string tail = " not saved.\n\nA profile file ends before the first row whose D_ID is neither "
                             "\"0x..\" nor \"D_..\"; here that is ";
    for (const Case& c : {
             Case{{}, {4}, "Row 3 was", "row 3"},
             Case{{}, {2, 3, 5}, "Rows 1, 2 and 4 were", "row 1"},
             Case{{2}, {2}, "The 2nd row of the table was", "the 2nd row of the table"},
             Case{{2}, {2, 3, 4}, "The 2nd row of the table and rows 2 and 3 were", "the 2nd row of the table"},
             Case{{3}, {2, 3, 4}, "Row 1, the 3rd row of the table and row 3 were", "row 1"},
             Case{{3, 4}, {3, 4}, "The 3rd row of the table and the 4th row of the table were",
                  "the 3rd row of the table"},
             Case{{1, 11, 12, 13, 21, 22, 23, 101, 111},
                  {1, 11, 12, 13, 21, 22, 23, 101, 111},
                  "The 1st row of the table, the 11th row of the table, the 12th row of the table, the 13th row "
                  "of the table, the 21st row of the table, the 22nd row of the table, the 23rd row of the table, "
                  "the 101st row of the table and the 111th row of the table were",
                  "the 1st row of the table"},
         }) {
        ProfileTable t;
        t.initClear();
        for (int r : c.unnumbered) t.setCell(r, 0, "");
        t.setCell(c.notSaved.front(), 1, "/0");
        EXPECT_EQ(t.notSavedNotice(c.notSaved), c.names + tail + c.stop + ", whose D_ID is \"/0\".") << c.names;
    }

    // As it comes about: an end marker typed into a row inserted below the first command.
    ProfileTable t;
    t.initClear();
    for (uint8_t i = 0; i < 3; ++i) t.AddCommand({1, 1, 2, 0, i}, "PWM duty");
    t.SelectedRow = 1;
    t.insertRow();
    t.setCell(2, 1, "/0");
    const ProfileTable::SaveSelection s = t.saveSelection();
    EXPECT_EQ(s.lines.size(), 1u);
    EXPECT_EQ(t.notSavedNotice(s.notSaved), "The 2nd row of the table and rows 1 and 2 were" + tail +
                                                "the 2nd row of the table, whose D_ID is \"/0\".");
}

TEST(ProfileTableRows, InitClearRestoresTheTable) {
    ProfileTable t;
    t.AddCommand(proto::readVbat().frame, "x");
    t.SelectedRow = 5;
    t.insertRow();
    t.initClear();
    EXPECT_EQ(t.CommandCount, 0);
    EXPECT_EQ(t.rowCount(), kDefaultRows);
    EXPECT_TRUE(t.log.empty());
    EXPECT_EQ(t.SelectedRow, 1);
    EXPECT_EQ(t.cell(6, 0), "5");
    EXPECT_EQ(t.cell(1, 1), "");
}

TEST(EntryBoxes, RepeatAndDelay) {
    EXPECT_TRUE(repeatEntry("0").infinite);
    EXPECT_EQ(repeatEntry("65000").count, 65000);
    for (const char* bad : {"65001", "-1", "abc"}) EXPECT_TRUE(repeatEntry(bad).refused) << bad;
    EXPECT_FALSE(delayEntryAccepted("0"));
    EXPECT_TRUE(delayEntryAccepted("65000"));
    EXPECT_EQ(delayValue("abc"), 0);
    EXPECT_EQ(delayValue("250"), 250);
}

struct SplitRow {
    const char* line;
    Strings fields;
};

class CommaSplit : public ::testing::TestWithParam<SplitRow> {};

TEST_P(CommaSplit, Fields) { EXPECT_EQ(splitCommaText(GetParam().line), GetParam().fields); }

INSTANTIATE_TEST_SUITE_P(ProfileFile, CommaSplit, ::testing::Values(
    SplitRow{"1,10,1,0,0,\"  ->  x\"", {"1", "10", "1", "0", "0", "  ->  x"}},
    SplitRow{"0x01,0x10", {"0x01", "0x10"}},
    SplitRow{"0x01 0x10", {"0x01", "0x10"}},
    SplitRow{"a,,b", {"a", "", "b"}},
    SplitRow{"a,", {"a", ""}},
    SplitRow{"  ->  Read", {"->", "Read"}},
    SplitRow{"\"say \"\"hi\"\"\",x", {"say \"hi\"", "x"}},
    SplitRow{"\"never closed, really", {"never closed, really"}},
    SplitRow{"   , D_ID, G_ID", {"", "D_ID", "G_ID"}},
    SplitRow{"", {}}));

TEST(CommaWrite, QuotesOnlyWhereNeeded) {
    EXPECT_EQ(commaText({"0x01", "0x10", "0x01", "0x00", "0x00", "  ->  Clear Off-line_Buffer"}),
              "0x01,0x10,0x01,0x00,0x00,\"  ->  Clear Off-line_Buffer\"");
    EXPECT_EQ(commaText({"", "a,b", "q\"q", "tab\there"}), ",\"a,b\",\"q\"\"q\",\"tab\there\"");
    const Strings fields{"0x01", "", "say \"x\", y", "  ->  Grüße"};
    EXPECT_EQ(splitCommaText(commaText(fields)), fields);
}

TEST(ProfileText, EncodingsAndLineEnds) {
    EXPECT_EQ(decodeProfileText("a\r\nb\nc\rd"), (Strings{"a", "b", "c", "d"}));
    EXPECT_EQ(decodeProfileText("a\r\n\r\nb\r\n"), (Strings{"a", "", "b"}));
    EXPECT_EQ(decodeProfileText(""), Strings{});
    EXPECT_EQ(decodeProfileText("\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F" "e"), Strings{"Grüße"});
    EXPECT_EQ(decodeProfileText(std::string("\xFF\xFE" "G\0\xFC\0\r\0\n\0x\0", 12)), (Strings{"Gü", "x"}));
    EXPECT_EQ(decodeProfileText(std::string("\xFE\xFF\0G\x20\xAC", 6)), Strings{"G€"});
    EXPECT_EQ(decodeProfileText("Gr\xFC\xDF" "e \x80\x81"), Strings{"Grüße €\u0081"});
    EXPECT_EQ(decodeProfileText("\x9F\x9E"), Strings{"Ÿž"});  // the top of the code page's extra range
    // UTF-16 surrogate pairs make one character; a lone surrogate is replaced.
    EXPECT_EQ(decodeProfileText(std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6)), Strings{"\U0001F600"});
    EXPECT_EQ(decodeProfileText(std::string("\xFE\xFF\xD8\x3D\xDE\x00\xDC\x00", 8)), Strings{"\U0001F600\uFFFD"});
    // Above U+10FFFF there is no character: each byte is replaced, and what was read saves and reads back so.
    const Strings replaced{"\uFFFD\uFFFD\uFFFD\uFFFDx"};
    EXPECT_EQ(decodeProfileText("\xEF\xBB\xBF\xF4\x90\x80\x80x"), replaced);
    EXPECT_EQ(decodeProfileText(encodeProfileText(replaced)), replaced);
    // Without a mark: valid UTF-8 beyond ASCII is UTF-8; anything else is the code page.
    struct Unmarked {
        std::string bytes;
        std::string text;
    };
    for (const Unmarked& u : {Unmarked{"Gr\xC3\xB6\xC3\x9F" "e \xCE\xA9", "Größe Ω"},
                              Unmarked{"\xF0\x9F\x98\x80", "\U0001F600"},
                              Unmarked{"\xC0\xAF", "À¯"},            // overlong form
                              Unmarked{"\xE0\x80\xAF", "à€¯"},       // overlong in three bytes
                              Unmarked{"\xED\xA0\x80", "í\u00A0€"},    // a surrogate
                              Unmarked{"\xC3\xB6\xFC", "Ã¶ü"},       // UTF-8, then a code-page byte
                              Unmarked{"plain", "plain"}}) {
        EXPECT_EQ(decodeProfileText(u.bytes), Strings{u.text}) << u.bytes;
        // Whatever was read saves so that it reads back the same.
        EXPECT_EQ(decodeProfileText(encodeProfileText({u.text})), Strings{u.text}) << u.bytes;
    }
    // After a UTF-8 mark the reading is as strict: every byte that starts no valid
    // sequence shows as U+FFFD (an overlong form is not the character it spells).
    for (const Unmarked& m : {Unmarked{"\xC0\xAF", "\uFFFD\uFFFD"}, Unmarked{"\xE0\x80\xAF", "\uFFFD\uFFFD\uFFFD"},
                              Unmarked{"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"}, Unmarked{"\xE2\x82", "\uFFFD\uFFFD"},
                              Unmarked{"a\x80" "b", "a\uFFFDb"}, Unmarked{"\xC3\xB6", "ö"}})
        EXPECT_EQ(decodeProfileText("\xEF\xBB\xBF" + m.bytes), Strings{m.text}) << m.bytes;
    // The code page when it can hold everything, else UTF-8 with a byte-order mark.
    EXPECT_EQ(encodeProfileText({"Grüße €", "x"}), "Gr\xFC\xDF" "e \x80\r\nx\r\n");
    const std::string utf8 = encodeProfileText({"Ω"});
    EXPECT_EQ(utf8, "\xEF\xBB\xBF\xCE\xA9\r\n");
    EXPECT_EQ(decodeProfileText(utf8), Strings{"Ω"});
    EXPECT_EQ(encodeProfileText({}), "");
    // Text whose code-page bytes would start like a byte-order mark keeps the mark,
    // so it reads back as written.
    for (const std::string first : {"ÿþ, 01", "þÿ", "ï»¿x", "Ã©"}) {
        const std::string bytes = encodeProfileText({first, "y"});
        EXPECT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF") << first;
        EXPECT_EQ(decodeProfileText(bytes), (Strings{first, "y"})) << first;
    }
}

class ProfileFiles : public ::testing::Test {
protected:
    TempDir tmp{"hbridge-profiles"};
    const std::string dir = tmp.path;
    void SetUp() override { ASSERT_FALSE(dir.empty()); }
    std::string slurp(const std::string& p) {
        std::ifstream f(p, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
};

TEST_F(ProfileFiles, SaveAndReadBack) {
    const std::string path = dir + "/p.txt";
    const Strings lines{"0x01,0x01,0x03,0x00,0x01,\"  ->  Motor Start\"", "0x01,0x10,0x04,0x00,0xFA,\"  ->  Délai\""};
    ASSERT_TRUE(writeProfileFile(path, lines).ok);
    const FileResult r = readProfileFile(path);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.lines, lines);
    EXPECT_EQ(slurp(path).substr(slurp(path).size() - 2), "\r\n");
}

TEST_F(ProfileFiles, AFailedSaveLeavesTheOldFileAndAMissingFileIsReported) {
    const std::string path = dir + "/keep.txt";
    ASSERT_TRUE(writeProfileFile(path, {"old"}).ok);
    FileResult w;
    {
        hb::test::FileSizeLimit full(16);  // the disk fills part way through; root cannot get round it
        w = writeProfileFile(path, {std::string(100, 'n')});
    }
    EXPECT_FALSE(w.ok);
    EXPECT_NE(w.error.find(path), std::string::npos);
    EXPECT_EQ(slurp(path), "old\r\n");
    const FileResult missing = readProfileFile(dir + "/none.txt");
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.error.find("none.txt"), std::string::npos);
    // A target that cannot be replaced (a folder with a file in it) fails, and no
    // temporary file is left behind.
    const std::string folder = dir + "/sub";
    mkdir(folder.c_str(), 0700);
    std::ofstream(folder + "/inside") << "x";
    const FileResult intoFolder = writeProfileFile(folder, {"x"});
    EXPECT_FALSE(intoFolder.ok);
    const auto entries = std::filesystem::directory_iterator(dir);
    EXPECT_EQ(std::distance(begin(entries), end(entries)), 2);  // no temporary file left beside the two
}

// ---- Playback ----

class Playback : public ::testing::Test {
protected:
    ProfileTable t;
    PlaybackStepper p{t};
    void SetUp() override { t.initClear(); }
    // Runs ticks until the playback stops; returns what each tick did.
    std::vector<std::string> run(int repeat, int maxTicks = 100) {
        std::vector<std::string> out;
        p.start(repeat);
        for (int i = 0; i < maxTicks; ++i) {
            const PlaybackStep s = p.tick();
            switch (s.kind) {
                case PlaybackStep::Kind::Stopped: out.push_back("stop"); return out;
                case PlaybackStep::Kind::Idle: out.push_back("idle"); break;
                case PlaybackStep::Kind::Passed: out.push_back("pass"); break;
                case PlaybackStep::Kind::Wait: out.push_back("wait " + std::to_string(s.waitMs)); break;
                case PlaybackStep::Kind::Send: out.push_back("send " + std::to_string(s.frame[4])); break;
                case PlaybackStep::Kind::Skipped: out.push_back("skip"); break;
            }
        }
        return out;
    }
    void command(uint8_t n) { t.AddCommand({1, 1, 2, 0, n}, "c"); }
};

TEST_F(Playback, PassesRowsAndRepeats) {
    command(1), command(2), command(3);
    EXPECT_EQ(run(1), (Strings{"send 1", "send 2", "send 3", "stop"}));
    EXPECT_EQ(run(2), (Strings{"send 1", "send 2", "send 3", "send 1", "send 2", "send 3", "stop"}));
    t.InfiniteLoop = true;
    EXPECT_EQ(run(1, 7).size(), 7u);  // until stopped
    EXPECT_TRUE(p.playing());
}

TEST_F(Playback, EmptyProfileDelayEndMarkerAndUnreadableRows) {
    EXPECT_EQ(run(3), (Strings{"idle", "idle", "stop"}));
    t.AddCommand({1, 0x10, 4, 0x01, 0xF4}, "Delay 500 ms");
    t.AddCommand(proto::clearOfflineBuffer().frame, "Clear Off-line_Buffer");  // G_ID 0x10: a wait too
    command(7);
    t.setCell(3, 3, "1F");  // unreadable
    t.AddCommand({1, 1, 2, 0, 8}, "c");
    t.setCell(4, 1, "/0");
    EXPECT_EQ(run(1), (Strings{"wait 500", "wait 0", "skip", "pass", "stop"}));
    // A delay whose length bytes cannot be read waits nothing, never a negative time.
    t.initClear();
    t.AddCommand({1, 0x10, 4, 0x01, 0xF4}, "Delay 500 ms");
    t.setCell(1, 4, "zz");
    t.setCell(1, 5, "");
    EXPECT_EQ(run(1), (Strings{"wait 0", "stop"}));
}

TEST_F(Playback, NeverRunsPastTheTable) {
    command(1);
    t.CommandCount = 5000;  // more than the table holds
    EXPECT_EQ(t.lastPlayableRow(), t.rowCount() - 1);
    EXPECT_EQ(downloadFrames(t).size(), 1u);
}

TEST_F(Playback, DownloadSetsBit7AndStopsAtTheEndMarker) {
    t.AddCommand({1, 1, 1, 0x4E, 0x20}, "c");
    t.AddCommand({1, 0x10, 4, 0x01, 0xF4}, "Delay 500 ms");
    command(3);
    t.setCell(3, 2, "zz");
    command(4);
    t.setCell(4, 1, "/0");
    command(5);
    std::vector<int> skipped;
    EXPECT_EQ(downloadFrames(t, &skipped),
              (std::vector<proto::Frame>{{0x81, 1, 1, 0x4E, 0x20}, {0x81, 0x10, 4, 0x01, 0xF4}}));
    EXPECT_EQ(skipped, std::vector<int>{3});  // the row after the end marker is not looked at
}

TEST(Snapping, EdgesWithinThirtyPixelsJump) {
    const Rect main{100, 100, 561, 562}, screen{0, 0, 1920, 1080};
    EXPECT_EQ(snapPosition({680, 300, 600, 484}, main, screen), (Point{661, 300}));  // right edge of the main window
    EXPECT_EQ(snapPosition({700, 300, 600, 484}, main, screen), (Point{700, 300}));  // 39 px away: stays
    EXPECT_EQ(snapPosition({661, 190, 600, 484}, main, screen), (Point{661, 178}));  // bottom edges line up
    EXPECT_EQ(snapPosition({1300, 20, 600, 484}, main, screen), (Point{1320, 0}));   // screen border
    EXPECT_EQ(snapPosition({680, 900, 600, 484}, main, screen).x, 680);  // not beside the main window any more
    EXPECT_TRUE(dockedTo({661, 150, 600, 484}, main));
    EXPECT_FALSE(dockedTo({700, 150, 600, 484}, main));
}

}  // namespace
