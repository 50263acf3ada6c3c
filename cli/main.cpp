// hbridge-cli: the board from scripts. Opens the adapter as the window does (the
// same link, board test and lock), then asks, records or sends without a window.
// info and monitor change nothing on the board. Messages go to standard error,
// data to standard output or a named file.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cli/options.h"
#include "control/register_map.h"
#include "profiles/playback.h"
#include "profiles/profile_file.h"
#include "profiles/profile_table.h"
#include "link/adapter/serial_adapter_driver.h"
#include "link/link.h"
#include "monitor/conversions.h"
#include "monitor/reply_decoder.h"
#include "util/format.h"
#include "util/safe_write.h"

using namespace hb;
using Clock = std::chrono::steady_clock;

namespace {

volatile sig_atomic_t g_signal = 0;
const Clock::time_point g_start = Clock::now();

void onSignal(int s, siginfo_t* info, void*) {
    // A write past the file-size limit raises SIGXFSZ in the writing process
    // itself: the write then fails with EFBIG, and the run ends as a file error.
    if (s == SIGXFSZ && info && info->si_code == SI_USER && info->si_pid == getpid()) return;
    if (!g_signal) g_signal = s;
}

// Every signal that would end the process and can be caught ends the run the same
// way: the loops see g_signal, a motor the command started is stopped, the output
// is finished and the adapter closed, and the exit code is 128 + the signal's
// number. A hang-up that was already ignored when the tool started (nohup) stays
// ignored. Faults of the program itself (SIGSEGV and the like) are left alone.
void catchEndingSignals() {
    struct sigaction sa {};
    sa.sa_sigaction = onSignal;
    sa.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&sa.sa_mask);
    std::vector<int> ending = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                               SIGPROF, SIGIO, SIGPWR, SIGSTKFLT, SIGXCPU, SIGXFSZ};
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) ending.push_back(s);
    for (int s : ending) {
        struct sigaction old {};
        if (s == SIGHUP && sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        sigaction(s, &sa, nullptr);
    }
    signal(SIGPIPE, SIG_IGN);
}

long msSinceStart() {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - g_start).count());
}

class SleepWaiter : public link::Waiter {
public:
    void processEvents() override {}
    void waitMs(int ms) override { usleep(static_cast<useconds_t>(ms) * 1000); }
};

// What the link and the reply decoder report, kept for the command to use.
class CliView : public link::LinkView, public link::CaptureSeam, public monitor::QuietDecoderView {
public:
    monitor::BoardState board;
    monitor::ReplyDecoder decoder{board, *this};
    link::ConnectionState state = link::ConnectionState::BeforeFirstOpen;
    std::optional<uint8_t> revision, project, boardTypeCode;
    bool portStatusSeen = false;
    int32_t writeErrors = 0;
    std::function<void(const proto::Frame&)> onFrame;  // every block, before it is decoded
    FILE* sendLog = nullptr;  // HBRIDGE_SEND_LOG: every frame sent, with the time it left

    // link::LinkView and monitor::DecoderView
    void showConnectionState(link::ConnectionState s) override { state = s; }
    void showRevision(uint8_t r) override { revision = r; }
    void showCounter(link::Counter c, int32_t v) override {
        if (c == link::Counter::WriteError) writeErrors = v;
    }
    void logSent(const std::string& line) override {
        if (sendLog) std::fprintf(sendLog, "%ld%s\n", msSinceStart(), line.c_str()), std::fflush(sendLog);
    }
    void frameReceived(const proto::Frame& b) override {
        if (b[0] == proto::kGroupBoard && b[1] == 0x1F) project = b[4];
        if (b[0] == proto::kGroupBoard && b[1] == 0x05) portStatusSeen = true;
        if (onFrame) onFrame(b);
        decoder.Decode_MSG(b);
    }
    void startApplication() override { board.DaughterBoardCode = 255; }  // the command asks for itself
    bool pauseDown() const override { return false; }
    // link::CaptureSeam
    bool recordingOn() const override { return false; }
    void addCommand(const proto::Frame&, const std::string&) override {}
    // monitor::DecoderView
    void showBoardType(uint8_t code) override { boardTypeCode = code; }
    void incompatibleFirmware() override {
        std::fprintf(stderr, "hbridge-cli: warning: the board's firmware reports project number %d, not 7\n",
                     project.value_or(0));
    }
};

