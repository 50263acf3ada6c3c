// hbridge-cli: the board from scripts and programs. Opens the adapter as the window
// does (the same link, board test and lock), then asks, records, plays or sends
// without a window. info and monitor change nothing on the board. Messages go to
// standard error, data to standard output or a named file.
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "cli/board.h"
#include "cli/commands.h"
#include "cli/options.h"
#include "cli/readings.h"
#include "cli/words.h"
#include "control/register_map.h"
#include "monitor/conversions.h"
#include "profiles/playback.h"
#include "profiles/profile_file.h"
#include "profiles/profile_table.h"
#include "util/format.h"

namespace hb::cli {

Json BoardInfo::json() const {
    Json j;
    revision ? j.str("firmware_revision", *revision) : j.null("firmware_revision");
    project ? j.integer("project_number", *project) : j.null("project_number");
    j.str("board_type", boardType);
    daughter ? j.str("daughter_board", *daughter) : j.null("daughter_board");
    power ? j.str("power_stage", *power) : j.null("power_stage");
    batteryV ? j.num("battery_V", *batteryV, 2) : j.null("battery_V");
    temperatureC ? j.num("temperature_C", *temperatureC, 1) : j.null("temperature_C");
    return j;
}

std::optional<BoardInfo> askBoardInfo(Board& s) {
    std::optional<double> battery, temperature;
    auto before = s.view.onFrame;
    s.view.onFrame = [&](const proto::Frame& b) {
        s.takenAt(b);  // the request it answers is done with
        if (b[0] != proto::kGroupBoard) return;
        if (b[1] == proto::kBattery) battery = monitor::batteryVolts(proto::replyReading(b));
        if (b[1] == proto::kTemperature) temperature = monitor::boardTemperature(proto::replyReading(b));
    };
    for (const proto::Command& c : {proto::readMivraVersion(), proto::readNumberOfProject(), proto::readPortStatus(),
                                    proto::checkTorq(), proto::readVbat(), proto::readTemperature()})
        s.send(c);
    const CliView& v = s.view;
    const bool open =
        s.pollUntil(2000, [&] { return v.project && v.portStatusSeen && v.boardTypeCode && battery && temperature; });
    s.view.onFrame = before;
    if (!open) return std::nullopt;
    BoardInfo info;
    if (v.revision) info.revision = format("%d.%d", *v.revision / 10, *v.revision % 10);
    if (v.project) info.project = *v.project;
    if (const auto type = v.boardTypeCode ? monitor::boardType(*v.boardTypeCode) : std::nullopt) info.boardType = type->label;
    if (v.portStatusSeen) info.daughter = daughterName(v.board.DaughterBoardCode), info.power = powerName(v.board.PowerStageCode);
    info.batteryV = battery;
    info.temperatureC = temperature;
    return info;
}

ProfileLines readProfileLines(const std::string& path, bool lenient) {
    ProfileLines p;
    const profiles::FileResult file = profiles::readProfileFile(path);
    if (!file.ok) return p.error = file.error, p.exitCode = kFileError, p;
    if (lenient) return p.lines = file.lines, p;
    StrictLines strict = strictProfileLines(file.lines);
    if (!strict.error.empty())
        return p.error = path + ": " + strict.error + "; nothing was sent (--lenient reads it as the window does)",
               p.exitCode = kUsage, p;
    p.lines = std::move(strict.lines);
    return p;
}

void loadProfile(Board& board, const std::vector<std::string>& lines, profiles::ProfileTable& table) {
    table.initClear();
    table.load(lines);
    board.send(proto::clearOfflineBuffer());
}

std::vector<proto::Command> downloadCommands(const std::vector<std::string>& lines, profiles::ProfileTable& table,
                                             std::vector<int>* skipped) {
    table.initClear();
    table.load(lines);
    std::vector<proto::Command> commands = {proto::clearOfflineBuffer()};
    for (const proto::Frame& f : profiles::downloadFrames(table, skipped)) commands.push_back({f, proto::kPlayText});
    return commands;
}

void reportSkipped(const profiles::ProfileTable& table, int row) {
    if (!table.isBlank(row)) std::fprintf(stderr, "hbridge-cli: row %d skipped: a byte cell cannot be read\n", row);
}

namespace {

int lost() {
    std::fprintf(stderr, "hbridge-cli: the adapter was lost\n");
    return kAdapterLost;
}

int info(Board& s, bool json) {
    const auto i = askBoardInfo(s);
    if (!i) return lost();
    if (g_signal) return kDone;  // ended by a signal: nothing half-known is printed
    if (json) {
        std::printf("%s\n", i->json().text().c_str());
        return kDone;
    }
    std::printf("Firmware revision: %s\n", i->revision.value_or("-").c_str());
    std::printf("Project number:    %s\n", i->project ? std::to_string(*i->project).c_str() : "-");
    std::printf("Board type:        %s\n", i->boardType.c_str());
    std::printf("Daughter board:    %s\n", i->daughter.value_or("-").c_str());
    std::printf("Power stage:       %s\n", i->power.value_or("-").c_str());
    std::printf("Battery voltage:   %s\n", i->batteryV ? format("%.2f V", *i->batteryV).c_str() : "-");
    std::printf("Board temperature: %s\n", i->temperatureC ? format("%.1f \u00B0C", *i->temperatureC).c_str() : "-");
    return kDone;
}

// The polling of monitor and play with its readings recorded, and the reasons a
// run ends early: a failed write, a fault (with --fail-on-fault), a silent board.
class Watch {
public:
    Watch(Board& board, const Options& o, Output& out)
        : o_(o), poller_(board, {o.kfactor, o.rsense, o.silenceS}), rec_(out, *formatNamed(o.format)) {
        poller_.onReading = [this](const Reading& r, const std::vector<FlagChange>& changes) {
            if (faultRecorded_) return;  // the row that showed the fault is the run's last
            rec_.reading(r, changes);
            faultRecorded_ = o_.failOnFault && poller_.fault();
        };
        poller_.onEvent = [this](Clock::time_point at, const std::string& name, double value) {
            if (faultRecorded_) return;
            rec_.event(at, name, value);
            if (name == "reset")
                std::fprintf(stderr, "hbridge-cli: the board sent a reset notice; its port status is asked for again\n");
        };
        poller_.onTick = [this](Clock::time_point at) {
            if (!tickAfterFault_) rec_.tick(at);
            tickAfterFault_ = faultRecorded_;
        };
    }
    void begin() {
        rec_.start(Clock::now());
        poller_.begin();
    }
    bool step() { return poller_.step(); }
    bool finish() { return poller_.finish(); }
    bool mustStop() const { return g_signal || rec_.output().failed() || faultRecorded_ || poller_.silent(); }
    // Finishes the output; the exit code of the run given what happened.
    int end(int code) {
        if (const auto failed = rec_.output().finish()) return *failed;
        if (code != kDone) return code;
        if (poller_.silent() && !g_signal) {
            std::fprintf(stderr, "hbridge-cli: the board stopped answering (no reply for %g s)\n", o_.silenceS);
            return kNoAnswer;
        }
        if (faultRecorded_) {
            std::fprintf(stderr, "hbridge-cli: a fault was seen: %s\n", poller_.fault()->c_str());
            return kFault;
        }
        return kDone;
    }

private:
    const Options& o_;
    Poller poller_;
    Recording rec_;
    bool faultRecorded_ = false, tickAfterFault_ = false;
};

int monitorRun(Board& s, const Options& o, Output& out) {
    Watch w(s, o, out);
    w.begin();
    const auto end = Clock::now() + std::chrono::milliseconds(static_cast<long>(o.durationS * 1000));
    int code = kDone;
    while (!w.mustStop() && (o.durationS == 0 || Clock::now() < end)) {
        if (!w.step()) {
            code = lost();
            break;
        }
    }
    if (code == kDone && !w.mustStop() && !w.finish()) code = lost();  // the replies to the last requests
    return w.end(code);
}

// Plays a profile as the window plays it after opening that file: one row per
// 200 ms tick, a delay row's wait on top of its tick, rows that cannot be read
// skipped (and reported here). Readings are recorded meanwhile when asked.
int playRun(Board& s, const Options& o, const std::vector<std::string>& lines, Output& out) {
    profiles::ProfileTable table;
    loadProfile(s, lines, table);
    table.InfiniteLoop = o.repeat == 0;
    profiles::PlaybackStepper stepper(table);
    stepper.start(o.repeat == 0 ? 1 : o.repeat);
    Watch w(s, o, out);
    w.begin();
    const bool progress = isatty(2);
    int code = kDone;
    auto nextTick = Clock::now();
    bool played = false;
    while (!w.mustStop()) {
        if (Clock::now() >= nextTick) {
            nextTick = Clock::now() + std::chrono::milliseconds(200);
            const profiles::PlaybackStep step = stepper.tick();
            using K = profiles::PlaybackStep::Kind;
            if (step.kind == K::Stopped) {
                played = true;
                break;
            }
            if (step.kind == K::Send) s.send({step.frame, proto::kPlayText});
            if (step.kind == K::Skipped) reportSkipped(table, step.row);
            // The wait comes on top of the row's tick; the polling goes on meanwhile.
            if (step.kind == K::Wait) nextTick = Clock::now() + std::chrono::milliseconds(step.waitMs);
            if (progress && step.row > 0)
                std::fprintf(stderr, "\rrow %d of %d, %d passes left   ", step.row, table.lastPlayableRow(),
                             table.InfiniteLoop ? 0 : table.RepeatCount);
        }
        if (!w.step()) {
            code = lost();
            break;
        }
    }
    if (progress) std::fprintf(stderr, "\n");
    s.stopMotorUnless(o.keepRunning);
    if (code == kDone && played && !w.finish()) code = lost();
    return w.end(code);
}

// What a profile would send, row by row, without a board.
int checkRun(const std::vector<std::string>& lines) {
    profiles::ProfileTable table;
    table.initClear();
    table.load(lines);
    for (int r = 1; r <= table.lastPlayableRow(); ++r) {
        std::string what;
        if (table.cell(r, 1) == "/0") {
            what = "end marker: passed over when played, the end of a download";
        } else if (table.isBlank(r)) {
            what = "blank: passed over";
        } else if (const auto f = profiles::readRowFrame(table, r)) {
            what = proto::logLine(*f, describeCommand(*f)).substr(1);
            if ((*f)[1] == proto::kOffline && (*f)[2] == proto::kOfflineDelay) what += " (played: a wait, nothing is sent)";
        } else {
            what = "skipped: a byte cell cannot be read";
        }
        std::printf("row %d: %s\n", r, what.c_str());
    }
    return kDone;
}

int sendRun(Board& s, const Options& o) {
    s.view.onFrame = [](const proto::Frame& b) { std::printf("%s\n", proto::logLine(b, proto::replyLogName(b)).c_str()); };
    for (const proto::Frame& f : o.frames) {
        if (g_signal) break;
        s.send({f, proto::kConsoleText});
    }
    const int code = s.pollUntil(o.waitMs) ? kDone : lost();
    s.stopMotorUnless(o.keepRunning);
    return code;
}

// Downloads a profile into the board's offline buffer as "Send to Micro" does, in one run.
int downloadRun(Board& s, const std::vector<std::string>& lines) {
    profiles::ProfileTable table;
    std::vector<int> skipped;
    const std::vector<proto::Command> commands = downloadCommands(lines, table, &skipped);
    for (int row : skipped) reportSkipped(table, row);
    for (const proto::Command& c : commands) s.send(c);
    if (!s.settle()) return lost();
    std::fprintf(stderr, "hbridge-cli: %zu rows downloaded\n", commands.size() - 1);
    return kDone;
}

// The offline buffer's commands; the board runs its stored profile on its own,
// so nothing is stopped when the command ends.
int offlineRun(Board& s, const Options& o) {
    using A = Options::Offline;
    s.send(o.offline == A::Play   ? proto::playOffline(static_cast<uint16_t>(o.repeat))
                : o.offline == A::Stop ? proto::stopOffline()
                                       : proto::clearOfflineBuffer());
    if (!s.settle()) return lost();
    return kDone;
}

void printRegister(const control::KestroRegister& r, uint8_t value) {
    std::printf("%s [ 0x%02X ]\n", r.caption, value);
    for (int bit = 7; bit >= 0; --bit)
        std::printf("  D%d %-12s %d\n", bit, r.bits[static_cast<size_t>(bit)], value >> bit & 1);
}

// Writes the configuration registers asked for, then reads the three of them
// and the status register back and prints them bit by bit with the global status.
int registersRun(Board& s, const Options& o) {
    std::array<std::optional<uint8_t>, 3> config;
    std::optional<uint8_t> status, global;
    s.view.onFrame = [&](const proto::Frame& b) {
        if (b[0] != proto::kGroupSpi) return;
        global = b[3];
        if (const int reg = proto::spiReadConfigRegister(b[1])) config[static_cast<size_t>(reg - 1)] = b[4];
        if (b[1] == proto::kSpiReadStatus) status = b[4];
    };
    s.send(proto::readPortStatus());
    if (!s.pollUntil(2000, [&] { return s.view.portStatusSeen; })) return lost();
    if (g_signal) return kDone;
    if (!s.view.portStatusSeen || s.view.board.DaughterBoardCode != monitor::kDaughterKestro) {
        std::fprintf(stderr, "hbridge-cli: the board has no Kestro pre-driver (daughter board: %s)\n",
                     s.view.portStatusSeen ? daughterName(s.view.board.DaughterBoardCode) : "no answer");
        return kNoPredriver;
    }
    for (const auto& [reg, value] : o.sets) s.send(proto::spiRegNamed(reg, value));
    for (int reg = 1; reg <= 3; ++reg) s.send(proto::readSpiReg(reg));
    s.send(proto::spiStatusReg());
    const auto all = [&] { return config[0] && config[1] && config[2] && status; };
    if (!s.pollUntil(2000, all)) return lost();
    if (g_signal) return kDone;
    if (!all()) {
        std::fprintf(stderr, "hbridge-cli: the Kestro pre-driver did not answer\n");
        return kNoPredriver;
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
    return kDone;
}

}  // namespace
}  // namespace hb::cli

int main(int argc, char** argv) {
    using namespace hb;
    using namespace hb::cli;
    const Options o = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    using C = Options::Command;
    if (!o.error.empty()) {
        std::fprintf(stderr, "hbridge-cli: %s\n\n%s", o.error.c_str(), usageText().c_str());
        return kUsage;
    }
    if (o.command == C::Help) {
        std::fputs(usageText(o.helpFor).c_str(), stdout);
        return kDone;
    }
    if (o.command == C::Version) {
        std::printf("hbridge-cli %s\n", HBRIDGE_VERSION);
        return kDone;
    }
    catchEndingSignals();

    // Every file the command needs is checked before the adapter is opened, so that
    // a command that cannot finish sends nothing.
    ProfileLines profile;
    if (o.command == C::Play || o.command == C::Download || o.command == C::Check) {
        profile = readProfileLines(o.profilePath, o.lenient);
        if (!profile.error.empty()) {
            std::fprintf(stderr, "hbridge-cli: %s\n", profile.error.c_str());
            return profile.exitCode;
        }
    }
    if (o.command == C::Check) return checkRun(profile.lines);
    Output out;
    if (!out.prepare(o.csvPath, o.command == C::Monitor, o.command == C::Play ? o.profilePath : "")) return kFileError;

    Board s;
    if (const char* log = std::getenv("HBRIDGE_SEND_LOG")) s.view.sendLog = std::fopen(log, "a");
    if (const auto failed = s.open({o.retries, o.waitAdapterS})) return g_signal ? 128 + g_signal : *failed;
    int code = kDone;
    // A signal during the board test ends the run before the command sends anything.
    if (!g_signal) switch (o.command) {
        case C::Info: code = info(s, o.json); break;
        case C::Monitor: code = monitorRun(s, o, out); break;
        case C::Send: code = sendRun(s, o); break;
        case C::Play: code = playRun(s, o, profile.lines, out); break;
        case C::Download: code = downloadRun(s, profile.lines); break;
        case C::Offline: code = offlineRun(s, o); break;
        case C::Registers: code = registersRun(s, o); break;
        case C::Session: code = sessionRun(s, o); break;
        default: break;
    }
    s.close();
    if (g_signal) return 128 + g_signal;
    // What went to standard output must have reached it; a reader that stopped
    // reading (| head) is no error.
    if (std::fflush(stdout) != 0 && errno != EPIPE && code == kDone) {
        std::fprintf(stderr, "hbridge-cli: cannot write standard output. %s.\n", std::strerror(errno));
        return kFileError;
    }
    return code;
}
