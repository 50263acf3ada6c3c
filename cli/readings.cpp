/*
 * Turns the board's replies into named, timed readings and writes them out in one of three
 * formats. A Poller drives the polling from step(). Each 50 ms step sends the measurement
 * rotation, every sixth step asks a Kestro board for its pre-driver status, and every fourth step
 * receives. Received frames come back through the view's onFrame into frame(), which builds a
 * Reading and hands it, with any flag changes, to onReading. A Recording formats readings and
 * events for an Output, which writes lines to standard output or to a file that finish() commits.
 * In the wide format, rows appear only when tick() is called.
 */
#include "cli/readings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/options.h"
#include "control/register_map.h"
#include "monitor/conversions.h"
#include "util/format.h"

namespace hb::cli {
namespace {

// Fixed decimals, rounded by printf: 3.14159 with 2 gives "3.14".
std::string number(double v, int decimals) { return format("%.*f", decimals, v); }

// The flags list starts empty; flags() fills it for the two flag readings.
Reading made(Clock::time_point at, const char* name, double value, int decimals, bool hasFlags = false) {
    Reading r;
    r.at = at;
    r.name = name;
    r.value = value;
    r.decimals = decimals;
    r.hasFlags = hasFlags;
    return r;
}

}  // namespace

// The match is exact, so "CSV" gives nullopt.
std::optional<Format> formatNamed(const std::string& name) {
    if (name == "csv") return Format::Csv;
    if (name == "jsonl") return Format::Jsonl;
    if (name == "wide") return Format::Wide;
    return std::nullopt;
}

Json eventJson(Clock::time_point at, const std::string& event) {
    Json j;
    j.str("event", event).integer("t_ms", msSince(at)).str("utc", utcText(at));
    return j;
}

Json readingJson(const Reading& r) {
    Json j = eventJson(r.at, "reading");
    j.str("reading", r.name).num("value", r.value, r.decimals);
    if (r.hasFlags) j.strings("flags", r.flags);
    return j;
}

// ---- Output ----

bool Output::prepare(const std::string& path, bool toStdoutByDefault, const std::string& played) {
    // "-" always means standard output. An empty path means standard output only when the command
    // asks for it; otherwise there is no output and active() stays false.
    if (path == "-" || (path.empty() && toStdoutByDefault)) {
        toStdout_ = true;
        return true;
    }
    if (path.empty()) return true;
    path_ = path;
    // When the played profile exists, its device and inode go into the refusal, so the output
    // cannot open that same file under another name.
    SafeStream::Refuse refuse{true, 0, 0, "It is the profile being played."};
    struct stat st {};
    if (!played.empty() && ::stat(played.c_str(), &st) == 0) refuse.dev = st.st_dev, refuse.ino = st.st_ino;
    if (!stream_.open(path, refuse)) {
        std::fprintf(stderr, "hbridge-cli: %s\n", stream_.error().c_str());
        return false;
    }
    // The notice goes out only when standard error is a terminal.
    if (isatty(2))
        std::fprintf(stderr, "hbridge-cli: recording into \"%s\"; it replaces \"%s\" when the run ends\n",
                     stream_.newFilePath().c_str(), path.c_str());
    return true;
}

bool Output::write(const std::string& line) {
    // A failure is sticky: after it every write returns false without trying, and the saved errno
    // waits for finish().
    if (failed_ || finished_) return false;
    // Flushing each line lets a pipe see the rows as they come.
    if (toStdout_) failed_ = std::fprintf(stdout, "%s\n", line.c_str()) < 0 || std::fflush(stdout) != 0;
    else if (!path_.empty()) failed_ = !stream_.write(line + "\n");
    if (failed_) errno_ = errno;
    return !failed_;
}

std::optional<int> Output::finish() {
    // Only the first call can report an error; later calls return nullopt.
    if (finished_) return std::nullopt;
    finished_ = true;
    if (toStdout_) {
        // A reader that stopped reading standard output (| head) ends the run quietly.
        if (!failed_ || errno_ == EPIPE) return std::nullopt;
        std::fprintf(stderr, "hbridge-cli: cannot write standard output. %s.\n", std::strerror(errno_));
        return kFileError;
    }
    // Commit runs only when no write failed, so a failed write leaves the target as it was.
    if (path_.empty() || (!failed_ && stream_.commit())) return std::nullopt;
    std::fprintf(stderr, "hbridge-cli: %s\n", stream_.error().c_str());
    return kFileError;
}

// ---- Recording ----

void Recording::start(Clock::time_point at) {
    switch (format_) {
        case Format::Csv:
            out_.write("time_ms,reading,value");
            // The start row is time 0 from at, e.g. "0,start_utc,<utc text>".
            out_.write(std::to_string(msSince(at)) + ",start_utc," + utcText(at));
            break;
        case Format::Wide: {
            std::string header = "time_ms,utc";
            for (const char* r : kReadings) header += std::string(",") + r;
            out_.write(header + ",events");
            break;
        }
        case Format::Jsonl: out_.write(eventJson(at, "start").text()); break;
    }
}

void Recording::reading(const Reading& r, const std::vector<FlagChange>& changes) {
    switch (format_) {
        case Format::Csv:
            // current_A 1.5 with 3 decimals gives "1200,current_A,1.500", followed by a row per
            // changed flag at the same time, e.g. "1200,fault_A,1".
            out_.write(format("%ld,%s,%s", msSince(r.at), r.name.c_str(), number(r.value, r.decimals).c_str()));
            for (const FlagChange& c : changes)
                out_.write(format("%ld,%s,%d", msSince(r.at), c.id.c_str(), c.lit ? 1 : 0));
            break;
        case Format::Jsonl: out_.write(readingJson(r).text()); break;
        // Only the latest value of each reading survives until tick(). Flag changes are dropped in
        // the wide and jsonl formats.
        case Format::Wide: wideRow_[r.name] = number(r.value, r.decimals); break;
    }
}

void Recording::event(Clock::time_point at, const std::string& name, double value) {
    switch (format_) {
        // %g keeps a silence of 2 seconds as "2".
        case Format::Csv: out_.write(format("%ld,%s,%g", msSince(at), name.c_str(), value)); break;
        case Format::Jsonl: out_.write(eventJson(at, name).text()); break;
        // Events in one tick are joined, e.g. "silence;answering".
        case Format::Wide: wideEvents_ += (wideEvents_.empty() ? "" : ";") + name; break;
    }
}

void Recording::tick(Clock::time_point at) {
    // Nothing is written for a tick in which no reading or event arrived.
    if (format_ != Format::Wide || (wideRow_.empty() && wideEvents_.empty())) return;
    std::string row = std::to_string(msSince(at)) + "," + utcText(at);
    for (const char* r : kReadings) row += "," + (wideRow_.count(r) ? wideRow_[r] : "");
    out_.write(row + "," + wideEvents_);
    wideRow_.clear();
    wideEvents_.clear();
}

// ---- Poller ----

Poller::Poller(Board& board, Settings settings) : board_(board), settings_(settings), lastReply_(Clock::now()) {
    // The lambda captures this, so the Poller must outlive the board's use of onFrame.
    board_.view.onFrame = [this](const proto::Frame& b) { frame(b); };
}

void Poller::begin() {
    lastReply_ = Clock::now();
    // Restarting the count here makes the first re-ask wait a full kAskAgainSteps.
    askedAt_ = tick_;
    board_.send(proto::readPortStatus());
    board_.send(proto::checkTorq());
}

bool Poller::step() {
    // The pause hook replaces the 50 ms sleep when set.
    pause ? pause(50) : void(usleep(50000));
    monitor::BoardState& state = board_.view.board;
    // Until a reply names the daughter board (after a reset, or when the question
    // or its reply was lost, as a stream out of step drops replies until it regains
    // step), the port status is asked for again each second, or the pre-driver poll
    // would never start.
    if (state.DaughterBoardCode == monitor::kCodeNotSeen && tick_ - askedAt_ >= kAskAgainSteps) {
        askedAt_ = tick_;
        board_.send(proto::readPortStatus());
    }
    for (const proto::Command& c : monitor::measurementStep(state)) board_.send(c);
    // tick_ is counted here, so every sixth step is 300 ms.
    if (++tick_ % 6 == 0 && state.DaughterBoardCode == monitor::kDaughterKestro) board_.send(proto::spiStatusReg());
    // Three steps in four return true without receiving, so a lost adapter is seen only every 200
    // ms.
    if (tick_ % 4 != 0) return true;
    const bool open = board_.poll();
    const auto now = Clock::now();
    // Silence is reported once, then not again until a frame arrives; silenceS 2 gives a 2000 ms
    // limit.
    if (!silent_ && now - lastReply_ > std::chrono::milliseconds(static_cast<long>(settings_.silenceS * 1000))) {
        silent_ = true;
        if (onEvent) onEvent(now, "silence", settings_.silenceS);
    }
    if (onTick) onTick(now);
    return open;
}

bool Poller::finish() {
    // After a 100 ms wait, one last receive picks up the replies to the final requests.
    usleep(100000);
    const bool open = board_.poll();
    if (onTick) onTick(Clock::now());
    return open;
}

void Poller::frame(const proto::Frame& b) {
    const auto now = Clock::now();
    // Any frame, even a reset or an unknown one, restarts the silence timer.
    lastReply_ = now;
    if (onAnyFrame) onAnyFrame(b);
    if (silent_) {
        silent_ = false;
        if (onEvent) onEvent(now, "answering", 1);
    }
    // A reset gives only an event, not a reading.
    if (b[0] == proto::kGroupReset) {
        if (onEvent) onEvent(now, "reset", 1);
        return;
    }
    Reading r;
    if (b[0] == proto::kGroupBoard) {
        const int raw = proto::replyReading(b);
        const monitor::BoardState& state = board_.view.board;
        // These readings are timed when their request left, not when the reply came.
        if (b[1] == proto::kBattery) r = made(board_.takenAt(b), "battery_V", monitor::batteryVolts(raw), 2);
        if (b[1] == proto::kTemperature) r = made(board_.takenAt(b), "temperature_C", monitor::boardTemperature(raw), 1);
        if (b[1] == proto::kCurrent) {
            // Each factor is overridden on its own, so --kfactor alone keeps the board's Rsense.
            const float kfact = settings_.kfactor.value_or(state.Kfact), rsense = settings_.rsense.value_or(state.Rsense);
            r = made(board_.takenAt(b), "current_A", monitor::currentAmps(monitor::senseVolts(raw), kfact, rsense), 3);
        }
        if (b[1] == proto::kBridgeFault) {
            // Bytes 2 to 4 become one 24-bit number: 01 00 02 gives 65538. This reading is timed
            // at arrival.
            r = made(now, "bridge_faults", static_cast<double>(b[2] << 16 | b[3] << 8 | b[4]), 0, true);
            const monitor::FaultPanels p = monitor::faultPanels(b);
            using monitor::PanelColour;
            // A panel with no colour gives nullopt, which leaves its flag as it was in flags().
            auto lit = [](const std::optional<PanelColour>& c) -> std::optional<bool> {
                if (!c) return std::nullopt;
                return *c != PanelColour::Normal;
            };
            flags(r,
                  {{"fault_A", lit(p.faultA)}, {"over_temp_A", lit(p.overTempA)}, {"over_current_A", lit(p.overCurrentA)},
                   {"fault_B", lit(p.faultB)}, {"over_temp_B", lit(p.overTempB)}, {"over_current_B", lit(p.overCurrentB)}},
                  {"HB_A", "Over Temp. (Short to GND) on HB_A", "Over Current (Short to VBAT) on HB_A", "HB_B",
                   "Over Temp. (Short to GND) on HB_B", "Over Current (Short to VBAT) on HB_B"});
            // flags() calls onReading itself, so returning here avoids a second report.
            return;
        }
    } else if (b[0] == proto::kGroupSpi && b[1] == proto::kSpiReadStatus) {
        // Bytes 3 and 4 become one 16-bit number.
        r = made(board_.takenAt(b), "predriver_flags", static_cast<double>(b[3] << 8 | b[4]), 0, true);
        const control::KestroFlags f = control::kestroFlags(b[3], b[4]);
        flags(r,
              {{"over_current", f.overCurrent}, {"thermal_warning", f.thermalWarning},
               {"thermal_shutdown", f.thermalShutDown}, {"over_temp_ext", f.overTempExt},
               {"over_voltage", f.overVoltage}, {"under_voltage", f.underVoltage}, {"charge_pump_low", f.chargePumpLow}},
              {"Over Current", "Thermal Warning", "Thermal Shut Down", "Over Temp. (EXT)", "Over Voltage", "Under Voltage",
               "Charge pump low"});
        return;
    }
    // A frame that named no reading, such as another board item, goes to onOtherFrame.
    if (r.name.empty()) {
        if (onOtherFrame) onOtherFrame(b);
        return;
    }
    // Plain readings carry no flag changes.
    if (onReading) onReading(r, {});
}

// A flag reading: the lit flags named, the ones that changed reported, and the
// first fault remembered in the window's words.
void Poller::flags(const Reading& reading, const std::vector<std::pair<const char*, std::optional<bool>>>& named,
                   const std::vector<const char*>& captions) {
    // A copy, so the lit captions can be added to it.
    Reading r = reading;
    std::vector<FlagChange> changes;
    for (size_t i = 0; i < named.size(); ++i) {
        const auto& [id, lit] = named[i];
        // A flag with no value keeps its last state and is still listed below while lit.
        if (lit) {
            const auto was = lit_.find(id);
            // Every flag starts unlit: the first reading reports only the lit ones.
            if (was == lit_.end() ? *lit : was->second != *lit) changes.push_back({id, captions[i], *lit});
            lit_[id] = *lit;
        }
        if (lit_.count(id) && lit_[id]) r.flags.push_back(captions[i]);
    }
    // Only the first fault is kept; later faults never replace it.
    if (!fault_) {
        if (r.name == "predriver_flags") {
            std::string names;
            for (const std::string& f : r.flags) names += (names.empty() ? "" : ", ") + f;
            // A pre-driver reading with nothing lit sets no fault.
            if (!names.empty()) fault_ = names;
        } else {
            // A red half-bridge panel is the fault; the orange one beside it says its kind.
            for (const char* side : {"A", "B"}) {
                // operator[] inserts false for ids not yet seen, which reads as unlit. Side A is
                // checked first and wins when both sides are lit.
                if (fault_ || !lit_[std::string("fault_") + side]) continue;
                const std::string hb = std::string("HB_") + side;
                // With fault_B and over_current_B lit, this gives "Over Current (Short to VBAT) on
                // HB_B".
                fault_ = lit_[std::string("over_temp_") + side]      ? "Over Temp. (Short to GND) on " + hb
                         : lit_[std::string("over_current_") + side] ? "Over Current (Short to VBAT) on " + hb
                                                                     : "a fault on " + hb;
            }
        }
    }
    if (onReading) onReading(r, changes);
}

}  // namespace hb::cli