const char* daughterName(uint8_t code) {
    switch (code) {
        case 0: return "none";
        case 1: return "Kestro";
        case 2: return "Pivon";
        case 3: return "Dralm";
        default: return "unknown";
    }
}

const char* powerName(uint8_t code) {
    switch (code) {
        case 0x00: return "none";
        case 0x08: return "Cordax";
        case 0x18: return "Pelmar";
        case 0x38: return "Torq74";
        default: return "unknown";
    }
}

std::string jsonString(const std::string& s) {
    std::string out = "\"";
    for (char c : s) out += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
    return out + "\"";
}

class Session {
public:
    adapter::SerialAdapterDriver driver;
    SleepWaiter waiter;
    CliView view;
    link::Link link{driver, waiter, view, view};

    // Opens the adapter and runs the board test, again up to `retries` times when
    // the board did not answer (a busy machine can delay the answer past the
    // test's wait); an exit code when that failed.
    std::optional<int> open(int retries) {
        link.OpenPort();
        if (view.state == link::ConnectionState::NotOpened) {
            std::fprintf(stderr, "hbridge-cli: %s\n", driver.lastOpenError().c_str());
            return cli::kNoAdapter;
        }
        for (int i = 1; view.state == link::ConnectionState::NotResponding && i <= retries && !g_signal; ++i) {
            std::fprintf(stderr, "hbridge-cli: the board did not answer the board test; trying again (%d of %d)\n", i,
                         retries);
            if (link.TestCommunication()) {
                view.showConnectionState(link::ConnectionState::Connected);
                view.startApplication();
            }
        }
        if (view.state != link::ConnectionState::Connected) {
            std::fprintf(stderr, "hbridge-cli: the board did not answer the board test\n");
            return cli::kNoAnswer;
        }
        return std::nullopt;
    }
    // One receive tick; false when the adapter was lost.
    bool poll() {
        link.receivePoll();
        return view.state == link::ConnectionState::Connected;
    }
    // Receive ticks every 50 ms until done() (when given) or the time is up or a
    // signal came; false when the adapter was lost.
    bool pollUntil(int ms, const std::function<bool()>& done = {}) {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (!g_signal && Clock::now() < end && !(done && done())) {
            usleep(50000);
            if (!poll()) return false;
        }
        return true;
    }
    // A moment for frames that expect no answer to go out; false when the adapter
    // was lost or a write failed.
    bool settle() { return pollUntil(100) && view.writeErrors == 0; }
};

// Whether the frames a command sent left the motor running, so that a motor the
// command started is stopped before the adapter closes.
class MotorWatch {
public:
    void saw(const proto::Frame& f) {
        if (f == proto::motorStart().frame) started_ = true;
        if (f == proto::motorStop().frame) started_ = false;
    }
    // After the adapter was lost the stop is still tried, in case the write gets through.
    void stopUnless(bool keepRunning, link::Link& link) const {
        if (started_ && !keepRunning) link.send(proto::motorStop());
    }

private:
    bool started_ = false;
};

void reportSkipped(int row) { std::fprintf(stderr, "hbridge-cli: row %d skipped: a byte cell cannot be read\n", row); }

int lost() {
    std::fprintf(stderr, "hbridge-cli: the adapter was lost\n");
    return cli::kAdapterLost;
}

