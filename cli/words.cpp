/*
 * Builds the text hbridge-cli writes and checks the words it reads. JSON objects are assembled
 * field by field, with every string escaped by jsonQuote. namedCommand turns a session's command
 * words into protocol commands or an error in words, and keeps the direction across calls in
 * NamedState. strictProfileLines turns profile rows into one byte form, and describeCommand names
 * a frame by its leading bytes. Callers send the commands and print the text.
 */
#include "cli/words.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "control/pwm_state.h"
#include "control/register_map.h"
#include "profiles/comma_text.h"
#include "util/format.h"
#include "util/hex.h"
#include "util/number.h"
#include "util/utf8.h"

namespace hb::cli {
namespace {

// Both bounds inclusive; out is untouched on failure.
bool decimalInt(const std::string& s, int min, int max, int* out) {
    const auto v = parseWholeNumber(s);
    if (!v || *v < min || *v > max) return false;
    *out = static_cast<int>(*v);
    return true;
}

// The "0x and one or two digits" form strictProfileLines demands.
bool byteCellStrict(const std::string& cell, uint8_t* value) {
    const auto v = parseHexByte(cell, kShortPrefixed);
    if (v) *value = *v;
    return v.has_value();
}

}  // namespace

std::string jsonQuote(const std::string& s) {
    std::string out = "\"";
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const size_t n = utf8At(s, i).length;
        if (n == 0) {
            out += "\\ufffd";
            ++i;
            continue;
        }
        if (c == '"' || c == '\\') out += '\\', out += static_cast<char>(c);
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else if (c < 0x20 || c == 0x7F) out += format("\\u%04x", c);
        else out.append(s, i, n);
        i += n;
    }
    return out + "\"";
}

// A comma goes only between fields. The key is escaped, while json goes in as given. Keys are not
// checked, so a key added twice is written twice.
Json& Json::field(const std::string& key, const std::string& json) {
    if (!body_.empty()) body_ += ',';
    body_ += jsonQuote(key) + ":" + json;
    return *this;
}
Json& Json::str(const std::string& key, const std::string& value) { return field(key, jsonQuote(value)); }
Json& Json::num(const std::string& key, double value, int decimals) {
    // NaN and infinity have no JSON form, so they become null. num("v", 12.345, 1) writes 12.3.
    return field(key, std::isfinite(value) ? format("%.*f", decimals, value) : "null");
}
Json& Json::integer(const std::string& key, long value) { return field(key, std::to_string(value)); }
Json& Json::boolean(const std::string& key, bool value) { return field(key, value ? "true" : "false"); }
Json& Json::null(const std::string& key) { return field(key, "null"); }
Json& Json::strings(const std::string& key, const std::vector<std::string>& values) {
    std::string list = "[";
    for (size_t i = 0; i < values.size(); ++i) list += (i ? "," : "") + jsonQuote(values[i]);
    return field(key, list + "]");
}
Json& Json::integers(const std::string& key, const std::vector<long>& values) {
    std::string list = "[";
    for (size_t i = 0; i < values.size(); ++i) list += (i ? "," : "") + std::to_string(values[i]);
    return field(key, list + "]");
}
Json& Json::objects(const std::string& key, const std::vector<Json>& values) {
    std::string list = "[";
    for (size_t i = 0; i < values.size(); ++i) list += (i ? "," : "") + values[i].text();
    return field(key, list + "]");
}
Json& Json::merge(const Json& other) {
    // An empty other adds nothing, so no stray comma appears.
    if (!other.body_.empty()) body_ += (body_.empty() ? "" : ",") + other.body_;
    return *this;
}

std::optional<uint8_t> hexByte(const std::string& w) { return parseHexByte(w, kTwoDigits); }

// Five bytes as uppercase two-digit hexadecimal, one space between them.
std::string frameText(const proto::Frame& f) {
    return format("%02X %02X %02X %02X %02X", f[0], f[1], f[2], f[3], f[4]);
}

std::optional<uint8_t> registerValue(int reg, const std::string& text, std::string* error) {
    const auto parsed = parseHexByte(text, kShortMaybePrefixed);
    // The register is checked after the parse, so both faults get the same message.
    if (!parsed || reg < 1 || reg > 3) {
        *error = "a register from 1 to 3 and a byte in hexadecimal are needed, not \"" + std::to_string(reg) + " " +
                 text + "\"";
        return std::nullopt;
    }
    const uint8_t value = *parsed;
    const control::KestroRegister& r = *control::kKestroConfig[static_cast<size_t>(reg - 1)];
    // value & ~writable keeps the bits that may not be set. Each is named by r.bits, and a "-"
    // name becomes "bit N". With writable 0x0F and value 0x30, bits 4 and 5 are named.
    if (value & ~r.writable) {
        std::string names;
        for (int bit = 0; bit < 8; ++bit)
            if ((value & ~r.writable) >> bit & 1) {
                const std::string name = r.bits[static_cast<size_t>(bit)];
                names += (names.empty() ? "" : ", ") + (name == "-" ? "bit " + std::to_string(bit) : name);
            }
        *error = names + " of " + r.caption + " cannot be set";
        return std::nullopt;
    }
    return value;
}

