// hbridge-sim: the board simulator. It publishes a virtual adapter, answers the
// program like the board's firmware and takes operator commands on standard input.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "link/adapter/virtual_adapters.h"
#include "sim/board_model.h"
#include "sim/virtual_port.h"
#include "util/format.h"
#include "util/hex.h"

using namespace hb;
using namespace hb::sim;
using hb::proto::Frame;

namespace {

// Written only by the signal handler and by a quit command; the main loop checks it once per pass.
volatile sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }

const char* kUsage =
    "Usage: hbridge-sim [options]\n"
    "Simulates the H-bridge application board behind a virtual USB-serial adapter.\n\n"
    "Options:\n"
    "  --name TEXT                         adapter description, one line of UTF-8 text (default H-Bridge)\n"
    "  --daughter none|kestro|pivon|dralm  fitted pre-driver board (default kestro)\n"
    "  --power none|cordax|pelmar|torq74   fitted power stage (default torq74)\n"
    "  --board torq71a|torq72a|torq73a     board type (default torq71a)\n"
    "  --project N                         firmware project number (default 7)\n"
    "  --revision N                        firmware revision x 10 (default 12)\n"
    "  --eeprom-size N                     adapter EEPROM user area in bytes (default 64)\n"
    "  --log FILE                          log every received frame to FILE\n"
    "  --adapters DIR                      publish the adapter in DIR instead of the user's folder\n"
    "  --help                              show this text\n"
    "  --version                           show the version\n\n"
    "Commands on standard input, one per line:\n"
    "  reset | fault a|b ot|oc | fault clear | daughter none|kestro|pivon|dralm\n"
    "  power none|cordax|pelmar|torq74 | kestro-status G S (hex) | silent on|off\n"
    "  junk N | quit\n";

std::string lowered(std::string s) {
    // The cast to unsigned char keeps tolower defined for bytes above 0x7F.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A board named on the command line: the board's name in lower case.
template <typename Code, size_t N>
bool parseFitted(const std::string& s, const monitor::FittedBoard (&table)[N], Code* code) {
    for (const monitor::FittedBoard& b : table) {
        // Only the table name is lowered, so a name given on the command line must be typed in
        // lower case.
        if (s == lowered(b.name)) {
            *code = static_cast<Code>(b.code);
            return true;
        }
    }
    return false;
}

bool parseDaughter(const std::string& s, Daughter* d) { return parseFitted(s, monitor::kDaughterBoards, d); }
bool parsePower(const std::string& s, Power* p) { return parseFitted(s, monitor::kPowerStages, p); }

bool parseBoardType(const std::string& s, int* type) {
    // Tries all 256 codes and takes the first whose label, lowered, matches.
    for (int code = 0; code <= 0xFF; ++code) {
        const auto t = monitor::boardType(static_cast<uint8_t>(code));
        if (t && s == lowered(t->label)) {
            *type = code;
            return true;
        }
    }
    return false;
}

bool parseInt(const char* s, int min, int max, int* out) {
    char* end = nullptr;
    const long v = std::strtol(s, &end, 10);
    // Rejects an empty string, any trailing character and values outside min..max. "12x", "" and
    // "300" for 0..255 all fail, leaving *out unchanged.
    if (!*s || *end || v < min || v > max) return false;
    *out = static_cast<int>(v);
    return true;
}

[[noreturn]] void usageError(const std::string& what) {
    std::fprintf(stderr, "hbridge-sim: %s\n\n%s", what.c_str(), kUsage);
    std::exit(2);
}

// Executes one operator command; returns false on "quit".
bool command(const std::string& line, BoardModel& board, Bytes& out) {
    // Only the first three words count and any further words are ignored; a blank line is no
    // command.
    std::istringstream in(line);
    std::string cmd, a, b;
    in >> cmd >> a >> b;
    if (cmd.empty()) return true;
    if (cmd == "quit") return false;
    if (cmd == "reset") {
        board.resetNotice(out);
    } else if (cmd == "fault" && a == "clear") {
        board.clearFaults(out);
    } else if (cmd == "fault" && (a == "a" || a == "b") && (b == "ot" || b == "oc")) {
        board.injectFault(a[0], b == "ot" ? FaultKind::OverTemperature : FaultKind::OverCurrent, out);
    } else if (Daughter d; cmd == "daughter" && parseDaughter(a, &d)) {
        board.setDaughter(d);
    } else if (Power p; cmd == "power" && parsePower(a, &p)) {
        board.setPower(p);
    } else if (cmd == "kestro-status" && !a.empty() && !b.empty()) {
        board.setKestroStatus(hexLowByte(a), hexLowByte(b));
    } else if (cmd == "silent" && (a == "on" || a == "off")) {
        board.setSilent(a == "on");
    } else if (int n; cmd == "junk" && parseInt(a.c_str(), 0, 1000000, &n)) {
        board.junk(static_cast<size_t>(n), out);
    } else {
        // An unknown command is reported but does not stop the simulator.
        std::fprintf(stderr, "hbridge-sim: unknown command: %s\n", line.c_str());
        return true;
    }
    // Every command that was carried out is echoed to standard error.
    std::fprintf(stderr, "hbridge-sim: %s\n", line.c_str());
    return true;
}

void writeAll(int fd, Bytes& out) {
    size_t done = 0;
    while (done < out.size()) {
        // Loops because write may take only part of the buffer.
        const ssize_t n = ::write(fd, out.data() + done, out.size() - done);
        if (n <= 0) break;  // nobody reads: the bytes are lost, as on a real line
        done += static_cast<size_t>(n);
    }
    // The buffer is emptied even when some bytes were not written, so old replies are never sent
    // later.
    out.clear();
}

}  // namespace

