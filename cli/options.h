// The command line of hbridge-cli: subcommands and their options, parsed into
// one record, or a usage error in words. Plain C++.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "link/protocol.h"

namespace hb::cli {

// Exit codes, as --help and the manual page list them.
enum Exit : int {
    kDone = 0,
    kUsage = 1,
    kNoAdapter = 2,     // none found, or held by another program
    kNoAnswer = 3,      // the board did not answer the board test
    kFault = 4,         // a fault was seen, with --fail-on-fault
    kFileError = 5,
    kAdapterLost = 6,   // the adapter vanished or its calls failed during the run
    kNoPredriver = 7,   // registers: the board has no Kestro pre-driver, or it did not answer
};

struct Options {
    enum class Command { Help, Version, Info, Monitor, Send, Play, Download, Offline, Registers, Session, Check } command =
        Command::Help;
    std::string helpFor;                // COMMAND --help: that command's own help
    enum class Offline { Play, Stop, Clear } offline = Offline::Play;
    bool json = false;                  // info
    double durationS = 0;               // monitor: 0 = until Ctrl-C
    std::string csvPath;                // monitor, play: "" = none (monitor: standard output), "-" = standard output
    std::optional<float> kfactor, rsense;  // monitor: override the board type's factors
    std::vector<proto::Frame> frames;   // send
    int waitMs = 500;                   // send
    bool keepRunning = false;           // send, play: leave a started motor running
    bool failOnFault = false;           // monitor, play: end with kFault after the row that shows one
    std::string profilePath;            // play, download
    int repeat = 1;                     // play: passes, 0 = until Ctrl-C; offline play: the board's count
    int retries = 2;
    double waitAdapterS = 0;            // every command: wait this long for an absent or held adapter
    double silenceS = 2;                // monitor, play, session: no reply this long = the board stopped answering
    std::string format = "csv";         // monitor, play: csv, jsonl or wide
    bool formatGiven = false;
    bool lenient = false;               // play, download, check, session: the window's reading of profile cells                    // board tests tried again before the board counts as silent
    std::vector<std::pair<int, uint8_t>> sets;  // registers --set: register 1..3 and its new value
    std::string error;                  // a usage error; empty when the line is good
};

Options parseOptions(const std::vector<std::string>& args);

// Frames written as hexadecimal bytes of two digits each, five to a frame:
// "01 0C 00 00 00" as five arguments or as one with blanks between the bytes.
// Empty when the text is not whole frames of such bytes.
std::vector<proto::Frame> parseHexFrames(const std::vector<std::string>& words);

// The whole usage text, or one command's own help (command: "" for the whole).
std::string usageText(const std::string& command = "");

}  // namespace hb::cli
