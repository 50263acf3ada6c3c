/*
 * Checks the command-line parser against a table of argument lists, each paired with the command
 * it should pick and whether it should parse without error, then parses a few full command lines
 * and checks the fields and defaults they fill in. Success is judged only by whether the error
 * string is empty. The command is compared only on rows meant to succeed, so the Help listed for
 * the empty and unknown rows is not checked.
 */
#include "cli/options.h"

#include <gtest/gtest.h>

using hb::cli::Options;
using hb::cli::parseOptions;
using Args = std::vector<std::string>;
using C = Options::Command;

namespace {

TEST(CliOptions, CommandsAndTheirOptions) {
    // One case: the words as typed, the command expected, and whether the error should be empty.
    struct Row {
        Args args;
        C command;
        bool ok;
    };
    // The rows spell out the rules by example. Durations, counts and retries are plain decimal:
    // ".5" passes, while "0x10", "1e3", "inf" and "." are refused. An option given to a command
    // that does not take it is refused, and --kfactor needs --rsense. Send bytes are two hex
    // digits each, with whole frames split across words in any grouping. A --help after a command
    // wins even right after --set.
    const Row rows[] = {
        {{}, C::Help, false},
        {{"--help"}, C::Help, true},
        {{"--version"}, C::Version, true},
        {{"info"}, C::Info, true},
        {{"info", "--json"}, C::Info, true},
        {{"info", "--csv", "x"}, C::Info, false},          // an option of another command
        {{"monitor", "--duration", "2.5", "--csv", "r.csv"}, C::Monitor, true},
        {{"monitor", "--duration"}, C::Monitor, false},    // a value missing
        {{"monitor", "--duration", "0"}, C::Monitor, false},
        {{"monitor", "--duration", "-1"}, C::Monitor, false},
        // Durations and counts are decimal.
        {{"monitor", "--duration", "0x10"}, C::Monitor, false},
        {{"monitor", "--duration", "1e3"}, C::Monitor, false},
        {{"monitor", "--duration", "inf"}, C::Monitor, false},
        {{"monitor", "--duration", ".5"}, C::Monitor, true},
        {{"monitor", "--duration", "."}, C::Monitor, false},
        {{"play", "p.txt", "--format", "jsonl"}, C::Play, false},  // nothing to write it to
        {{"play", "p.txt", "--format", "jsonl", "--csv", "-"}, C::Play, true},
        {{"monitor", "--duration", "0.5"}, C::Monitor, true},
        {{"send", "01", "0C", "00", "00", "00", "--wait", "0x20"}, C::Send, false},
        {{"info", "--retries", "0"}, C::Info, true},
        {{"play", "p.txt", "--retries", "5", "--csv", "-"}, C::Play, true},
        {{"info", "--retries", "-1"}, C::Info, false},
        {{"info", "--retries", "2.5"}, C::Info, false},
        {{"info", "--retries"}, C::Info, false},
        {{"monitor", "--csv", ""}, C::Monitor, false},
        {{"monitor", "--kfactor", "790"}, C::Monitor, false},  // only with --rsense
        {{"monitor", "--kfactor", "790", "--rsense", "1000"}, C::Monitor, true},
        {{"monitor", "--rsense", "0", "--kfactor", "1"}, C::Monitor, false},
        {{"monitor", "--help"}, C::Help, true},
        {{"send", "01", "0C", "00", "00", "00"}, C::Send, true},
        {{"send", "01 0C 00 00 00", "01", "0B 00", "00 00", "--wait", "100"}, C::Send, true},
        {{"send", "01", "0C"}, C::Send, false},            // not a whole frame
        {{"send", "010203", "0405"}, C::Send, false},      // bytes run together
        {{"send", "010C000000"}, C::Send, false},
        {{"send", "1", "0C", "00", "00", "00"}, C::Send, false},  // one digit
        {{"send", "0x01", "0C", "00", "00", "00"}, C::Send, false},
        {{"send", "zz", "0C", "00", "00", "00"}, C::Send, false},
        {{"send"}, C::Send, false},
        {{"play", "p.txt", "--repeat", "0", "--csv", "r.csv", "--fail-on-fault", "--keep-running"}, C::Play, true},
        {{"play", "--repeat", "2"}, C::Play, false},       // no profile
        {{"play", "p.txt", "q.txt"}, C::Play, false},      // two profiles
        {{"play", "p.txt", "--repeat", "65001"}, C::Play, false},
        {{"play", "p.txt", "--repeat", "1.5"}, C::Play, false},
        {{"play", "p.txt", "--kfactor", "1", "--rsense", "1"}, C::Play, true},  // play records readings too
        {{"download", "p.txt", "--kfactor", "1", "--rsense", "1"}, C::Download, false},
        {{"session"}, C::Session, true},
        {{"session", "--silence", "0.5", "--fail-on-fault", "--keep-running", "--lenient", "--wait-adapter", "3"}, C::Session, true},
        {{"session", "--csv", "x"}, C::Session, false},
        {{"session", "--silence", "0.1"}, C::Session, false},
        {{"check", "p.txt", "--lenient"}, C::Check, true},
        {{"check"}, C::Check, false},
        {{"check", "p.txt", "--retries", "1"}, C::Check, false},  // check opens no adapter
        {{"monitor", "--format", "wide", "--silence", "5"}, C::Monitor, true},
        {{"monitor", "--format", "xml"}, C::Monitor, false},
        {{"info", "--format", "csv"}, C::Info, false},
        {{"monitor", "--lenient"}, C::Monitor, false},
        {{"info", "--wait-adapter", "0x5"}, C::Info, false},
        {{"monitor", "--fail-on-fault"}, C::Monitor, true},
        {{"download", "p.txt"}, C::Download, true},
        {{"download"}, C::Download, false},
        {{"download", "p.txt", "--repeat", "2"}, C::Download, false},
        {{"offline", "play", "--repeat", "300"}, C::Offline, true},
        {{"offline", "stop"}, C::Offline, true},
        {{"offline", "clear"}, C::Offline, true},
        {{"offline", "stop", "--repeat", "3"}, C::Offline, false},  // only play takes a count
        {{"offline"}, C::Offline, false},
        {{"offline", "pause"}, C::Offline, false},
        {{"offline", "--help"}, C::Help, true},
        {{"registers"}, C::Registers, true},
        {{"registers", "--set", "1=0x3F", "2=7f", "--set", "3=0X40"}, C::Registers, true},
        {{"registers", "--set"}, C::Registers, false},
        {{"registers", "--set", "--help"}, C::Help, true},
        {{"registers", "--set", "4=0x01"}, C::Registers, false},  // no register 4
        {{"registers", "--set", "1=0x100"}, C::Registers, false},
        {{"registers", "--set", "1=0x40"}, C::Registers, false},  // bit 6 of Reg 1 is not the user's
        {{"registers", "--set", "2=0x80"}, C::Registers, false},  // nor RWD
        {{"registers", "--set", "1="}, C::Registers, false},
        {{"registers", "--set", "1:0x01"}, C::Registers, false},
        {{"registers", "1=0x01"}, C::Registers, false},           // a value without --set
        {{"frobnicate"}, C::Help, false},
    };
    for (const Row& r : rows) {
        const Options o = parseOptions(r.args);
        std::string line;
        // Every argument is followed by a space, so a failing row prints its words, then "-> " and
        // the parser's own error.
        for (const auto& a : r.args) line += a + " ";
        EXPECT_EQ(o.error.empty(), r.ok) << line << "-> " << o.error;
        // A refused row may leave any command behind, so only rows meant to parse have their
        // command compared.
        if (r.ok) {
            EXPECT_EQ(o.command, r.command) << line;
        }
    }
    // Beyond the four values given, this parse shows the defaults that no option named: two
    // retries, the "csv" format and a two-second silence.
    const Options m = parseOptions({"monitor", "--duration", "2.5", "--csv", "r.csv", "--kfactor", "5100", "--rsense", "1500"});
    EXPECT_DOUBLE_EQ(m.durationS, 2.5);
    EXPECT_EQ(m.csvPath, "r.csv");
    // kfactor and rsense are dereferenced, so they are held apart from plain floats and set here
    // only because both options were given.
    EXPECT_EQ(*m.kfactor, 5100.0f);
    EXPECT_EQ(*m.rsense, 1500.0f);
    EXPECT_EQ(m.retries, 2);
    EXPECT_EQ(m.format, "csv");
    EXPECT_DOUBLE_EQ(m.silenceS, 2);
    // A --help after a command records that command's name, so usage for it alone can be shown.
    EXPECT_EQ(parseOptions({"play", "--help"}).helpFor, "play");
    EXPECT_NE(hb::cli::usageText("play").find("Usage: hbridge-cli play PROFILE"), std::string::npos);
    EXPECT_NE(hb::cli::usageText().find("session"), std::string::npos);
    EXPECT_EQ(parseOptions({"info", "--retries", "7"}).retries, 7);
    // The first word holds a whole frame and the next five words make a second, giving ten bytes
    // and two frames. With no --wait given, waitMs takes the 500 checked below.
    const Options s = parseOptions({"send", "01 0C 00 00 00", "01", "01", "03", "00", "01", "--keep-running"});
    ASSERT_EQ(s.frames.size(), 2u);
    EXPECT_EQ(s.frames[1], (hb::proto::Frame{1, 1, 3, 0, 1}));
    EXPECT_TRUE(s.keepRunning);
    EXPECT_EQ(s.waitMs, 500);
    // --set may repeat and take several values; "7f" and "0X40" show the hex prefix is optional
    // and case-free. The pairs are kept in the order given.
    const Options r = parseOptions({"registers", "--set", "1=0x3F", "2=7f", "--set", "3=0X40"});
    EXPECT_EQ(r.sets, (std::vector<std::pair<int, uint8_t>>{{1, 0x3F}, {2, 0x7F}, {3, 0x40}}));
    const Options p = parseOptions({"offline", "play", "--repeat", "300"});
    EXPECT_EQ(p.offline, Options::Offline::Play);
    EXPECT_EQ(p.repeat, 300);
    EXPECT_EQ(parseOptions({"offline", "stop"}).offline, Options::Offline::Stop);
    // A repeat count of 0 is accepted for play and kept as 0 rather than replaced by a default.
    EXPECT_EQ(parseOptions({"play", "p.txt", "--repeat", "0"}).repeat, 0);
}

}  // namespace