bool isNamedCommand(const std::string& w) {
    for (const char* n : {"duty", "freq", "start", "stop", "direction", "brake", "enable", "clear-faults", "register",
                          "watchdog", "frame"})
        if (w == n) return true;
    return false;
}

// expect checks the argument count and writes the usage error; choice takes one of two words.
// Every error path leaves commands empty.
Named namedCommand(const std::vector<std::string>& words, NamedState& state) {
    Named n;
    const std::string cmd = words.empty() ? "" : words[0];
    const size_t args = words.empty() ? 0 : words.size() - 1;
    const std::string a = args >= 1 ? words[1] : "";
    auto expect = [&](size_t count, const char* usage) {
        if (args == count) return true;
        n.error = cmd + " needs " + usage;
        return false;
    };
    auto choice = [&](const char* first, const char* second, const char* usage) -> std::optional<bool> {
        if (!expect(1, usage)) return std::nullopt;
        if (a == first) return true;
        if (a == second) return false;
        n.error = cmd + " needs " + usage + ", not \"" + a + "\"";
        return std::nullopt;
    };
    if (cmd == "duty") {
        int v = 0;
        if (!expect(1, "a whole percentage from 0 to 100")) return n;
        // The comma expression stores the error, then returns n.
        if (!decimalInt(a, 0, 100, &v)) return n.error = "duty needs a whole percentage from 0 to 100, not \"" + a + "\"", n;
        n.commands = {proto::pwmDuty(v)};
    } else if (cmd == "freq") {
        int v = 0;
        if (!expect(1, "a frequency from 16 to 30000 Hz")) return n;
        if (!decimalInt(a, 16, 30000, &v)) return n.error = "freq needs a frequency from 16 to 30000 Hz, not \"" + a + "\"", n;
        // The window's slider moves in steps of 16 Hz: the entry is taken to its step.
        n.hz = control::frequencyForPosition(v / 16);
        n.commands = {proto::pwmFreq(n.hz)};
    } else if (cmd == "start" || cmd == "stop" || cmd == "clear-faults") {
        if (!expect(0, "no arguments")) return n;
        n.commands = {cmd == "start" ? proto::motorStart() : cmd == "stop" ? proto::motorStop() : proto::clearFaults()};
    } else if (cmd == "direction") {
        const auto forward = choice("forward", "reverse", "forward or reverse");
        if (!forward) return n;
        // Stored only once the word is valid.
        state.forward = *forward;
        n.commands = {proto::rotation(*forward)};
    } else if (cmd == "brake") {
        if (!expect(1, "vcc, gnd or off")) return n;
        if (a == "vcc" || a == "gnd") n.commands = {proto::brake(a == "vcc")};
        // A brake is released by sending the direction again, as the window does.
        else if (a == "off") n.commands = {proto::rotation(state.forward)};
        else n.error = "brake needs vcc, gnd or off, not \"" + a + "\"";
    } else if (cmd == "enable") {
        const auto on = choice("on", "off", "on or off");
        if (on) n.commands = {proto::enablePin(*on ? 1 : 0)};
    } else if (cmd == "watchdog") {
        const auto on = choice("on", "off", "on or off");
        if (on) n.commands = {proto::watchdog(*on)};
    } else if (cmd == "register") {
        int reg = 0;
        if (!expect(2, "a register from 1 to 3 and a value 0xVV")) return n;
        // The register number is decimal; registerValue checks the byte, and its message is
        // prefixed with the words as typed.
        if (!decimalInt(a, 1, 3, &reg)) return n.error = "register needs a register from 1 to 3, not \"" + a + "\"", n;
        std::string why;
        const auto v = registerValue(reg, words[2], &why);
        if (!v) return n.error = "register " + a + " " + words[2] + ": " + why, n;
        n.commands = {proto::spiRegNamed(reg, *v)};
    } else if (cmd == "frame") {
        if (!expect(5, "five bytes of two hexadecimal digits each (01 0C 00 00 00)")) return n;
        proto::Frame f{};
        // The first byte that is not two hexadecimal digits is named in the error.
        for (size_t i = 0; i < 5; ++i) {
            const auto b = hexByte(words[i + 1]);
            if (!b) return n.error = "frame needs five bytes of two hexadecimal digits each, not \"" + words[i + 1] + "\"", n;
            f[i] = *b;
        }
        n.commands = {{f, proto::kConsoleText}};
    } else {
        n.error = "unknown command \"" + cmd + "\"";
    }
    return n;
}