int info(Session& s, bool json) {
    std::optional<double> battery;
    std::optional<float> temperature;
    s.view.onFrame = [&](const proto::Frame& b) {
        if (b[0] != proto::kGroupBoard) return;
        if (b[1] == 0x0C) battery = monitor::batteryVolts(proto::replyReading(b));
        if (b[1] == 0x0B) temperature = monitor::boardTemperature(proto::replyReading(b));
    };
    for (const proto::Command& c : {proto::readMivraVersion(), proto::readNumberOfProject(), proto::readPortStatus(),
                                    proto::checkTorq(), proto::readVbat(), proto::readTemperature()})
        s.link.send(c);
    const CliView& v = s.view;
    if (!s.pollUntil(2000, [&] { return v.project && v.portStatusSeen && v.boardTypeCode && battery && temperature; }))
        return lost();
    if (g_signal) return cli::kDone;  // ended by a signal: nothing half-known is printed
    const std::string revision = v.revision ? format("%d.%d", *v.revision / 10, *v.revision % 10) : "";
    const auto type = v.boardTypeCode ? monitor::boardType(*v.boardTypeCode) : std::nullopt;
    const std::string typeName = type ? type->label : "unknown";
    if (json) {
        std::printf("{\"firmware_revision\": %s, \"project_number\": %s, \"board_type\": %s, "
                    "\"daughter_board\": %s, \"power_stage\": %s, \"battery_V\": %s, \"temperature_C\": %s}\n",
                    v.revision ? jsonString(revision).c_str() : "null", v.project ? std::to_string(*v.project).c_str() : "null",
                    jsonString(typeName).c_str(),
                    v.portStatusSeen ? jsonString(daughterName(v.board.DaughterBoardCode)).c_str() : "null",
                    v.portStatusSeen ? jsonString(powerName(v.board.PowerStageCode)).c_str() : "null",
                    battery ? format("%.2f", *battery).c_str() : "null",
                    temperature ? format("%.1f", static_cast<double>(*temperature)).c_str() : "null");
    } else {
        std::printf("Firmware revision: %s\n", v.revision ? revision.c_str() : "-");
        std::printf("Project number:    %s\n", v.project ? std::to_string(*v.project).c_str() : "-");
        std::printf("Board type:        %s\n", typeName.c_str());
        std::printf("Daughter board:    %s\n", v.portStatusSeen ? daughterName(v.board.DaughterBoardCode) : "-");
        std::printf("Power stage:       %s\n", v.portStatusSeen ? powerName(v.board.PowerStageCode) : "-");
        std::printf("Battery voltage:   %s\n", battery ? format("%.2f V", *battery).c_str() : "-");
        std::printf("Board temperature: %s\n",
                    temperature ? format("%.1f \u00B0C", static_cast<double>(*temperature)).c_str() : "-");
    }
    return cli::kDone;
}

// Where a command's rows go: standard output, or a file that is recorded beside
// its target and replaces it when the run ends (a run cut short by a signal, a
// fault or a lost adapter keeps the rows it took; a failed write keeps the old
// file whole). Made ready before the adapter is opened, so that nothing reaches
// the board when the output cannot be made.
class Output {
public:
    // False after a message. toStdoutByDefault: rows go to standard output when no
    // file is named. played: the profile the command reads, which must not be the output.
    bool prepare(const std::string& path, bool toStdoutByDefault, const std::string& played) {
        if (path == "-" || (path.empty() && toStdoutByDefault)) {
            toStdout_ = true;
            return true;
        }
        if (path.empty()) return true;
        path_ = path;
        SafeStream::Refuse refuse{true, 0, 0, "It is the profile being played."};
        struct stat st {};
        if (!played.empty() && ::stat(played.c_str(), &st) == 0) refuse.dev = st.st_dev, refuse.ino = st.st_ino;
        if (!stream_.open(path, refuse)) {
            std::fprintf(stderr, "hbridge-cli: %s\n", stream_.error().c_str());
            return false;
        }
        if (isatty(2))
            std::fprintf(stderr, "hbridge-cli: recording into \"%s\"; it replaces \"%s\" when the run ends\n",
                         stream_.newFilePath().c_str(), path.c_str());
        return true;
    }
    bool active() const { return toStdout_ || !path_.empty(); }
    // Each row reaches the file as it is taken; false once writing failed.
    bool write(const std::string& line) {
        if (failed_) return false;
        if (toStdout_) failed_ = std::fprintf(stdout, "%s\n", line.c_str()) < 0 || std::fflush(stdout) != 0;
        else if (!path_.empty()) failed_ = !stream_.write(line + "\n");
        if (failed_) errno_ = errno;
        return !failed_;
    }
    bool failed() const { return failed_; }
    // Finishes the output; an exit code when it could not be written, with a message.
    std::optional<int> finish() {
        if (toStdout_) {
            // A reader that stopped reading standard output (| head) ends the run quietly.
            if (!failed_ || errno_ == EPIPE) return std::nullopt;
            std::fprintf(stderr, "hbridge-cli: cannot write standard output. %s.\n", std::strerror(errno_));
            return cli::kFileError;
        }
        if (path_.empty() || (!failed_ && stream_.commit())) return std::nullopt;
        std::fprintf(stderr, "hbridge-cli: %s\n", stream_.error().c_str());
        return cli::kFileError;
    }

private:
    SafeStream stream_;
    std::string path_;
    bool toStdout_ = false;
    bool failed_ = false;
    int errno_ = 0;
};

