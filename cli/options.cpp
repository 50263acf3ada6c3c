#include "cli/options.h"

#include <cctype>
#include <cstdlib>

namespace hb::cli {
namespace {

std::optional<double> number(const std::string& s) {
    if (s.empty()) return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (*end || !(v >= 0) || v > 1e9) return std::nullopt;
    return v;
}

}  // namespace

std::vector<proto::Frame> parseHexFrames(const std::vector<std::string>& words) {
    std::string digits;
    for (const std::string& w : words)
        for (char c : w)
            if (!std::isspace(static_cast<unsigned char>(c))) digits += c;
    std::vector<proto::Frame> frames;
    if (digits.empty() || digits.size() % 10 != 0) return frames;
    for (size_t f = 0; f < digits.size(); f += 10) {
        proto::Frame frame{};
        for (size_t b = 0; b < 5; ++b) {
            const std::string two = digits.substr(f + 2 * b, 2);
            if (!std::isxdigit(static_cast<unsigned char>(two[0])) || !std::isxdigit(static_cast<unsigned char>(two[1])))
                return {};
            frame[b] = static_cast<uint8_t>(std::strtoul(two.c_str(), nullptr, 16));
        }
        frames.push_back(frame);
    }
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
    else {
        o.error = "unknown command \"" + cmd + "\"";
        return o;
    }
    std::vector<std::string> hex;
    for (size_t i = 1; i < args.size(); ++i) {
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
        if (o.command == C::Info && a == "--json") {
            o.json = true;
        } else if (o.command == C::Monitor && a == "--duration") {
            const auto v = value("a number of seconds");
            if (!v) return o;
            const auto d = number(*v);
            if (!d || *d <= 0) return o.error = "--duration needs a number of seconds above 0", o;
            o.durationS = *d;
        } else if (o.command == C::Monitor && a == "--csv") {
            const auto v = value("a file name");
            if (!v) return o;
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
           "  monitor [--duration S] [--csv FILE] [--kfactor K --rsense R]\n"
           "                                    one CSV row per reading until S seconds or Ctrl-C\n"
           "  send HEX... [--wait MS] [--keep-running]\n"
           "                                    send frames of five hex bytes, print the replies\n"
           "                                    (a motor started by send is stopped at the end\n"
           "                                    unless --keep-running)\n"
           "  --help, COMMAND --help            this text\n"
           "  --version                         the version\n\n"
           "Exit codes: 0 done, 1 usage, 2 no adapter found or it is held by another program,\n"
           "3 the board did not answer the board test, 5 file error, 6 the adapter was lost,\n"
           "130 after Ctrl-C, 143 after SIGTERM.\n";
}

}  // namespace hb::cli
