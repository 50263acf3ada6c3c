#include "cli/options.h"

#include <cctype>
#include <cstdlib>

#include "control/register_map.h"

namespace hb::cli {
namespace {

// A number written in decimal: digits, with a fraction after one point. No sign,
// exponent, hexadecimal or words ("0x10", "1e3", "inf" are not numbers here).
std::optional<double> number(const std::string& s) {
    size_t digits = 0, points = 0;
    for (char c : s) {
        if (std::isdigit(static_cast<unsigned char>(c))) ++digits;
        else if (c == '.' && ++points == 1) continue;
        else return std::nullopt;
    }
    if (digits == 0 || s.front() == '.' || s.back() == '.') return std::nullopt;
    const double v = std::strtod(s.c_str(), nullptr);
    if (v > 1e9) return std::nullopt;
    return v;
}

// "N=0xVV" or "N=VV": a configuration register and a value in hexadecimal that
// sets only the bits a user may set; an error in words otherwise.
std::string parseSet(const std::string& a, std::vector<std::pair<int, uint8_t>>& sets) {
    const std::string bad = "--set needs REGISTER=0xVALUE, a register from 1 to 3 and a byte in hexadecimal, not \"" + a + "\"";
    if (a.size() < 3 || a[0] < '1' || a[0] > '3' || a[1] != '=') return bad;
    std::string hex = a.substr(2);
    if (hex.rfind("0x", 0) == 0 || hex.rfind("0X", 0) == 0) hex = hex.substr(2);
    if (hex.empty() || hex.size() > 2) return bad;
    for (char c : hex)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return bad;
    const int reg = a[0] - '0';
    const auto value = static_cast<uint8_t>(std::strtoul(hex.c_str(), nullptr, 16));
    const control::KestroRegister& r = *control::kKestroConfig[static_cast<size_t>(reg - 1)];
    if (value & ~r.writable) {
        std::string names;
        for (int bit = 0; bit < 8; ++bit)
            if ((value & ~r.writable) >> bit & 1) names += std::string(names.empty() ? "" : ", ") + r.bits[static_cast<size_t>(bit)];
        return std::string("--set ") + a + ": " + names + " of " + r.caption + " cannot be set";
    }
    sets.emplace_back(reg, value);
    return "";
}

}  // namespace

std::vector<proto::Frame> parseHexFrames(const std::vector<std::string>& words) {
    // Every byte is a word of its own (an argument, or a part of one between blanks).
    std::vector<uint8_t> bytes;
    for (const std::string& w : words) {
        size_t i = 0;
        while (i < w.size()) {
            if (std::isspace(static_cast<unsigned char>(w[i]))) {
                ++i;
                continue;
            }
            size_t end = i;
            while (end < w.size() && !std::isspace(static_cast<unsigned char>(w[end]))) ++end;
            if (end - i != 2 || !std::isxdigit(static_cast<unsigned char>(w[i])) ||
                !std::isxdigit(static_cast<unsigned char>(w[i + 1])))
                return {};
            bytes.push_back(static_cast<uint8_t>(std::strtoul(w.substr(i, 2).c_str(), nullptr, 16)));
            i = end;
        }
    }
    std::vector<proto::Frame> frames;
    if (bytes.empty() || bytes.size() % 5 != 0) return frames;
    for (size_t f = 0; f < bytes.size(); f += 5) frames.push_back({bytes[f], bytes[f + 1], bytes[f + 2], bytes[f + 3], bytes[f + 4]});
    return frames;
}

Options parseOptions(const std::vector<std::string>& args) {
    Options o;
    if (args.empty()) {
        o.error = "no command given";
        return o;
    }
    const std::string& cmd = args[0];
    using C = Options::Command;
    if (cmd == "--help" || cmd == "-h" || cmd == "help") return o;
    if (cmd == "--version") {
        o.command = C::Version;
        return o;
    }
    if (cmd == "info") o.command = C::Info;
    else if (cmd == "monitor") o.command = C::Monitor;
    else if (cmd == "send") o.command = C::Send;
    else if (cmd == "play") o.command = C::Play;
    else if (cmd == "download") o.command = C::Download;
    else if (cmd == "registers") o.command = C::Registers;
    else if (cmd == "offline") {
        o.command = C::Offline;
        const std::string action = args.size() > 1 ? args[1] : "";
        if (action == "--help" || action == "-h") return o.command = C::Help, o;
        if (action == "play") o.offline = Options::Offline::Play;
        else if (action == "stop") o.offline = Options::Offline::Stop;
        else if (action == "clear") o.offline = Options::Offline::Clear;
        else return o.error = "offline needs play, stop or clear", o;
    } else {
        o.error = "unknown command \"" + cmd + "\"";
        return o;
    }
    std::vector<std::string> hex;
    bool inSet = false;  // the words after --set are values until the next option
    for (size_t i = o.command == C::Offline ? 2 : 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](const char* what) -> std::optional<std::string> {
            if (i + 1 >= args.size()) {
                o.error = a + " needs " + what;
                return std::nullopt;
            }
            return args[++i];
        };
        if (a == "--help" || a == "-h") {
            o.command = C::Help;
            return o;
        }
        if (a == "--retries" && !inSet) {
            const auto v = value("a number of tries");
            if (!v) return o;
            const auto d = number(*v);
            if (!d || *d > 100 || *d != static_cast<int>(*d)) return o.error = "--retries needs a whole number from 0 to 100", o;
            o.retries = static_cast<int>(*d);
            continue;
        }
        const bool offlinePlay = o.command == C::Offline && o.offline == Options::Offline::Play;
        if (a.rfind("--", 0) == 0) inSet = false;
        if (inSet) {
            o.error = parseSet(a, o.sets);
            if (!o.error.empty()) return o;
        } else if (o.command == C::Registers && a == "--set") {
            const bool help = i + 1 < args.size() && (args[i + 1] == "--help" || args[i + 1] == "-h");
            if (!help && (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0))
                return o.error = "--set needs REGISTER=0xVALUE", o;
            inSet = true;
        } else if (o.command == C::Info && a == "--json") {
            o.json = true;
        } else if (o.command == C::Monitor && a == "--duration") {
            const auto v = value("a number of seconds");
            if (!v) return o;
            const auto d = number(*v);
            if (!d || *d <= 0) return o.error = "--duration needs a number of seconds above 0", o;
            o.durationS = *d;
        } else if ((o.command == C::Monitor || o.command == C::Play) && a == "--fail-on-fault") {
            o.failOnFault = true;
        } else if ((o.command == C::Play || offlinePlay) && a == "--repeat") {
            const auto v = value("a number of passes");
            if (!v) return o;
            const auto d = number(*v);
            if (!d || *d > 65000 || *d != static_cast<int>(*d)) return o.error = "--repeat needs a whole number from 0 to 65000", o;
            o.repeat = static_cast<int>(*d);
        } else if (o.command == C::Play && a == "--keep-running") {
            o.keepRunning = true;
        } else if ((o.command == C::Play || o.command == C::Download) && a.rfind("--", 0) != 0 && o.profilePath.empty()) {
            o.profilePath = a;
        } else if ((o.command == C::Monitor || o.command == C::Play) && a == "--csv") {
            const auto v = value("a file name");
            if (!v) return o;
            if (v->empty()) return o.error = "--csv needs a file name, or - for standard output", o;
            o.csvPath = *v;
        } else if (o.command == C::Monitor && (a == "--kfactor" || a == "--rsense")) {
            const auto v = value("a number");
            if (!v) return o;
            const auto d = number(*v);
            if (!d || *d < 1 || *d > 65000) return o.error = a + " needs a number from 1 to 65000", o;
            (a == "--kfactor" ? o.kfactor : o.rsense) = static_cast<float>(*d);
        } else if (o.command == C::Send && a == "--wait") {
            const auto v = value("milliseconds");
            if (!v) return o;
            const auto d = number(*v);
            if (!d || *d > 60000) return o.error = "--wait needs milliseconds from 0 to 60000", o;
            o.waitMs = static_cast<int>(*d);
        } else if (o.command == C::Send && a == "--keep-running") {
            o.keepRunning = true;
        } else if (o.command == C::Send && a.rfind("--", 0) != 0) {
            hex.push_back(a);
        } else {
            o.error = "unknown option " + a + " for " + cmd;
            return o;
        }
    }
    if (o.kfactor.has_value() != o.rsense.has_value()) o.error = "--kfactor and --rsense go together";
    if ((o.command == C::Play || o.command == C::Download) && o.profilePath.empty() && o.error.empty())
        o.error = cmd + " needs a profile file";
    if (o.command == C::Send) {
        o.frames = parseHexFrames(hex);
        if (o.frames.empty()) o.error = "send needs frames of five hexadecimal bytes each";
    }
    return o;
}