// The window's polling, with each reading recorded as a CSV row when asked:
// the measurement rotation every 50 ms, the pre-driver's status every 300 ms when
// a Kestro board is fitted, receive every 200 ms.
class Recorder {
public:
    Recorder(Session& s, const cli::Options& o, Output& out) : s_(s), o_(o), out_(out) {}

    // Writes the header and starts the polling.
    void begin() {
        start_ = Clock::now();
        write("time_ms,reading,value");
        monitor::BoardState& board = s_.view.board;
        s_.view.onFrame = [this, &board](const proto::Frame& b) {
            if (faultStop()) return;  // the row that showed the fault is the run's last
            if (b[0] == proto::kGroupBoard) {
                const int raw = proto::replyReading(b);
                if (b[1] == 0x0C) row("battery_V", format("%.2f", monitor::batteryVolts(raw)));
                if (b[1] == 0x0B) row("temperature_C", format("%.1f", static_cast<double>(monitor::boardTemperature(raw))));
                if (b[1] == 0x0D) {
                    // Factors given on the command line hold over the board type's.
                    const float kfact = o_.kfactor.value_or(board.Kfact), rsense = o_.rsense.value_or(board.Rsense);
                    row("current_A", format("%.3f", static_cast<double>(monitor::currentAmps(
                                                        monitor::senseVolts(raw), kfact, rsense))));
                }
                if (b[1] == 0x0A) {
                    row("bridge_faults", format("0x%02X%02X%02X", b[2], b[3], b[4]));
                    const monitor::FaultPanels p = monitor::faultPanels(b);
                    if (p.faultA == monitor::PanelColour::Fault || p.faultB == monitor::PanelColour::Fault) faultSeen_ = true;
                }
            } else if (b[0] == proto::kGroupSpi && b[1] == 0x40) {
                row("predriver_flags", format("0x%02X%02X", b[3], b[4]));
                if (control::kestroFlags(b[3], b[4]) != control::KestroFlags{}) faultSeen_ = true;
            }
        };
        s_.link.send(proto::readPortStatus());
        s_.link.send(proto::checkTorq());
    }
    // One 50 ms step of the polling; false when the adapter was lost.
    bool step() {
        usleep(50000);
        monitor::BoardState& board = s_.view.board;
        for (const proto::Command& c : monitor::measurementStep(board)) s_.link.send(c);
        if (++tick_ % 6 == 0 && board.DaughterBoardCode == 1) s_.link.send(proto::spiStatusReg());
        return tick_ % 4 != 0 || s_.poll();
    }
    // Stop when a fault was seen and the run should end on one.
    bool faultStop() const { return o_.failOnFault && faultSeen_; }
    bool writeFailed() const { return out_.failed(); }
    // Finishes the output; the exit code of the run given what happened.
    int end(int code) {
        if (const auto failed = out_.finish()) return *failed;
        if (code == cli::kDone && faultStop()) {
            std::fprintf(stderr, "hbridge-cli: a fault was seen\n");
            return cli::kFault;
        }
        return code;
    }

private:
    void write(const std::string& line) {
        if (out_.active()) out_.write(line);
    }
    void row(const char* reading, const std::string& value) {
        const long ms = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count());
        write(std::to_string(ms) + "," + reading + "," + value);
    }

    Session& s_;
    const cli::Options& o_;
    Output& out_;
    Clock::time_point start_;
    int tick_ = 0;
    bool faultSeen_ = false;
};

int monitorRun(Session& s, const cli::Options& o, Output& out) {
    Recorder r(s, o, out);
    r.begin();
    const auto end = Clock::now() + std::chrono::milliseconds(static_cast<long>(o.durationS * 1000));
    int code = cli::kDone;
    while (!g_signal && (o.durationS == 0 || Clock::now() < end) && !r.writeFailed() && !r.faultStop()) {
        if (!r.step()) {
            code = lost();
            break;
        }
    }
    if (code == cli::kDone && !g_signal && !r.faultStop()) s.poll();  // what is still queued
    return r.end(code);
}

// Puts a profile file's lines (read before the adapter was opened) into the table
// as the window opens a file, which also empties the board's offline buffer
// ("Clear Off-line_Buffer").
void loadProfile(Session& s, const std::vector<std::string>& lines, profiles::ProfileTable& table) {
    table.initClear();
    table.load(lines);
    s.link.send(proto::clearOfflineBuffer());
}