// lines is cleared on error, so a caller gets either every line or an error. Rows are numbered
// from 1, counting blank and end-marker lines.
StrictLines strictProfileLines(const std::vector<std::string>& lines) {
    static const char* const kCells[] = {"D_ID", "G_ID", "R_ID", "D_HI", "D_LO"};
    StrictLines out;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::vector<std::string> fields = profiles::splitCommaText(lines[i]);
        bool blank = true;
        // Only the first six cells decide blankness. A line with no fields stays blank, so
        // fields[0] is not read for it.
        for (size_t k = 0; k < fields.size() && k < 6; ++k) blank = blank && fields[k].empty();
        if (blank || fields[0] == "/0") {
            out.lines.push_back(lines[i]);
            continue;
        }
        // Missing cells are padded as empty, and an empty cell then fails the strict check. Cells
        // past the fifth are kept as they are.
        fields.resize(std::max<size_t>(fields.size(), 5));
        for (size_t k = 0; k < 5; ++k) {
            uint8_t v = 0;
            if (!byteCellStrict(fields[k], &v)) {
                out.lines.clear();
                out.error = format("row %zu, %s: \"%s\" is not 0x and one or two hexadecimal digits", i + 1, kCells[k],
                                   fields[k].c_str());
                return out;
            }
            // "0x5" becomes "0x05" and "0xa" becomes "0x0A".
            fields[k] = format("0x%02X", v);
        }
        out.lines.push_back(profiles::commaText(fields));
    }
    return out;
}

std::string describeCommand(const proto::Frame& f) {
    using namespace proto;
    // Bytes 3 and 4 as one big-endian value: 01 2C gives 300.
    const int value = f[3] * 256 + f[4];
    // A board command by its command and sub-command bytes.
    constexpr auto key = [](uint8_t gid, uint8_t rid) { return gid << 8 | rid; };
    if (f[0] == kGroupBoard) {
        switch (key(f[1], f[2])) {
            // Rounds 1e6 / value: a value of 1000 gives "PWM freq 1000 Hz". A value of 0 gives
            // just "PWM freq".
            case key(kPwm, kPwmPeriod): return value ? format("PWM freq %d Hz", static_cast<int>(std::lround(1e6 / value))) : "PWM freq";
            // Duty reads only byte 4.
            case key(kPwm, kPwmDuty): return format("PWM duty %d %%", f[4]);
            case key(kPwm, kPwmRun): return f[4] ? "Motor Start" : "Motor Stop";
            case key(kPwm, kPwmPolarity): return "PWM - Polarity";
            case key(kQuery, kQueryPortStatus): return "Read Port Status";
            case key(kQuery, kQueryRevision): return "Read Mivra version";
            case key(kSwitch, kSwitchWatchdog): return f[4] ? "Watchdog ON" : "Watchdog OFF";
            case key(kSwitch, kSwitchRotation): return f[4] ? "Rotation Forward" : "Rotation Reverse";
            case key(kSwitch, kSwitchEnable): return "EN";
            case key(kSetup, kSetupBrake): return f[4] ? "Break to VCC" : "Break to GND";
            case key(kSetup, kSetupSampleTime): return "Sample time";
            case key(kSetup, kSetupChannel): return "Channel to measure";
            case key(kBoardType, 0): return "Check Torq";
            case key(kCsDisable, 0): return "CS Disable Inactive";
            case key(kCsDisable, 1): return "CS Disable Active";
            case key(kFaults, kFaultsClear): return "Clear faults";
            case key(kTemperature, 0): return "Read Temperature";
            case key(kBattery, 0): return "Read VBAT";
            case key(kCurrent, 0): return "Read Current";
            case key(kOffline, kOfflineClear): return "Clear Off-line_Buffer";
            case key(kOffline, kOfflinePlay): return "Play Offline";
            case key(kOffline, kOfflineStop): return "Stop Offline";
            case key(kOffline, kOfflineDelay): return format("Delay %d ms", value);
            case key(kProjectNumber, 0): return "Read Number of Project";
        }
    }
    if (f[0] == kGroupSpi) {
        // f[1] from 1 to kSpiConfigRegisters names that register, with f[2] as its value.
        if (f[1] >= 1 && f[1] <= kSpiConfigRegisters) return format("Kestro_REG%d [0x%02X]", f[1], f[2]);
        if (f[1] == kSpiReadStatus) return "SPI status REG";
        // A nonzero result names the register that f[1] reads.
        if (const int reg = spiReadConfigRegister(f[1])) return format("read reg%d", reg);
        if (f[1] == kSpiClearErrors) return "Clear Error Flag";
    }
    // Any frame not matched above gets kPlayText.
    return proto::kPlayText;
}

}  // namespace hb::cli