const char* usageText() {
    return "Usage: hbridge-cli COMMAND [options]\n"
           "The H-bridge board from scripts: it asks and records; info and monitor change nothing\n"
           "on the board.\n\n"
           "Commands:\n"
           "  info [--json]                     firmware, project, boards, battery and temperature\n"
           "  monitor [--duration S] [--csv FILE] [--kfactor K --rsense R] [--fail-on-fault]\n"
           "                                    one CSV row per reading until S seconds or Ctrl-C\n"
           "  play PROFILE [--repeat N] [--csv FILE] [--fail-on-fault] [--keep-running]\n"
           "                                    play a profile file as the window does (0 passes:\n"
           "                                    until Ctrl-C); the motor is stopped at the end\n"
           "  send HEX... [--wait MS] [--keep-running]\n"
           "                                    send frames of five bytes of two hex digits each\n"
           "                                    (01 0C 00 00 00), print the replies\n"
           "                                    (a motor started by send is stopped at the end\n"
           "                                    unless --keep-running)\n"
           "  download PROFILE                  clear the board's offline buffer and download the\n"
           "                                    profile into it, as the window's \"Send to Micro\"\n"
           "  offline play [--repeat N] | offline stop | offline clear\n"
           "                                    the board runs its stored profile N times, stops\n"
           "                                    it, or empties the buffer\n"
           "  registers [--set N=0xVV...]       the Kestro pre-driver's registers bit by bit;\n"
           "                                    --set writes configuration register N first\n"
           "  --retries N                       every command: board tests tried again before\n"
           "                                    exit code 3 (default 2)\n"
           "  --help, COMMAND --help            this text\n"
           "  --version                         the version\n\n"
           "Exit codes: 0 done, 1 usage, 2 no adapter found or it is held by another program,\n"
           "3 the board did not answer the board test, 4 a fault seen with --fail-on-fault,\n"
           "5 file error, 6 the adapter was lost, 7 no Kestro pre-driver answered (registers),\n"
           "128+N after signal N (129 hang-up, 130 Ctrl-C, 143 SIGTERM).\n"
           "--csv FILE records into a new file beside FILE that replaces it when the run ends.\n";
}

}  // namespace hb::cli