// Plays a profile file as the window plays it after opening that file: one row
// per 200 ms tick, a delay row's wait on top of its tick, rows that cannot be
// read skipped (and reported here). Readings are recorded meanwhile when asked.
int playRun(Session& s, const cli::Options& o, const std::vector<std::string>& lines, Output& out) {
    profiles::ProfileTable table;
    loadProfile(s, lines, table);
    table.InfiniteLoop = o.repeat == 0;
    profiles::PlaybackStepper stepper(table);
    stepper.start(o.repeat == 0 ? 1 : o.repeat);
    Recorder r(s, o, out);
    r.begin();
    const bool progress = isatty(2);
    int code = cli::kDone;
    MotorWatch motor;
    auto nextTick = Clock::now();
    while (!g_signal && !r.writeFailed() && !r.faultStop()) {
        if (Clock::now() >= nextTick) {
            nextTick = Clock::now() + std::chrono::milliseconds(200);
            const profiles::PlaybackStep step = stepper.tick();
            using K = profiles::PlaybackStep::Kind;
            if (step.kind == K::Stopped) break;
            if (step.kind == K::Send) {
                s.link.send({step.frame, proto::kPlayText});
                motor.saw(step.frame);
            }
            if (step.kind == K::Skipped) reportSkipped(step.row);
            // The wait comes on top of the row's tick; the polling goes on meanwhile.
            if (step.kind == K::Wait) nextTick = Clock::now() + std::chrono::milliseconds(step.waitMs);
            if (progress && step.row > 0)
                std::fprintf(stderr, "\rrow %d of %d, %d passes left   ", step.row, table.lastPlayableRow(),
                             table.InfiniteLoop ? 0 : table.RepeatCount);
        }
        if (!r.step()) {
            code = lost();
            break;
        }
    }
    if (progress) std::fprintf(stderr, "\n");
    motor.stopUnless(o.keepRunning, s.link);
    return r.end(code);
}

int sendRun(Session& s, const cli::Options& o) {
    s.view.onFrame = [](const proto::Frame& b) { std::printf("%s\n", proto::logLine(b, proto::replyLogName(b)).c_str()); };
    MotorWatch motor;
    for (const proto::Frame& f : o.frames) {
        if (g_signal) break;
        s.link.send({f, "Command"});
        motor.saw(f);
    }
    const int code = s.pollUntil(o.waitMs) ? cli::kDone : lost();
    motor.stopUnless(o.keepRunning, s.link);
    return code;
}

// Downloads a profile into the board's offline buffer as "Send to Micro" does:
// every readable row with bit 7 of its group byte set, in one run, up to the
// first "/0" row. Opening the file has emptied the buffer first.
int downloadRun(Session& s, const std::vector<std::string>& lines) {
    profiles::ProfileTable table;
    loadProfile(s, lines, table);
    std::vector<int> skipped;
    const std::vector<proto::Frame> frames = profiles::downloadFrames(table, &skipped);
    for (int row : skipped) reportSkipped(row);
    for (const proto::Frame& f : frames) s.link.send({f, proto::kPlayText});
    if (!s.settle()) return lost();
    std::fprintf(stderr, "hbridge-cli: %zu rows downloaded\n", frames.size());
    return cli::kDone;
}

// The offline buffer's commands; the board runs its stored profile on its own,
// so nothing is stopped when the command ends.
int offlineRun(Session& s, const cli::Options& o) {
    using A = cli::Options::Offline;
    s.link.send(o.offline == A::Play   ? proto::playOffline(static_cast<uint16_t>(o.repeat))
                : o.offline == A::Stop ? proto::stopOffline()
                                       : proto::clearOfflineBuffer());
    if (!s.settle()) return lost();
    return cli::kDone;
}

void printRegister(const control::KestroRegister& r, uint8_t value) {
    std::printf("%s [ 0x%02X ]\n", r.caption, value);
    for (int bit = 7; bit >= 0; --bit)
        std::printf("  D%d %-12s %d\n", bit, r.bits[static_cast<size_t>(bit)], value >> bit & 1);
}

