/*
 * Turns the command-line words into an Options value and builds the help text. parseOptions reads
 * the command word first, then walks the remaining words once, accepting each option only for the
 * commands it belongs to and refusing anything else with an error in words. Cross-option rules are
 * checked after the walk. Send's hexadecimal words go through parseHexFrames, and --set values
 * through parseSet. usageText puts together either one command's help or the full list from the
 * kHelp table and the two shared paragraphs.
 */
#include "cli/options.h"

#include <cctype>
#include <cstdlib>

#include "cli/words.h"
#include "util/hex.h"
#include "util/number.h"

namespace hb::cli {
namespace {

// A number written in decimal, without a sign, up to a billion.
std::optional<double> number(const std::string& s) {
    // Values above a billion are refused, so every later cast of a parsed number to int stays
    // within int's range.
    const auto v = parseDecimal(s, false);
    if (!v || *v > 1e9) return std::nullopt;
    return v;
}

// "N=0xVV" or "N=VV": a configuration register and a value in hexadecimal that
// sets only the bits a user may set; an error in words otherwise.
std::string parseSet(const std::string& a, std::vector<std::pair<int, uint8_t>>& sets) {
    // The same message serves every malformed argument; only a value refused for its bits gets its
    // own reason.
    const std::string bad = "--set needs REGISTER=0xVALUE, a register from 1 to 3 and a byte in hexadecimal, not \"" + a + "\"";
    // Only the shape is checked here: one digit from 1 to 3, then "=", then at least one
    // character. For example, "2=0x1F" passes, while "4=0x1F" and "2:0x1F" do not.
    if (a.size() < 3 || a[0] < '1' || a[0] > '3' || a[1] != '=') return bad;
    const int reg = a[0] - '0';
    std::string why;
    const auto value = registerValue(reg, a.substr(2), &why);
    // registerValue's reason is passed on, prefixed with the argument, only when it contains
    // "cannot be set"; any other refusal gets the general message above.
    if (!value) return why.find("cannot be set") != std::string::npos ? "--set " + a + ": " + why : bad;
    sets.emplace_back(reg, *value);
    // An empty string means the pair was added to sets.
    return "";
}

}  // namespace

// Yields an empty vector both for a badly written byte and for a byte count that is not a multiple
// of five; the caller treats empty as the error.
std::vector<proto::Frame> parseHexFrames(const std::vector<std::string>& words) {
    // Every byte is a word of its own (an argument, or a part of one between blanks).
    std::vector<uint8_t> bytes;
    // Blanks inside a word split it further, so "01 0C 00 00 00" as one argument reads the same as
    // five arguments.
    for (const std::string& w : words) {
        size_t i = 0;
        while (i < w.size()) {
            if (std::isspace(static_cast<unsigned char>(w[i]))) {
                ++i;
                continue;
            }
            // end is the first blank after the byte word, or the word's end.
            size_t end = i;
            while (end < w.size() && !std::isspace(static_cast<unsigned char>(w[end]))) ++end;
            const auto b = hexPairAt(w, i);
            // A byte word must be exactly two characters that hexPairAt can read. "0C0D" and "C"
            // are both refused, and the whole call fails at once.
            if (end - i != 2 || !b) return {};
            bytes.push_back(*b);
            i = end;
        }
    }
    std::vector<proto::Frame> frames;
    // For example, ten bytes give two frames; seven bytes give none.
    if (bytes.empty() || bytes.size() % 5 != 0) return frames;
    for (size_t f = 0; f < bytes.size(); f += 5) frames.push_back({bytes[f], bytes[f + 1], bytes[f + 2], bytes[f + 3], bytes[f + 4]});
    return frames;
}

// The first word picks the command. The loop then consumes options, and each accepted option ends
// its iteration with continue or with a branch of the chain below.
Options parseOptions(const std::vector<std::string>& args) {
    Options o;
    // With no words at all, only an error is returned, and main prints the usage text after it.
    if (args.empty()) {
        o.error = "no command given";
        return o;
    }
    const std::string& cmd = args[0];
    using C = Options::Command;
    // Returns at once with no error, leaving the command at the Options default. Any later words
    // are not read.
    if (cmd == "--help" || cmd == "-h" || cmd == "help") return o;
    if (cmd == "--version") {
        o.command = C::Version;
        return o;
    }
    if (cmd == "info") o.command = C::Info;
    else if (cmd == "session") o.command = C::Session;
    else if (cmd == "check") o.command = C::Check;
    else if (cmd == "monitor") o.command = C::Monitor;
    else if (cmd == "send") o.command = C::Send;
    else if (cmd == "play") o.command = C::Play;
    else if (cmd == "download") o.command = C::Download;
    else if (cmd == "registers") o.command = C::Registers;
    else if (cmd == "offline") {
        o.command = C::Offline;
        // offline's action must be the second word, before any option, and it is consumed here.
        const std::string action = args.size() > 1 ? args[1] : "";
        // "offline --help" is the only way to ask for this command's help without an action.
        if (action == "--help" || action == "-h") return o.helpFor = cmd, o.command = C::Help, o;
        if (action == "play") o.offline = Options::Offline::Play;
        else if (action == "stop") o.offline = Options::Offline::Stop;
        else if (action == "clear") o.offline = Options::Offline::Clear;
        else return o.error = "offline needs play, stop or clear", o;
    } else {
        o.error = "unknown command \"" + cmd + "\"";
        return o;
    }
    // hex collects send's byte words so they can be parsed together after the loop.
    std::vector<std::string> hex;
    bool inSet = false;  // the words after --set are values until the next option
    // Offline's action already took args[1], so its options start at index 2.
    for (size_t i = o.command == C::Offline ? 2 : 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the word after the option and advances i past it. When there is none, it sets
        // o.error and returns nothing, and every caller then returns o with that error.
        auto value = [&](const char* what) -> std::optional<std::string> {
            if (i + 1 >= args.size()) {
                o.error = a + " needs " + what;
                return std::nullopt;
            }
            return args[++i];
        };
        // Help anywhere among the options wins over everything read so far.
        if (a == "--help" || a == "-h") {
            o.helpFor = cmd;
            o.command = C::Help;
            return o;
        }
        // These flags decide which commands accept the shared options below. An option given to a
        // command that does not accept it falls through to "unknown option".
        const bool opens = o.command != C::Check;  // every command but check opens the adapter
        const bool records = o.command == C::Monitor || o.command == C::Play;
        const bool reads = o.command == C::Play || o.command == C::Download || o.command == C::Check;
        const bool session = o.command == C::Session;
        // While --set values are being read, the options guarded with !inSet are not taken here.
        if (a == "--wait-adapter" && opens && !inSet) {
            const auto v = value("a number of seconds");
            if (!v) return o;
            const auto d = number(*v);
            if (!d || *d > 86400) return o.error = "--wait-adapter needs a number of seconds from 0 to 86400", o;
            o.waitAdapterS = *d;
            continue;
        }
        if (a == "--silence" && (records || session) && !inSet) {
            const auto v = value("a number of seconds");
            if (!v) return o;
            const auto d = number(*v);
            if (!d || *d < 0.2 || *d > 3600) return o.error = "--silence needs a number of seconds from 0.2 to 3600", o;
            o.silenceS = *d;
            continue;
        }
        if (a == "--format" && records) {
            const auto v = value("csv, jsonl or wide");
            if (!v) return o;
            // formatGiven records that --format was written, which the play check after the loop
            // needs.
            if (*v != "csv" && *v != "jsonl" && *v != "wide") return o.error = "--format needs csv, jsonl or wide, not \"" + *v + "\"", o;
            o.format = *v;
            o.formatGiven = true;
            continue;
        }
        if (a == "--lenient" && (reads || session)) {
            o.lenient = true;
            continue;
        }
        // Only session reaches this branch; monitor, play and send take these flags further down
        // the chain.
        if ((a == "--fail-on-fault" && session) || (a == "--keep-running" && session)) {
            (a == "--keep-running" ? o.keepRunning : o.failOnFault) = true;
            continue;
        }
        if (a == "--retries" && opens && !inSet) {
            const auto v = value("a number of tries");
            if (!v) return o;
            const auto d = number(*v);
            // The comparison with the int cast refuses fractions, so "2.5" is an error rather than
            // 2.
            if (!d || *d > 100 || *d != static_cast<int>(*d)) return o.error = "--retries needs a whole number from 0 to 100", o;
            o.retries = static_cast<int>(*d);
            continue;
        }
        // --repeat is taken only by play and by offline play, not by offline stop or clear.
        const bool offlinePlay = o.command == C::Offline && o.offline == Options::Offline::Play;
        // Any word starting with "--" ends a run of --set values before it is handled.
        if (a.rfind("--", 0) == 0) inSet = false;
        // Each word after --set until the next option must be one REGISTER=VALUE pair, so "--set
        // 1=0x01 2=0x02" writes two registers.
        if (inSet) {
            o.error = parseSet(a, o.sets);
            if (!o.error.empty()) return o;
        } else if (o.command == C::Registers && a == "--set") {
            // "--set --help" is let through: inSet is set, and the next iteration returns help
            // before treating "--help" as a value.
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
        } else if (reads && a.rfind("--", 0) != 0 && o.profilePath.empty()) {
            o.profilePath = a;
        } else if ((o.command == C::Monitor || o.command == C::Play) && a == "--csv") {
            const auto v = value("a file name");
            if (!v) return o;
            if (v->empty()) return o.error = "--csv needs a file name, or - for standard output", o;
            o.csvPath = *v;
        } else if ((records || session) && (a == "--kfactor" || a == "--rsense")) {
            const auto v = value("a number");
            if (!v) return o;
            const auto d = number(*v);
            // The range check runs on the double before the cast to float.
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
    // The checks after the loop run in order, and a later one can overwrite an error set by an
    // earlier one.
    if (o.kfactor.has_value() != o.rsense.has_value()) o.error = "--kfactor and --rsense go together";
    // Play without --csv records nothing, so a --format given alone would have no effect and is
    // refused.
    if (o.command == C::Play && o.formatGiven && o.csvPath.empty())
        o.error = "--format needs --csv FILE (or --csv - for standard output): play records nothing without it";
    // This message is set only when no earlier error is pending.
    if ((o.command == C::Play || o.command == C::Download || o.command == C::Check) && o.profilePath.empty() && o.error.empty())
        o.error = cmd + " needs a profile file";
    if (o.command == C::Send) {
        // A bad byte word and a wrong byte count give the same message, because both leave frames
        // empty.
        o.frames = parseHexFrames(hex);
        if (o.frames.empty()) o.error = "send needs frames of five bytes, each written as two hexadecimal digits (01 0C 00 00 00)";
    }
    return o;
}

namespace {

// One command's help: the synopsis and summary make its entry in the full list, and the synopsis
// and details make its own help.
struct CommandHelp {
    const char* name;
    const char* synopsis;
    const char* summary;  // one line or two for the whole usage text
    const char* details;  // the command's own help
};

// The order of the entries is the order of the commands in the full usage text, and usageText
// matches the name field against the command word.
const CommandHelp kHelp[] = {
    {"info", "info [--json]", "firmware, project, boards, battery and temperature",
     "Runs the board test and prints the firmware revision, project number, board type,\n"
     "daughter board, power stage, battery voltage and temperature; --json prints them\n"
     "as one JSON object. Changes nothing on the board.\n"},
    {"monitor",
     "monitor [--duration S] [--csv FILE] [--format csv|jsonl|wide] [--silence S]\n"
     "          [--kfactor K --rsense R] [--fail-on-fault]",
     "the readings until S seconds or Ctrl-C",
     "Polls as the window does and records every reading until --duration S seconds or\n"
     "Ctrl-C: to standard output, or to FILE (--csv - is standard output). Formats:\n"
     "  csv    time_ms,reading,value; a first row 0,start_utc,TIME; a row per named flag\n"
     "         that changes (0 or 1) and per event (reset, silence, answering)\n"
     "  jsonl  one JSON object per reading or event, with t_ms and utc\n"
     "  wide   one row per receive tick, a column per reading, empty where none came\n"
     "--silence S: no reply for S seconds (default 2) ends the run with 3. A reset notice\n"
     "is recorded and the port status asked for again. --fail-on-fault ends with 4 after\n"
     "the row that showed a bridge fault or a lit pre-driver flag, and names it.\n"
     "--kfactor/--rsense replace the board type's current-sense factors. Changes nothing\n"
     "on the board.\n"},
    {"play",
     "play PROFILE [--repeat N] [--csv FILE] [--format F] [--silence S] [--fail-on-fault]\n"
     "          [--keep-running] [--lenient]",
     "play a profile file as the window does; the motor is stopped at the end",
     "Plays a profile file as the window plays it after opening that file: the board's\n"
     "offline buffer is emptied, one row goes out every 200 ms, a delay row waits on top\n"
     "of its tick. --repeat N passes (0: until Ctrl-C). Readings are recorded as monitor\n"
     "records them when --csv FILE is given. Byte cells must be 0x and one or two\n"
     "hexadecimal digits (--lenient: as the window reads an opened file, where a cell it\n"
     "cannot read becomes 0x00 and a row with cells missing is skipped). --format needs\n"
     "--csv. A motor the profile started is stopped at the end unless --keep-running.\n"},
    {"check", "check PROFILE [--lenient]", "what a profile would send, row by row, without a board",
     "Reads a profile file as play reads it and prints what each row would send, with\n"
     "the window's text for it. Needs no adapter. Exit code 1 when a row is refused.\n"},
    {"send", "send HEX... [--wait MS] [--keep-running]",
     "send frames of five bytes of two hex digits each (01 0C 00 00 00), print the replies",
     "Sends frames of five bytes, each byte two hexadecimal digits (01 0C 00 00 00, as\n"
     "separate arguments or one with blanks between the bytes), and prints every reply\n"
     "that arrives within --wait MS milliseconds (default 500). A motor send started is\n"
     "stopped at the end unless --keep-running.\n"},
    {"download", "download PROFILE [--lenient]", "put a profile into the board's offline buffer",
     "Empties the board's offline buffer and downloads the profile into it as the\n"
     "window's \"Send to Micro\" does. Byte cells are read strictly as for play.\n"},
    {"offline", "offline play [--repeat N] | offline stop | offline clear",
     "run, stop or empty the board's stored profile",
     "The board runs its stored profile N times (default 1), stops it, or empties its\n"
     "buffer. The board runs the profile on its own; nothing is stopped at the end.\n"},
    {"registers", "registers [--set N=0xVV...]", "the Kestro pre-driver's registers, bit by bit",
     "Reads the Kestro pre-driver's configuration and status registers and prints them\n"
     "bit by bit; --set writes configuration register N (1 to 3) first, only the bits a\n"
     "user may set.\n"},
    {"session",
     "session [--silence S] [--fail-on-fault] [--keep-running] [--kfactor K --rsense R]\n"
     "          [--lenient]",
     "the board from a program: commands on standard input, JSON lines out",
     "Opens the adapter once and reads commands from standard input, one per line, until\n"
     "end of input or quit; every command gets one JSON answer line, and every reading\n"
     "and event is a JSON line of its own. Commands:\n"
     "  duty PERCENT | freq HZ | start | stop | direction forward|reverse\n"
     "  brake vcc|gnd|off | enable on|off | clear-faults | register N 0xVV\n"
     "  watchdog on|off | frame HH HH HH HH HH\n"
     "  wait MS | wait-until READING OP VALUE [timeout MS] | expect-reply GG CC [timeout MS]\n"
     "  play PROFILE [repeat N] | stop-play | download PROFILE | offline play [N]|stop|clear\n"
     "  record FILE [format csv|jsonl|wide] | record off | help | quit\n"
     "A motor the session started is stopped when it ends, unless --keep-running.\n"},
};

// Added to the end of both the full usage text and each command's own help.
const char* kEvery =
    "Every command but check takes --retries N (board tests tried again, default 2) and\n"
    "--wait-adapter S (wait up to S seconds for an adapter that is absent or held).\n"
    "Numbers are decimal.\n";

// Also added to both texts, after kEvery.
const char* kExits =
    "Exit codes: 0 done, 1 usage (or a refused profile row), 2 no adapter found or it is\n"
    "held by another program, 3 the board did not answer (the board test, or --silence),\n"
    "4 a fault seen with --fail-on-fault, 5 file error, 6 the adapter was lost, 7 no Kestro\n"
    "pre-driver answered (registers), 128+N after signal N (129 hang-up, 130 Ctrl-C,\n"
    "143 SIGTERM).\n";

}  // namespace

// A known command name gives that command's own help. An empty or unknown name gives the full list
// of commands.
std::string usageText(const std::string& command) {
    for (const CommandHelp& h : kHelp)
        if (command == h.name)
            return std::string("Usage: hbridge-cli ") + h.synopsis + "\n\n" + h.details + "\n" + kEvery + "\n" + kExits;
    std::string text =
        "Usage: hbridge-cli COMMAND [options]\n"
        "The H-bridge board from scripts and programs.\n\nCommands:\n";
    // Each command takes two lines: the synopsis indented by two spaces, then the summary indented
    // by six.
    for (const CommandHelp& h : kHelp) text += std::string("  ") + h.synopsis + "\n      " + h.summary + "\n";
    text += "  --help, COMMAND --help\n      this text, or the command's own\n  --version\n      the version\n\n";
    return text + kEvery + "\n" + kExits;
}

}  // namespace hb::cli
