// What hbridge-cli reads and writes in words, as plain logic: JSON objects, the
// named board commands of a session, the strict reading of profile files and the
// text a frame is sent with. No I/O, no Qt.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "link/protocol.h"

namespace hb::cli {

// ---- JSON ----
// A string as a JSON string: quotes, backslash and every control character escaped;
// bytes that are not valid UTF-8 become U+FFFD, so the line is always valid JSON.
std::string jsonQuote(const std::string& s);

// One JSON object, built field by field in the order given. Every JSON text the
// tool writes is built here, so every string in it goes through jsonQuote.
class Json {
public:
    Json& str(const std::string& key, const std::string& value);
    Json& num(const std::string& key, double value, int decimals);  // not finite: null
    Json& integer(const std::string& key, long value);
    Json& boolean(const std::string& key, bool value);
    Json& null(const std::string& key);
    Json& strings(const std::string& key, const std::vector<std::string>& values);
    Json& integers(const std::string& key, const std::vector<long>& values);
    Json& objects(const std::string& key, const std::vector<Json>& values);
    Json& merge(const Json& other);                                 // other's fields after these
    std::string text() const { return "{" + body_ + "}"; }
    bool empty() const { return body_.empty(); }

private:
    Json& field(const std::string& key, const std::string& json);
    std::string body_;
};

// ---- Hexadecimal bytes ----
// Exactly two hexadecimal digits: the byte; otherwise nothing.
std::optional<uint8_t> hexByte(const std::string& word);
// "01 0C 04 D2 00"
std::string frameText(const proto::Frame& f);

// ---- Named commands ----
// What a session remembers between commands: the direction (a released brake sends it again).
struct NamedState {
    bool forward = true;
};
struct Named {
    std::vector<proto::Command> commands;  // the frames to send, with the window's texts
    std::string error;                     // empty when the words were a command
    int hz = 0;                            // freq: the frequency the window's slider gives
};
// duty, freq, start, stop, direction, brake, enable, clear-faults, register,
// watchdog and frame with their arguments (words[0] is the command).
Named namedCommand(const std::vector<std::string>& words, NamedState& state);
bool isNamedCommand(const std::string& word);

// A configuration register of the Kestro pre-driver and a value for it, written
// "0xVV" or "VV": the value, or an error in words when the register is not 1 to 3,
// the value is not one hexadecimal byte or it sets a bit a user may not set.
std::optional<uint8_t> registerValue(int reg, const std::string& text, std::string* error);

// ---- Profiles ----
// A profile file's lines read strictly: each row's five byte cells must be "0x"
// and one or two hexadecimal digits, unless the row is blank or an end-marker row
// ("/0" in its first cell). The lines come back with each byte cell in the form
// the table reads as written ("0x5" becomes "0x05"); error names the first row and
// cell that is neither.
struct StrictLines {
    std::vector<std::string> lines;
    std::string error;
};
StrictLines strictProfileLines(const std::vector<std::string>& lines);

// The text the window gives a command frame it sends ("PWM duty 40 %", "Motor
// Start", "Delay 300 ms"); "Play command" for a frame it has no name for.
std::string describeCommand(const proto::Frame& f);

}  // namespace hb::cli
