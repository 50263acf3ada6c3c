#include "cli/options.h"

#include <gtest/gtest.h>

using hb::cli::Options;
using hb::cli::parseOptions;
using Args = std::vector<std::string>;
using C = Options::Command;

namespace {

TEST(CliOptions, CommandsAndTheirOptions) {
    struct Row {
        Args args;
        C command;
        bool ok;
    };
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
        {{"monitor", "--kfactor", "790"}, C::Monitor, false},  // only with --rsense
        {{"monitor", "--kfactor", "790", "--rsense", "1000"}, C::Monitor, true},
        {{"monitor", "--rsense", "0", "--kfactor", "1"}, C::Monitor, false},
        {{"monitor", "--help"}, C::Help, true},
        {{"send", "01", "0C", "00", "00", "00"}, C::Send, true},
        {{"send", "010C000000", "01 0B 00 00 00", "--wait", "100"}, C::Send, true},
        {{"send", "01", "0C"}, C::Send, false},            // not a whole frame
        {{"send", "zz0C000000"}, C::Send, false},
        {{"send"}, C::Send, false},
        {{"frobnicate"}, C::Help, false},
    };
    for (const Row& r : rows) {
        const Options o = parseOptions(r.args);
        std::string line;
        for (const auto& a : r.args) line += a + " ";
        EXPECT_EQ(o.error.empty(), r.ok) << line << "-> " << o.error;
        if (r.ok) {
            EXPECT_EQ(o.command, r.command) << line;
        }
    }
    const Options m = parseOptions({"monitor", "--duration", "2.5", "--csv", "r.csv", "--kfactor", "5100", "--rsense", "1500"});
    EXPECT_DOUBLE_EQ(m.durationS, 2.5);
    EXPECT_EQ(m.csvPath, "r.csv");
    EXPECT_EQ(*m.kfactor, 5100.0f);
    EXPECT_EQ(*m.rsense, 1500.0f);
    const Options s = parseOptions({"send", "010C000000", "01", "01", "03", "00", "01", "--keep-running"});
    ASSERT_EQ(s.frames.size(), 2u);
    EXPECT_EQ(s.frames[1], (hb::proto::Frame{1, 1, 3, 0, 1}));
    EXPECT_TRUE(s.keepRunning);
    EXPECT_EQ(s.waitMs, 500);
}

}  // namespace