int main(int argc, char** argv) {
    BoardConfig config;
    std::string name = "H-Bridge", logPath, adaptersRoot = hb::adapter::virtualAdapterRoot();
    int eepromSize = 64;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Options are taken in order, so --help or --version stops the parse only if no earlier
        // option failed.
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("hbridge-sim %s\n", HBRIDGE_VERSION);
            return 0;
        }
        // Every option apart from --help and --version takes the next argument as its value.
        if (i + 1 >= argc) usageError("missing value for " + arg);
        const char* v = argv[++i];
        if (arg == "--name") name = v;
        else if (arg == "--daughter") { if (!parseDaughter(v, &config.daughter)) usageError("bad --daughter " + std::string(v)); }
        else if (arg == "--power") { if (!parsePower(v, &config.power)) usageError("bad --power " + std::string(v)); }
        else if (arg == "--board") { if (!parseBoardType(v, &config.boardType)) usageError("bad --board " + std::string(v)); }
        else if (arg == "--project") { if (!parseInt(v, 0, 255, &config.project)) usageError("bad --project"); }
        else if (arg == "--revision") { if (!parseInt(v, 0, 255, &config.revision)) usageError("bad --revision"); }
        else if (arg == "--eeprom-size") { if (!parseInt(v, 0, static_cast<int>(adapter::kMaxEepromSize), &eepromSize)) usageError("bad --eeprom-size"); }
        else if (arg == "--log") logPath = v;
        else if (arg == "--adapters") adaptersRoot = v;
        else usageError("unknown option " + arg);
    }

    // Two descriptions never share a folder, and the description file holds one line.
    if (const std::string problem = descriptionProblem(name); !problem.empty()) usageError("bad --name: " + problem);

    FILE* log = nullptr;
    // The log file is opened before the adapter, so a bad path fails before anything is published.
    if (!logPath.empty() && !(log = std::fopen(logPath.c_str(), "w"))) {
        std::fprintf(stderr, "hbridge-sim: %s: %s\n", logPath.c_str(), std::strerror(errno));
        return 1;
    }

    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    // With SIGPIPE ignored, a write with no reader returns an error to writeAll instead of ending
    // the process.
    signal(SIGPIPE, SIG_IGN);

    VirtualPort port;
    std::string error;
    if (!port.open(name, {0, 0x48420001, "HBSIM0001", name}, static_cast<size_t>(eepromSize), &error, adaptersRoot)) {
        std::fprintf(stderr, "hbridge-sim: %s\n", error.c_str());
        return 1;
    }
    std::fprintf(stderr, "hbridge-sim: adapter \"%s\" on %s (%s)\n", name.c_str(), port.slavePath().c_str(),
                 port.folder().c_str());

    // Seeding with the process id gives each run different noise.
    BoardModel board(config, static_cast<uint32_t>(getpid()));
    const auto start = std::chrono::steady_clock::now();
    auto last = start;
    auto logFrames = [&](const std::vector<Frame>& frames) {
        if (!log) return;
        const long ms = static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
        for (const auto& f : frames) std::fprintf(log, "%ld %02X %02X %02X %02X %02X\n", ms, f[0], f[1], f[2], f[3], f[4]);
        std::fflush(log);
    };
    bool stdinOpen = true;
    std::string pendingLine;
    Bytes out;
    uint8_t buf[4096];
    while (!g_stop) {
        // Once stdin is closed its descriptor becomes -1, which poll ignores; the 5 ms timeout
        // keeps time advancing while no input arrives.
        pollfd fds[2] = {{port.masterFd(), POLLIN, 0}, {stdinOpen ? 0 : -1, POLLIN, 0}};
        ::poll(fds, 2, 5);
        if (fds[0].revents & POLLIN) {
            const ssize_t n = ::read(port.masterFd(), buf, sizeof buf);
            if (n > 0) logFrames(board.receive(buf, static_cast<size_t>(n), out));
        }
        // POLLHUP is included so that the read sees end of input and stops watching stdin.
        if (fds[1].revents & (POLLIN | POLLHUP)) {
            char line[512];
            const ssize_t n = ::read(0, line, sizeof line);
            if (n <= 0) {
                stdinOpen = false;
            } else {
                // Input can arrive in pieces, so bytes are kept until a newline completes a
                // command; the unfinished tail waits for the next read.
                pendingLine.append(line, static_cast<size_t>(n));
                size_t nl;
                while ((nl = pendingLine.find('\n')) != std::string::npos) {
                    const std::string cmd = pendingLine.substr(0, nl);
                    pendingLine.erase(0, nl + 1);
                    // After quit, the loop still finishes this pass, so replies from earlier
                    // commands are written before the simulator stops.
                    if (!command(cmd, board, out)) g_stop = 1;
                }
            }
        }
        const auto now = std::chrono::steady_clock::now();
        // Elapsed time is truncated to whole milliseconds. last moves forward by exactly that
        // amount, so the leftover fraction counts in the next pass.
        const int elapsed = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count());
        if (elapsed > 0) {
            board.advance(elapsed, out);
            last += std::chrono::milliseconds(elapsed);
        }
        if (!out.empty()) writeAll(port.masterFd(), out);
    }
    // Frames the program wrote before we stopped are still taken and logged.
    ssize_t n;
    // Replies to these frames go into a discarded buffer, so the frames are only logged.
    while ((n = ::read(port.masterFd(), buf, sizeof buf)) > 0) {
        Bytes ignored;
        logFrames(board.receive(buf, static_cast<size_t>(n), ignored));
    }
    port.close();
    if (log) std::fclose(log);
    return 0;
}