// Writes the configuration registers asked for, then reads the three of them
// and the status register back and prints them bit by bit with the global status.
int registersRun(Session& s, const cli::Options& o) {
    std::array<std::optional<uint8_t>, 3> config;
    std::optional<uint8_t> status, global;
    s.view.onFrame = [&](const proto::Frame& b) {
        if (b[0] != proto::kGroupSpi) return;
        global = b[3];
        if (b[1] >= 0x41 && b[1] <= 0x43) config[b[1] - 0x41u] = b[4];
        if (b[1] == 0x40) status = b[4];
    };
    s.link.send(proto::readPortStatus());
    if (!s.pollUntil(2000, [&] { return s.view.portStatusSeen; })) return lost();
    if (g_signal) return cli::kDone;
    if (!s.view.portStatusSeen || s.view.board.DaughterBoardCode != 1) {
        std::fprintf(stderr, "hbridge-cli: the board has no Kestro pre-driver (daughter board: %s)\n",
                     s.view.portStatusSeen ? daughterName(s.view.board.DaughterBoardCode) : "no answer");
        return cli::kNoPredriver;
    }
    for (const auto& [reg, value] : o.sets) s.link.send(proto::spiRegNamed(reg, value));
    for (int reg = 1; reg <= 3; ++reg) s.link.send(proto::readSpiReg(reg));
    s.link.send(proto::spiStatusReg());
    const auto all = [&] { return config[0] && config[1] && config[2] && status; };
    if (!s.pollUntil(2000, all)) return lost();
    if (g_signal) return cli::kDone;
    if (!all()) {
        std::fprintf(stderr, "hbridge-cli: the Kestro pre-driver did not answer\n");
        return cli::kNoPredriver;
    }
    for (size_t i = 0; i < 3; ++i) printRegister(*control::kKestroConfig[i], *config[i]);
    printRegister(control::kKestroGlobalStatus, *global);
    printRegister(control::kKestroStatus, *status);
    // The last value written to each register is the one it should hold now.
    std::array<std::optional<uint8_t>, 3> written;
    for (const auto& [reg, value] : o.sets) written[static_cast<size_t>(reg - 1)] = value;
    for (size_t i = 0; i < 3; ++i)
        if (written[i] && *written[i] != *config[i])
            std::fprintf(stderr, "hbridge-cli: warning: %s reads 0x%02X after 0x%02X was written\n",
                         control::kKestroConfig[i]->caption, *config[i], *written[i]);
    return cli::kDone;
}

}  // namespace

int main(int argc, char** argv) {
    const cli::Options o = cli::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    using C = cli::Options::Command;
    if (!o.error.empty()) {
        std::fprintf(stderr, "hbridge-cli: %s\n\n%s", o.error.c_str(), cli::usageText());
        return cli::kUsage;
    }
    if (o.command == C::Help) {
        std::fputs(cli::usageText(), stdout);
        return cli::kDone;
    }
    if (o.command == C::Version) {
        std::printf("hbridge-cli %s\n", HBRIDGE_VERSION);
        return cli::kDone;
    }
    catchEndingSignals();

    // Every file the command needs is checked before the adapter is opened, so that
    // a command that cannot finish sends nothing.
    profiles::FileResult profile;
    if (o.command == C::Play || o.command == C::Download) {
        profile = profiles::readProfileFile(o.profilePath);
        if (!profile.ok) {
            std::fprintf(stderr, "hbridge-cli: %s\n", profile.error.c_str());
            return cli::kFileError;
        }
    }
    Output out;
    if (!out.prepare(o.csvPath, o.command == C::Monitor, o.command == C::Play ? o.profilePath : "")) return cli::kFileError;

    Session s;
    if (const char* log = std::getenv("HBRIDGE_SEND_LOG")) s.view.sendLog = std::fopen(log, "a");
    if (const auto failed = s.open(o.retries)) return g_signal ? 128 + g_signal : *failed;
    int code = cli::kDone;
    // A signal during the board test ends the run before the command sends anything.
    if (!g_signal) switch (o.command) {
        case C::Info: code = info(s, o.json); break;
        case C::Monitor: code = monitorRun(s, o, out); break;
        case C::Send: code = sendRun(s, o); break;
        case C::Play: code = playRun(s, o, profile.lines, out); break;
        case C::Download: code = downloadRun(s, profile.lines); break;
        case C::Offline: code = offlineRun(s, o); break;
        case C::Registers: code = registersRun(s, o); break;
        default: break;
    }
    s.link.ClosePort();
    if (g_signal) return 128 + g_signal;
    // What went to standard output must have reached it; a reader that stopped
    // reading (| head) is no error.
    if (std::fflush(stdout) != 0 && errno != EPIPE && code == cli::kDone) {
        std::fprintf(stderr, "hbridge-cli: cannot write standard output. %s.\n", std::strerror(errno));
        return cli::kFileError;
    }
    return code;
}
