#include "cli/words.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace hb::cli;

namespace {

TEST(CliJson, StringsAreEscapedIntoValidJson) {
    const std::pair<std::string, std::string> rows[] = {
        {"plain", "\"plain\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"line\nbreak\ttab\r", "\"line\\nbreak\\ttab\\r\""},
        {std::string("nul\0bell\a", 9), "\"nul\\u0000bell\\u0007\""},
        {"\x7f", "\"\\u007f\""},
        {"\u00DCn\u00EFc\u00F8d\u00E9 \u2603", "\"\u00DCn\u00EFc\u00F8d\u00E9 \u2603\""},  // UTF-8 kept as it is
        {"bad \xC0\xAF end", "\"bad \\ufffd\\ufffd end\""},                               // an overlong form
        {"cut \xE2\x98", "\"cut \\ufffd\\ufffd\""},
        {"\xED\xA0\x80", "\"\\ufffd\\ufffd\\ufffd\""},                                     // a surrogate
    };
    for (const auto& [in, out] : rows) EXPECT_EQ(jsonQuote(in), out) << in;
    Json j;
    // The third argument of num is the number of decimals, and the expected text shows 1.25
    // written as 1.2. NaN is written as null, and keys keep the order they were added in.
    j.str("s", "x").num("n", 1.25, 1).num("nan", 0.0 / 0.0, 2).integer("i", -3).boolean("b", false).null("z").strings("l", {"a", "b"});
    EXPECT_EQ(j.text(), R"({"s":"x","n":1.2,"nan":null,"i":-3,"b":false,"z":null,"l":["a","b"]})");
}

TEST(CliJson, EveryControlCharacterIsEscapedAndOtherTextPassesThrough) {
    for (int c = 0; c < 0x20; ++c) {
        const char* shortForm = c == '\n' ? "\\n" : c == '\r' ? "\\r" : c == '\t' ? "\\t" : nullptr;
        char longForm[8];
        std::snprintf(longForm, sizeof longForm, "\\u%04x", c);
        EXPECT_EQ(jsonQuote(std::string(1, static_cast<char>(c))), "\"" + std::string(shortForm ? shortForm : longForm) + "\"")
            << c;
    }
    // Every valid character from U+0020 on is written as it is, in every length of UTF-8;
    // the second set of control characters needs no escape in JSON.
    for (const char* text : {" ~", "\u0080\u009F", "\u00A0\u00FF", "\u07FF", "\u0800\uFFFD\uFFFF", "\U00010000",
                             "\U0010FFFF", "\u2028\u2029"})
        EXPECT_EQ(jsonQuote(text), "\"" + std::string(text) + "\"") << text;
    Json j;
    // An empty Json inside objects writes {}, and empty lists write [] under their key.
    j.objects("o", {Json().str("k", "\x01"), Json()}).integers("i", {3, -4}).objects("none", {}).integers("e", {});
    EXPECT_EQ(j.text(), R"({"o":[{"k":"\u0001"},{}],"i":[3,-4],"none":[],"e":[]})");
}

TEST(CliNamed, CommandsBecomeTheWindowsFrames) {
    struct Row {
        std::vector<std::string> words;
        // Each produced command adds its frame text, a space and its description, all run
        // together.
        std::string frames;  // "" when refused
    };
    const Row rows[] = {
        {{"duty", "40"}, "01 01 02 00 28 PWM duty 40 %"},
        {{"duty", "101"}, ""},
        {{"duty", "0x10"}, ""},
        {{"duty", "4.5"}, ""},
        {{"duty"}, ""},
        {{"freq", "1000"}, "01 01 01 03 F1 PWM freq 992 Hz"},  // the slider's step of 16 Hz
        {{"freq", "15"}, ""},
        {{"freq", "30001"}, ""},
        {{"start"}, "01 01 03 00 01 Motor Start"},
        {{"stop", "now"}, ""},
        {{"direction", "reverse"}, "01 03 04 00 00 Rotation Reverse"},
        {{"direction", "up"}, ""},
        {{"brake", "vcc"}, "01 04 00 00 01 Break to VCC"},
        {{"brake", "off"}, "01 03 04 00 00 Rotation Reverse"},  // the direction again, as it was last set
        {{"enable", "off"}, "01 03 05 00 00 EN"},
        {{"clear-faults"}, "01 09 01 00 00 Clear faults"},
        {{"register", "2", "0x78"}, "03 02 78 00 00 Kestro_REG2 [0x78]"},
        {{"register", "1", "0x40"}, ""},  // a bit no user may set
        {{"register", "4", "0x01"}, ""},
        {{"watchdog", "on"}, "01 03 03 00 01 Watchdog ON"},
        {{"frame", "01", "0c", "00", "00", "00"}, "01 0C 00 00 00 Command"},
        {{"frame", "010C000000"}, ""},
        {{"frame", "01", "0C", "00", "00", "0"}, ""},
        {{"jump"}, ""},
    };
    // The state is shared by every row, so "brake off" can answer with the rotation frame that
    // "direction reverse" set two rows earlier.
    NamedState state;
    for (const Row& r : rows) {
        const Named n = namedCommand(r.words, state);
        std::string got;
        for (const auto& c : n.commands) got += frameText(c.frame) + " " + c.text;
        EXPECT_EQ(got, r.frames) << r.words[0] << " " << (r.words.size() > 1 ? r.words[1] : "");
        // An error must appear exactly when no frames are expected, so a refused command cannot
        // also send something.
        EXPECT_EQ(n.error.empty(), !r.frames.empty()) << r.words[0] << ": " << n.error;
    }
}

// Typos in a profile's byte cells: refused with the row and cell, never sent as
// another byte; "0x5" is read as written.
TEST(CliProfiles, ByteCellsAreReadStrictly) {
    struct Row {
        std::string line;
        // For a line that reads, the cells come back normalised: "0x5" becomes "0x05" and the
        // quotes around the text are dropped.
        std::string result;  // the line as read, or the error
    };
    // A blank line comes back as an empty line. Lines of empty cells, or starting with "/", pass
    // through unchanged.
    const Row rows[] = {
        {"0x01,0x01,0x02,0x00,0x5,\"duty\"", "0x01,0x01,0x02,0x00,0x05,duty"},
        {"0x01,0x01,0x02,0x00,0xZZ", "row 1, D_LO: \"0xZZ\" is not 0x and one or two hexadecimal digits"},
        {"0x01,0x01,0x02,0x00,5", "row 1, D_LO: \"5\" is not 0x and one or two hexadecimal digits"},
        {"0x01,0x01,0x02,0x00,0x100", "row 1, D_LO: \"0x100\" is not 0x and one or two hexadecimal digits"},
        {"0x01,0x01,0x02,0x00,0x014", "row 1, D_LO: \"0x014\" is not 0x and one or two hexadecimal digits"},
        {"0x01,0x01,0x02", "row 1, D_HI: \"\" is not 0x and one or two hexadecimal digits"},
        {"", ""},
        {",,,,,", ",,,,,"},
        {"/0,,,,,", "/0,,,,,"},
    };
    for (const Row& r : rows) {
        // The check shows the error when there is one, otherwise the first line. "?" stands for no
        // line at all, so a dropped line never matches an expected empty one.
        const StrictLines s = strictProfileLines({r.line});
        EXPECT_EQ(s.error.empty() ? (s.lines.empty() ? "?" : s.lines[0]) : s.error, r.result) << r.line;
    }
    // A bad cell in the second row refuses the whole set: no line is returned, and the error names
    // row 2 and its column.
    const StrictLines two = strictProfileLines({"0x01,0x01,0x03,0x00,0x01", "0x01,0x01,0xG1,0x00,0x00"});
    EXPECT_EQ(two.error, "row 2, R_ID: \"0xG1\" is not 0x and one or two hexadecimal digits");
    EXPECT_TRUE(two.lines.empty());
}

TEST(CliProfiles, FramesAreDescribedInTheWindowsWords) {
    EXPECT_EQ(describeCommand({1, 1, 2, 0, 40}), "PWM duty 40 %");
    EXPECT_EQ(describeCommand({1, 1, 1, 0x03, 0xE8}), "PWM freq 1000 Hz");
    // The delay is read from the last two bytes, high byte first: 0x01 × 256 + 0x2C = 300 ms. The
    // frequency above works the same way, with 0x03E8 = 1000 Hz.
    EXPECT_EQ(describeCommand({1, 0x10, 4, 1, 0x2C}), "Delay 300 ms");
    EXPECT_EQ(describeCommand({3, 2, 0x78, 0, 0}), "Kestro_REG2 [0x78]");
    EXPECT_EQ(describeCommand({1, 0x55, 0, 0, 0}), "Play command");
}

}  // namespace
